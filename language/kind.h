// The 26 built-in kinds of Zemlo values: their names, pseudo-class signatures, attributes and families.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zemlo {

// Numbered as the debuggee's wire numbers them.
enum class Kind : uint8_t {
    BinaryDouble = 1,
    BinaryFloat = 2,
    KivInteger = 3,
    Boolean = 4,
    Number = 5,
    Float = 6,
    Char = 7,
    NChar = 8,
    VarChar2 = 9,
    NVarChar2 = 10,
    Long = 11,
    LongRaw = 12,
    MlsLabel = 13,
    Raw = 14,
    URowId = 15,
    RowId = 16,
    Date = 17,
    TimeStamp = 18,
    TimeStampLtz = 19,
    TimeStampTz = 20,
    IntervalDs = 21,
    IntervalYm = 22,
    BFile = 23,
    Blob = 24,
    Clob = 25,
    NClob = 26,
};
constexpr int kKindCount = 26;

// Kinds of one family convert into each other by value; any kind converts to and from the text family
// through its text.
enum class Family { Numeric, Text, Boolean, DateTime, DaySecond, YearMonth, Binary, File };

// One attribute of a declared kind, as its pseudo-class field carries it.
struct AttributeInfo {
    const char* field;  // "_precision"
    int32_t least;      // the smallest value a declaration may give
    int32_t most;       // the largest
    int32_t standard;   // the value when the declaration gives none
};

struct KindInfo {
    Kind kind;
    const char* name;       // "NUMBER"
    const char* signature;  // "L$Ruvano/Builtin/NUMBER;"
    Family family;
    int attributeCount;
    AttributeInfo attributes[2];  // in the order a declaration writes them: NUMBER(precision, scale)
    bool largeObject;             // BFILE, BLOB, CLOB, NCLOB
};

const KindInfo& InfoOf(Kind kind);
// The kind of an upper-case name, null when there is none.
const KindInfo* FindKind(std::string_view name);
// The kind of a number as the debuggee's wire numbers the kinds (1 to 26), null for any other.
const KindInfo* KindNumbered(int number);
// Every kind, in number order.
const KindInfo* AllKinds();

// The kind's name after its article, as a sentence says it: "a NUMBER", "an INTERVAL_YEAR_TO_MONTH".
std::string WithArticle(Kind kind);

inline Family FamilyOf(Kind kind) {
    return InfoOf(kind).family;
}
inline bool IsNumeric(Kind kind) {
    return FamilyOf(kind) == Family::Numeric;
}
inline bool IsDateTime(Kind kind) {
    return FamilyOf(kind) == Family::DateTime;
}

}  // namespace zemlo
