// The built-in functions and procedures of the language.
#pragma once

#include <string_view>

namespace zsim {

enum class Builtin {
    None,
    // functions
    Length,
    Upper,
    Lower,
    Substr,
    Round,
    Text,
    NewClob,
    NewNClob,
    NewBlob,
    IsOpen,
    FileExists,
    ErrorName,
    ErrorText,
    Session,
    // procedures
    Open,
    Close,
    Append,
};

struct BuiltinInfo {
    Builtin builtin;
    const char* name;  // in capitals, as names are read
    int leastArguments;
    int mostArguments;
    bool procedure;
};

// The built-in of a name, null when there is none.
const BuiltinInfo* FindBuiltin(std::string_view name);
const BuiltinInfo& InfoOf(Builtin builtin);

}  // namespace zsim
