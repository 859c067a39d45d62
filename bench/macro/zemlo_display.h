// How a front end shows a Zemlo variable at a stop, for the floor client: "total: NUMBER(10, 2) = 1234.50".
// The kinds of the benchmarks' stop with the attribute fields their type names show; the JDI client keeps
// the same table in Java, and zjdwp answers the same text through JZemloValue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ZemloKind {
    // How the attributes follow the name.
    enum class Shown { Never, AboveZero, PrecisionScale, SecondsAboveZero };

    const char* name;
    std::vector<std::string> attributes;  // the pseudo-class's fields, in the order the name shows them
    Shown shown;
    bool quoted;  // a text kind: its value between double quotes
};

// The kind whose pseudo-class has this signature ("L$Ruvano/Builtin/NUMBER;"); null for another class.
const ZemloKind* ZemloKindOf(const std::string& signature);

// "NUMBER(10, 2)", "VARCHAR2(30)", "DATE".
std::string ZemloTypeName(const ZemloKind& kind, const std::vector<int32_t>& attributes);

// The value's text as shown: a text kind quoted and cut to its first 1,000 characters; "NULL" for none.
std::string ZemloText(const ZemloKind& kind, const std::string* utf8);

inline std::string DisplayLine(const std::string& name, const std::string& type, const std::string& text) {
    return name + ": " + type + " = " + text;
}

}  // namespace bench
