/*
 * Holds one constant table with a row for each kind and answers lookups by enumerator, wire number
 * or name from it. Rows stand in the order of the Kind values, and the lookups by number turn a
 * number into a position by subtracting 1, so a row out of place would describe the wrong kind.
 * The pointers and references returned lead into this static table: they stay valid for the whole
 * run and are not to be freed. A standard value may lie outside its declared range, as NUMBER's
 * precision of 0 does with 1 to 38, which tells "not given" from every declared precision.
 */
#include "language/kind.h"

#include <climits>

namespace zemlo {
namespace {

// Fills the attribute slots a kind does not use. Its field is a null pointer, so loops over
// attributes must stop at attributeCount and not run over both slots.
constexpr AttributeInfo kNone{nullptr, 0, 0, 0};

// Joins adjacent string literals while compiling, so the argument must itself be a literal: "DATE"
// becomes "L$Ruvano/Builtin/DATE;".
#define ZEMLO_SIGNATURE(name) "L$Ruvano/Builtin/" name ";"

// Precision and scale of NUMBER are 0 when the declaration gives none: the number is then kept to 38
// significant digits, unconstrained.
const KindInfo kKinds[kKindCount] = {
    {Kind::BinaryDouble,
     "BINARY_DOUBLE",
     ZEMLO_SIGNATURE("BINARY_DOUBLE"),
     Family::Numeric,
     0,
     {kNone, kNone},
     false},
    {Kind::BinaryFloat,
     "BINARY_FLOAT",
     ZEMLO_SIGNATURE("BINARY_FLOAT"),
     Family::Numeric,
     0,
     {kNone, kNone},
     false},
    {Kind::KivInteger,
     "KIV_INTEGER",
     ZEMLO_SIGNATURE("KIV_INTEGER"),
     Family::Numeric,
     2,
     {{"_minValue", INT_MIN, INT_MAX, INT_MIN}, {"_maxValue", INT_MIN, INT_MAX, INT_MAX}},
     false},
    {Kind::Boolean, "BOOLEAN", ZEMLO_SIGNATURE("BOOLEAN"), Family::Boolean, 0, {kNone, kNone}, false},
    {Kind::Number,
     "NUMBER",
     ZEMLO_SIGNATURE("NUMBER"),
     Family::Numeric,
     2,
     {{"_precision", 1, 38, 0}, {"_scale", -84, 127, 0}},
     false},
    {Kind::Float,
     "FLOAT",
     ZEMLO_SIGNATURE("FLOAT"),
     Family::Numeric,
     1,
     {{"_binaryPrecision", 1, 126, 126}, kNone},
     false},
    {Kind::Char, "CHAR", ZEMLO_SIGNATURE("CHAR"), Family::Text, 1, {{"_length", 1, 2000, 1}, kNone}, false},
    {Kind::NChar,
     "NCHAR",
     ZEMLO_SIGNATURE("NCHAR"),
     Family::Text,
     1,
     {{"_length", 1, 1000, 1}, kNone},
     false},
    {Kind::VarChar2,
     "VARCHAR2",
     ZEMLO_SIGNATURE("VARCHAR2"),
     Family::Text,
     1,
     {{"_maxLength", 1, 32767, 4000}, kNone},
     false},
    {Kind::NVarChar2,
     "NVARCHAR2",
     ZEMLO_SIGNATURE("NVARCHAR2"),
     Family::Text,
     1,
     {{"_maxLength", 1, 32767, 2000}, kNone},
     false},
    {Kind::Long,
     "LONG",
     ZEMLO_SIGNATURE("LONG"),
     Family::Text,
     1,
     {{"_maxLength", 1, 32760, 32760}, kNone},
     false},
    {Kind::LongRaw,
     "LONGRAW",
     ZEMLO_SIGNATURE("LONGRAW"),
     Family::Binary,
     1,
     {{"_maxLength", 1, 32760, 32760}, kNone},
     false},
    {Kind::MlsLabel,
     "MLSLABEL",
     ZEMLO_SIGNATURE("MLSLABEL"),
     Family::Text,
     1,
     {{"_maxLength", 1, 255, 255}, kNone},
     false},
    {Kind::Raw,
     "RAW",
     ZEMLO_SIGNATURE("RAW"),
     Family::Binary,
     1,
     {{"_maxLength", 1, 32767, 2000}, kNone},
     false},
    {Kind::URowId,
     "UROWID",
     ZEMLO_SIGNATURE("UROWID"),
     Family::Text,
     1,
     {{"_maxLength", 1, 4000, 4000}, kNone},
     false},
    {Kind::RowId,
     "ROWID",
     ZEMLO_SIGNATURE("ROWID"),
     Family::Text,
     1,
     {{"_maxLength", 1, 4000, 18}, kNone},
     false},
    {Kind::Date, "DATE", ZEMLO_SIGNATURE("DATE"), Family::DateTime, 0, {kNone, kNone}, false},
    {Kind::TimeStamp,
     "TIMESTAMP",
     ZEMLO_SIGNATURE("TIMESTAMP"),
     Family::DateTime,
     1,
     {{"_secondsPrecision", 0, 9, 6}, kNone},
     false},
    {Kind::TimeStampLtz,
     "TIMESTAMP_WITH_LOCAL_TIMEZONE",
     ZEMLO_SIGNATURE("TIMESTAMP_WITH_LOCAL_TIMEZONE"),
     Family::DateTime,
     1,
     {{"_secondsPrecision", 0, 9, 6}, kNone},
     false},
    {Kind::TimeStampTz,
     "TIMESTAMP_WITH_TIMEZONE",
     ZEMLO_SIGNATURE("TIMESTAMP_WITH_TIMEZONE"),
     Family::DateTime,
     1,
     {{"_secondsPrecision", 0, 9, 6}, kNone},
     false},
    {Kind::IntervalDs,
     "INTERVAL_DAY_TO_SECOND",
     ZEMLO_SIGNATURE("INTERVAL_DAY_TO_SECOND"),
     Family::DaySecond,
     2,
     {{"_daysPrecision", 0, 9, 2}, {"_secondsPrecision", 0, 9, 6}},
     false},
    {Kind::IntervalYm,
     "INTERVAL_YEAR_TO_MONTH",
     ZEMLO_SIGNATURE("INTERVAL_YEAR_TO_MONTH"),
     Family::YearMonth,
     1,
     {{"_yearsPrecision", 0, 9, 2}, kNone},
     false},
    {Kind::BFile, "BFILE", ZEMLO_SIGNATURE("BFILE"), Family::File, 0, {kNone, kNone}, true},
    {Kind::Blob, "BLOB", ZEMLO_SIGNATURE("BLOB"), Family::Binary, 0, {kNone, kNone}, true},
    {Kind::Clob, "CLOB", ZEMLO_SIGNATURE("CLOB"), Family::Text, 0, {kNone, kNone}, true},
    {Kind::NClob, "NCLOB", ZEMLO_SIGNATURE("NCLOB"), Family::Text, 0, {kNone, kNone}, true},
};

#undef ZEMLO_SIGNATURE

}  // namespace

// Does no range check: the argument must be one of the enumerators, 1 to 26. A number read from
// outside should go through KindNumbered first, which checks it.
const KindInfo& InfoOf(Kind kind) {
    return kKinds[static_cast<int>(kind) - 1];
}

// Compares whole names exactly, case included: "TIMESTAMP" does not match the longer names that
// begin with it, and "date" finds nothing.
const KindInfo* FindKind(std::string_view name) {
    for (const KindInfo& info : kKinds) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

// Number 1 gives row 0 and 26 gives row 25; 0, 27 and negative numbers give null.
const KindInfo* KindNumbered(int number) {
    return number >= 1 && number <= kKindCount ? &kKinds[number - 1] : nullptr;
}

// Points at the first of kKindCount rows. No end marker follows them, so the caller must count.
const KindInfo* AllKinds() {
    return kKinds;
}

std::string WithArticle(Kind kind) {
    // Said letter by letter or beginning with a vowel: INTERVAL..., NCHAR, NVARCHAR2, NCLOB, MLSLABEL.
    const std::string name = InfoOf(kind).name;
    // rfind(prefix, 0) == 0 tests only the start of the name. NC and NV are tested rather than N
    // alone, so that NUMBER keeps "a". A new kind whose name is said with "an" needs its own test
    // here.
    const bool an =
        name[0] == 'I' || name.rfind("NC", 0) == 0 || name.rfind("NV", 0) == 0 || name.rfind("ML", 0) == 0;
    return (an ? "an " : "a ") + name;
}

}  // namespace zemlo
