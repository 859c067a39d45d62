// The built-in functions of the language whose inputs are values: what a debugger may evaluate as well
// as a program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zemlo {

enum class Builtin : uint8_t {
    None,
    Length,  // characters of a text or CLOB, bytes of binary values and of a BFILE's file
    Upper,
    Lower,
    Substr,  // substr(x, start[, count]), from 1
    Round,   // round(x[, digits])
    Text,
    NewClob,
    NewNClob,
    NewBlob,
    IsOpen,      // of a large object
    FileExists,  // of a BFILE
};

struct BuiltinInfo {
    Builtin builtin;
    const char* name;  // in capitals, as names are read
    int leastArguments;
    int mostArguments;
};

// The built-in function of a name, null when there is none.
const BuiltinInfo* FindBuiltin(std::string_view name);
// Every built-in function, *count of them.
const BuiltinInfo* AllBuiltins(size_t* count);
const BuiltinInfo& InfoOf(Builtin builtin);

// "SUBSTR takes 2 or 3 arguments, not 1", empty when `count` is within the bounds.
std::string ArgumentCountFault(const std::string& name, int least, int most, int count);

}  // namespace zemlo
