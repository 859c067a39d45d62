// A value as a debugger sees it: an object of its kind's pseudo-class whose fields are the text of the
// value ("_value"), whether it may be NULL ("_canBeNull"), the attributes of its declaration and, for the
// large objects, their state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zsim/language.h"

namespace zsim {

class FileStore;

// What a field holds: a text (or null), a flag, a 32-bit or a 64-bit number. The wire layer chooses the
// tag and width it sends each one with.
enum class FieldWidth { Text, Flag, Int, Long };

// A field of a pseudo-class, as the pseudo-class declares it.
struct PseudoFieldInfo {
    const char* name;       // "_maxLength"
    const char* signature;  // the field's JVM type: Ljava/lang/String; for "_value", Z for the flags, I for
                            // the attributes and the chunk size, J for a large object's length
    FieldWidth width;
};

// The fields of a kind's pseudo-class, in declaration order: "_value", "_canBeNull", the attributes in
// the kind's order, then a large object's state ("_isOpen", "_isTemp", "_length", "_chunkSize" for BLOB,
// CLOB and NCLOB; "_isOpen", "_length", "_exists" for BFILE).
std::vector<PseudoFieldInfo> PseudoClassFields(Kind kind);

// One field of one value.
struct PseudoFieldValue {
    const char* name;
    FieldWidth width;
    std::optional<std::string> text;  // Text: the value's text, nothing for NULL
    int64_t number = 0;               // Flag (0 or 1), Int, Long
};

// The fields of a value held under a declared type, in the order of PseudoClassFields. A BFILE's
// existence and length come from the server's files.
std::vector<PseudoFieldValue> DescribeValue(const DeclaredType& type, const Value& value,
                                            const FileStore& files);

// The simulated server's files, which BFILE values name.
class FileStore {
  public:
    virtual ~FileStore() = default;
    // The content of "DIR/name", nothing when there is no such file.
    virtual const std::string* FindFile(const std::string& path) const = 0;
};

}  // namespace zsim
