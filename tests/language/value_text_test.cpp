// The text rules of the 26 kinds: what a text becomes under a declaration, and what is refused.
#include <gtest/gtest.h>

#include <set>

#include "language/value_text.h"
#include "tests/language/language_test_support.h"

namespace zemlo::test {
namespace {

struct TextCase {
    const char* declaration;
    const char* text;
    const char* shown;  // the value as it shows, or null when refused
    Refusal refusal;
};

constexpr Refusal kOk = Refusal::None;
constexpr Refusal kBad = Refusal::BadValue;
constexpr Refusal kLarge = Refusal::TooLarge;

const TextCase kTextCases[] = {
    {"NUMBER(5, 2)", "3.14159", "3.14", kOk},
    {"NUMBER(5, 2)", " 2.675 ", "2.68", kOk},  // half away from zero; spaces around are no part of a number
    {"NUMBER(5, 2)", "-2.675", "-2.68", kOk},
    {"NUMBER(5, 2)", "999.994", "999.99", kOk},
    {"NUMBER(5, 2)", "999.995", nullptr, kLarge},  // rounds to 1000.00: six digits
    {"NUMBER(5, 2)", "1e2", "100", kOk},
    {"NUMBER(5, 2)", "abc", nullptr, kBad},
    {"NUMBER(5, 2)", "", nullptr, kBad},
    {"NUMBER(5, 2)", "1.2.3", nullptr, kBad},
    {"NUMBER(3, -2)", "12345", "12300", kOk},
    {"NUMBER(3, -2)", "99950", nullptr, kLarge},
    {"NUMBER(2, 4)", "0.001234", "0.0012", kOk},
    {"NUMBER(2, 4)", "0.01", nullptr, kLarge},
    {"NUMBER(10)", "12.5", "13", kOk},
    {"NUMBER", "1.5e-3", "0.0015", kOk},
    {"NUMBER", "123456789012345678901234567890123456789012", "123456789012345678901234567890123456790000",
     kOk},
    {"NUMBER", "1e126", nullptr, kLarge},
    {"NUMBER", "1e-131", "0", kOk},
    {"FLOAT(10)", "123.456789", "123.5", kOk},  // 10 binary digits keep 4 decimal ones
    {"FLOAT", "0.1", "0.1", kOk},
    {"BINARY_DOUBLE", "0.1", "0.1", kOk},
    {"BINARY_DOUBLE", "1e300", "1e+300", kOk},
    {"BINARY_DOUBLE", "-infinity", "-Infinity", kOk},
    {"BINARY_DOUBLE", "NaN", "NaN", kOk},
    {"BINARY_DOUBLE", "1e400", nullptr, kLarge},
    {"BINARY_DOUBLE", "1e-400", "0", kOk},
    {"BINARY_DOUBLE", "0x10", nullptr, kBad},
    {"BINARY_FLOAT", "0.1", "0.1", kOk},
    {"BINARY_FLOAT", "3.5e38", nullptr, kLarge},
    {"KIV_INTEGER(0, 99)", "42", "42", kOk},
    {"KIV_INTEGER(0, 99)", "100", nullptr, kLarge},
    {"KIV_INTEGER(0, 99)", "-1", nullptr, kLarge},
    {"KIV_INTEGER(0, 99)", "4.5", "5", kOk},
    {"KIV_INTEGER", "2147483647", "2147483647", kOk},
    {"KIV_INTEGER", "2147483648", nullptr, kLarge},
    {"BOOLEAN", "true", "TRUE", kOk},
    {"BOOLEAN", " FALSE ", "FALSE", kOk},
    {"BOOLEAN", "yes", nullptr, kBad},
    {"CHAR(5)", "ab", "ab   ", kOk},
    {"CHAR(5)", "abc    ", "abc  ", kOk},  // blanks beyond the length are cut
    {"CHAR(5)", "abcdef", nullptr, kLarge},
    {"CHAR", "", " ", kOk},
    {"NCHAR(3)", "h\xc3\xa9\xc3\xa9", "h\xc3\xa9\xc3\xa9", kOk},  // lengths count characters, not bytes
    {"NCHAR(3)", "h\xc3\xa9llo", nullptr, kLarge},
    {"VARCHAR2(5)", "hello", "hello", kOk},
    {"VARCHAR2(5)", "hello!", nullptr, kLarge},
    {"VARCHAR2(10)", " spaced ", " spaced ", kOk},  // a text kind keeps its spaces
    {"VARCHAR2(5)", "", "", kOk},
    {"VARCHAR2(5)", "\xff", nullptr, kBad},
    {"NVARCHAR2(4)", "\xc3\xbcn\xc3\xafx", "\xc3\xbcn\xc3\xafx", kOk},
    {"LONG(3)", "abcd", nullptr, kLarge},
    {"LONGRAW(2)", "0aff", "0AFF", kOk},
    {"LONGRAW(2)", "0aff01", nullptr, kLarge},
    {"LONGRAW(2)", "abc", nullptr, kBad},
    {"MLSLABEL(10)", "SECRET", "SECRET", kOk},
    {"RAW(4)", "DEADBEEF", "DEADBEEF", kOk},
    {"RAW(4)", "G0", nullptr, kBad},
    {"UROWID(20)", "AAAb12==", "AAAb12==", kOk},
    {"ROWID", "AAAAAAAAAAAAAAAAAAA", nullptr, kLarge},  // 19 characters; a ROWID holds 18
    {"DATE", "2024-02-29", "2024-02-29", kOk},
    {"DATE", "2024-02-29 13:05:09", "2024-02-29 13:05:09", kOk},
    {"DATE", "2023-02-29", nullptr, kBad},
    {"DATE", "2024-02-29 24:00:00", nullptr, kBad},
    {"DATE", "2024-02-29 10:00:00.5", nullptr, kBad},
    {"DATE", "0000-01-01", nullptr, kBad},
    {"DATE", "24-02-29", nullptr, kBad},
    {"DATE", "9999-12-31 23:59:59", "9999-12-31 23:59:59", kOk},
    {"TIMESTAMP(3)", "2024-02-29 12:30:45.123456", "2024-02-29 12:30:45.123", kOk},
    {"TIMESTAMP(3)", "2024-02-29", "2024-02-29 00:00:00.000", kOk},
    {"TIMESTAMP(3)", "2024-02-29 23:59:59.9996", "2024-03-01 00:00:00.000", kOk},
    {"TIMESTAMP(3)", "9999-12-31 23:59:59.9999", nullptr, kLarge},
    {"TIMESTAMP(3)", "2024-02-29 12:00:00 +01:00", nullptr, kBad},
    {"TIMESTAMP(0)", "2024-02-29 12:30:45.5", "2024-02-29 12:30:46", kOk},
    {"TIMESTAMP_WITH_LOCAL_TIMEZONE(2)", "2024-02-29 01:00:00 +02:00", "2024-02-28 23:00:00.00", kOk},
    {"TIMESTAMP_WITH_TIMEZONE(1)", "2024-02-29 01:00:00.25 -05:30", "2024-02-29 01:00:00.3 -05:30", kOk},
    {"TIMESTAMP_WITH_TIMEZONE(1)", "2024-02-29 01:00:00", "2024-02-29 01:00:00.0 +00:00", kOk},
    {"TIMESTAMP_WITH_TIMEZONE(1)", "2024-02-29 +02:00", "2024-02-29 00:00:00.0 +02:00", kOk},
    {"TIMESTAMP_WITH_TIMEZONE(1)", "2024-02-29 01:00:00 +15:00", nullptr, kBad},
    {"INTERVAL_DAY_TO_SECOND(2, 6)", "+02 04:00:00", "+02 04:00:00.000000", kOk},
    {"INTERVAL_DAY_TO_SECOND(2, 6)", "-1 00:00:00.5", "-01 00:00:00.500000", kOk},
    {"INTERVAL_DAY_TO_SECOND(2, 6)", "3", "+03 00:00:00.000000", kOk},
    {"INTERVAL_DAY_TO_SECOND(2, 6)", "123 00:00:00", nullptr, kLarge},
    {"INTERVAL_DAY_TO_SECOND(2, 6)", "1 25:00:00", nullptr, kBad},
    {"INTERVAL_DAY_TO_SECOND(0, 0)", "0 00:00:59.5", "+0 00:01:00", kOk},
    {"INTERVAL_DAY_TO_SECOND(0, 0)", "1 00:00:00", nullptr, kLarge},
    {"INTERVAL_YEAR_TO_MONTH", "1-6", "+01-06", kOk},
    {"INTERVAL_YEAR_TO_MONTH", "-0-11", "-00-11", kOk},
    {"INTERVAL_YEAR_TO_MONTH", "100-0", nullptr, kLarge},
    {"INTERVAL_YEAR_TO_MONTH", "1-12", nullptr, kBad},
    {"BFILE", "docs/terms of sale.txt", "DOCS/terms of sale.txt", kOk},
    {"BFILE", "terms.txt", nullptr, kBad},
    {"BFILE", "/terms.txt", nullptr, kBad},
    {"BFILE", "1DOCS/terms.txt", nullptr, kBad},
    {"BLOB", "0a0b", "0A0B", kOk},
    {"BLOB", "", "", kOk},
    {"CLOB", "any text, kept as it is ", "any text, kept as it is ", kOk},
    {"NCLOB", "\xc3\xbcn\xc3\xaf", "\xc3\xbcn\xc3\xaf", kOk},
};

class TextRules : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextRules, FitTheTextToTheDeclaration) {
    const TextCase& c = GetParam();
    const Conversion read = FromText(c.text, Declared(c.declaration));
    EXPECT_EQ(read.refusal, c.refusal) << read.reason;
    if (c.shown) {
        EXPECT_EQ(ToText(read.value), c.shown);
        EXPECT_TRUE(read.reason.empty());
    } else {
        EXPECT_FALSE(read.reason.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, TextRules, ::testing::ValuesIn(kTextCases));

// Every kind is covered by the table above.
TEST(TextRules, TheTableHoldsEveryKind) {
    std::set<Kind> seen;
    for (const TextCase& c : kTextCases) seen.insert(Declared(c.declaration).kind);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kKindCount));
}

TEST(TextRules, NullIsRefusedByANotNullDeclarationOnly) {
    const Conversion refused = Fit(Value::Null(Kind::Number), Declared("NUMBER(4, 2)!"));
    EXPECT_EQ(refused.refusal, Refusal::NullRefused);
    EXPECT_EQ(refused.reason, "a not-null NUMBER(4, 2) refuses NULL");
    const Conversion taken = Fit(Value::Null(Kind::Number), Declared("NUMBER(4, 2)"));
    ASSERT_TRUE(taken.Ok());
    EXPECT_TRUE(taken.value.null);
    EXPECT_EQ(ToText(taken.value), "NULL");
}

TEST(TextRules, ReasonsSayWhatWasRefusedAndWhy) {
    EXPECT_EQ(FromText("1234.5", Declared("NUMBER(5, 2)")).reason,
              "1234.5 has too many digits for NUMBER(5, 2)");
    EXPECT_EQ(FromText("abcd", Declared("VARCHAR2(3)")).reason,
              "a text of 4 characters is longer than VARCHAR2(3)");
    EXPECT_EQ(FromText("x1", Declared("INTERVAL_DAY_TO_SECOND")).reason,
              "\"x1\" is not an INTERVAL_DAY_TO_SECOND");
    EXPECT_EQ(FromText("200", Declared("KIV_INTEGER(0, 99)")).reason, "200 is outside KIV_INTEGER(0, 99)");
}

struct ConversionCase {
    const char* fromDeclaration;
    const char* fromText;
    const char* toDeclaration;
    const char* shown;
    Refusal refusal;
};

const ConversionCase kConversionCases[] = {
    {"NUMBER", "1234", "VARCHAR2(3)", nullptr, kLarge},  // through its text
    {"NUMBER", "12.5", "VARCHAR2(10)", "12.5", kOk},
    {"VARCHAR2(10)", "12.5", "NUMBER(3, 1)", "12.5", kOk},
    {"VARCHAR2(10)", "twelve", "NUMBER", nullptr, kBad},
    {"BOOLEAN", "TRUE", "NUMBER", nullptr, kBad},  // families that do not meet
    {"NUMBER(10, 3)", "2.5", "KIV_INTEGER", "3", kOk},
    {"BINARY_DOUBLE", "0.1", "NUMBER(5, 2)", "0.1", kOk},
    {"BINARY_DOUBLE", "NaN", "NUMBER", nullptr, kBad},
    {"DATE", "2024-02-29 10:00:00", "TIMESTAMP(2)", "2024-02-29 10:00:00.00", kOk},
    {"TIMESTAMP(6)", "2024-02-29 10:00:00.75", "DATE", "2024-02-29 10:00:00",
     kOk},  // a DATE drops the fraction
    {"TIMESTAMP_WITH_TIMEZONE(0)", "2024-02-29 01:00:00 +02:00", "DATE", "2024-02-28 23:00:00", kOk},
    {"TIMESTAMP(0)", "2024-02-29 01:00:00", "TIMESTAMP_WITH_TIMEZONE(0)", "2024-02-29 01:00:00 +00:00", kOk},
    {"BLOB", "010203", "RAW(2)", nullptr, kLarge},
    {"RAW(3)", "010203", "BLOB", "010203", kOk},
    {"CLOB", "short", "VARCHAR2(5)", "short", kOk},
    {"INTERVAL_DAY_TO_SECOND(2, 6)", "1 12:00:00", "INTERVAL_DAY_TO_SECOND(2, 0)", "+01 12:00:00", kOk},
    {"INTERVAL_YEAR_TO_MONTH(2)", "1-6", "INTERVAL_DAY_TO_SECOND", nullptr, kBad},
};

class Conversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, ConvertByValueWithinAFamilyAndThroughText) {
    const ConversionCase& c = GetParam();
    const Conversion from = FromText(c.fromText, Declared(c.fromDeclaration));
    ASSERT_TRUE(from.Ok()) << from.reason;
    const Conversion to = Convert(from.value, Declared(c.toDeclaration));
    EXPECT_EQ(to.refusal, c.refusal) << to.reason;
    if (c.shown) {
        EXPECT_EQ(ToText(to.value), c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(AcrossKinds, Conversions, ::testing::ValuesIn(kConversionCases));

TEST(TextRules, ALiteralKeepsTheDigitsItIsWrittenWith) {
    EXPECT_EQ(ToText(LiteralFromText("2024-02-29 12:30:45.5", Kind::TimeStamp).value),
              "2024-02-29 12:30:45.5");
    EXPECT_EQ(ToText(LiteralFromText("3 04:00:00", Kind::IntervalDs).value), "+03 04:00:00");
    EXPECT_EQ(ToText(LiteralFromText("2024-02-29", Kind::Date).value), "2024-02-29");
}

}  // namespace
}  // namespace zemlo::test
