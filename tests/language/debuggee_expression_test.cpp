// Expressions as a debugger evaluates them: the names it must read, values from a debuggee's texts,
// parse and evaluation errors as sentences at a column, and results shown as the library shows values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/debuggee_expression.h"
#include "tests/language/language_test_support.h"

namespace zemlo::test {
namespace {

std::unique_ptr<DebuggeeExpression> Parsed(const std::string& text) {
    ExpressionError error;
    auto expression = DebuggeeExpression::Parse(text, &error);
    EXPECT_TRUE(expression) << text << ": " << error.Text();
    return expression;
}

DeclaredType Type(const char* declaration) {
    return Declared(declaration);
}

Value Shown(const char* shown, const DeclaredType& type) {
    const Conversion read = FromShownText(shown, type);
    EXPECT_TRUE(read.Ok()) << shown << ": " << read.reason;
    return read.value;
}

TEST(DebuggeeExpressions, NameTheDistinctNamesTheyReadInTheOrderTheyAppear) {
    const auto expression =
        Parsed("net + APP.shop.Tax_Rate * net - round(total, 2) & NULL & DATE \"2024-02-29\"");
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->Names(), (std::vector<Name>{{"NET"}, {"APP", "SHOP", "TAX_RATE"}, {"TOTAL"}}));
    EXPECT_TRUE(Parsed("1 + length(\"abc\") is null")->Names().empty());
}

TEST(DebuggeeExpressions, EvaluateOverTheValuesSuppliedForTheirNames) {
    const auto expression = Parsed("net + APP.SHOP.TAX_RATE * net / 100");
    ASSERT_TRUE(expression);
    DebuggeeValues values;
    values.Set({"net"}, Type("NUMBER(12, 2)"), Shown("39.98", Type("NUMBER(12, 2)")));
    values.Set({"APP", "SHOP", "TAX_RATE"}, Type("NUMBER(4, 2)"), Shown("20", Type("NUMBER(4, 2)")));
    Value result;
    ExpressionError error;
    ASSERT_TRUE(expression->Evaluate(values, &result, &error)) << error.Text();
    EXPECT_EQ(ShownText(result), "47.976");

    // Checked anew over the kinds of the values of another stop.
    values.Set({"NET"}, Type("VARCHAR2(10)"), Shown("\"x\"", Type("VARCHAR2(10)")));
    EXPECT_FALSE(expression->Evaluate(values, &result, &error));
    EXPECT_EQ(error.Text(), "column 25: cannot apply '*' to a NUMBER and a VARCHAR2");
}

struct ErrorCase {
    const char* text;
    std::string error;  // ExpressionError::Text()
};

// Faults of form, each at the column where it stands.
const ErrorCase kParseErrors[] = {
    {"", "the expression is empty"},
    {"   # only a comment", "the expression is empty"},
    {"1 +", "column 4: expected a value, found the end of the line"},
    {"1 2", "column 3: expected the end of the expression, found the number 2"},
    {"a == b == c", "column 8: comparisons do not chain: join them with 'and'"},
    {"a is null is null", "column 11: comparisons do not chain: join them with 'and'"},
    {"a is null + 1", "column 11: expected the end of the expression, found '+'"},
    {"a is 5", "column 6: expected NULL after IS, found the number 5"},
    {"a is not TRUE", "column 10: expected NULL after IS NOT, found the word TRUE"},
    {"x = 1", "column 3: '=' assigns; compare with '=='"},
    {"(1 + 2", "column 7: expected ')' to close the '(', found the end of the line"},
    {"(1, 2)", "column 3: expected ')' to close the '(', found ','"},
    {"substr(\"abc\", 1", "column 16: expected ')' after the arguments, found the end of the line"},
    {"1 + not x", "column 5: expected a value, found the word NOT"},
    {"\"abc", "column 1: the text is not closed on its line"},
    {"DATE", "column 1: a literal of DATE is the kind's name and a text, like DATE \"...\""},
    {"a.", "column 3: expected a name after '.', found the end of the line"},
    {"\xc3\xa9 + 1", "column 1: names and symbols are ASCII; other characters belong in texts and comments"},
    {"\"\xff\"", "column 2: the expression is not UTF-8 here"},
    {"1\n+ 2", "column 3: expected the end of the expression, found '+'"},
};

class ParseErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrors, AreOneSentenceAtTheirColumn) {
    ExpressionError error;
    EXPECT_FALSE(DebuggeeExpression::Parse(GetParam().text, &error));
    EXPECT_EQ(error.Text(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(OfForm, ParseErrors, ::testing::ValuesIn(kParseErrors));

// Faults of evaluation: which name or operation failed, at its column.
const ErrorCase kEvaluationErrors[] = {
    {"n + missing", "column 5: unknown variable MISSING"},
    {"APP.TAX_ON(n)", "column 1: a debugger's expression calls only the built-in functions, not APP.TAX_ON"},
    {"error_name()", "column 1: a debugger's expression calls only the built-in functions, not ERROR_NAME"},
    {"1 + n / 0", "column 7: '/' fails: 12.5 divided by zero"},
    {"n * 1e125", "column 3: '*' fails: 125" + std::string(124, '0') + " is beyond the range of NUMBER"},
    {"n == \"twelve\"", "column 3: '==' fails: \"twelve\" is not a NUMBER"},
    {"v & substr(v, 99999999999)",
     "column 5: the start of SUBSTR: 99999999999 is outside the range of KIV_INTEGER"},
    {"file_exists(BFILE \"DOCS/unknown.txt\")",
     "column 1: FILE_EXISTS: the file DOCS/unknown.txt is not known here"},
    {"v + 1", "column 3: cannot apply '+' to a VARCHAR2 and a NUMBER"},
    {"DATE \"2024-02-30\"", "column 1: \"2024-02-30\" is not a DATE"},
};

class EvaluationErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(EvaluationErrors, SayWhichNameOrOperationFailed) {
    const auto expression = Parsed(GetParam().text);
    ASSERT_TRUE(expression);
    DebuggeeValues values;
    values.Set({"N"}, Type("NUMBER"), Shown("12.5", Type("NUMBER")));
    values.Set({"V"}, Type("VARCHAR2(5)"), Shown("\"abc\"", Type("VARCHAR2(5)")));
    Value result;
    ExpressionError error;
    EXPECT_FALSE(expression->Evaluate(values, &result, &error)) << ShownText(result);
    EXPECT_EQ(error.Text(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(OfValues, EvaluationErrors, ::testing::ValuesIn(kEvaluationErrors));

struct ShownCase {
    const char* declaration;
    const char* shown;   // as the debuggee shows it
    const char* result;  // ShownText of the value read, or null when the text is refused
};

const ShownCase kShownCases[] = {
    {"VARCHAR2(10)", "\"abc\"", "\"abc\""},
    {"VARCHAR2(10)", "\"say \"hi\"\"", "\"say \"hi\"\""},  // inner quotes are the text's own
    {"VARCHAR2(10)", "\"\"", "\"\""},
    {"VARCHAR2(10)", "abc", nullptr},
    {"VARCHAR2(10)", "\"", nullptr},
    {"VARCHAR2(2)", "\"abc\"", nullptr},
    {"CHAR(4)", "\"ab  \"", "\"ab  \""},
    {"NCHAR(2)", "\"\xc3\xa9\xc3\xa9\"", "\"\xc3\xa9\xc3\xa9\""},
    {"NVARCHAR2(5)", "\"n\"", "\"n\""},
    {"LONG", "\"long\"", "\"long\""},
    {"CLOB", "a clob, unquoted", "a clob, unquoted"},
    {"NUMBER(12, 2)", "47.98", "47.98"},
    {"NUMBER(4, 2)", "123.45", nullptr},
    {"KIV_INTEGER(0, 9)", "7", "7"},
    {"BINARY_DOUBLE", "1e+300", "1e+300"},
    {"BINARY_FLOAT", "-Infinity", "-Infinity"},
    {"BOOLEAN", "FALSE", "FALSE"},
    {"DATE", "2024-02-29 13:05:09", "2024-02-29 13:05:09"},
    {"TIMESTAMP_WITH_TIMEZONE(2)", "2024-02-29 12:30:45.12 +02:00", "2024-02-29 12:30:45.12 +02:00"},
    {"INTERVAL_DAY_TO_SECOND(2, 6)", "+02 04:00:00.000000", "+02 04:00:00.000000"},
    {"INTERVAL_YEAR_TO_MONTH(2)", "-01-06", "-01-06"},
    {"RAW(2)", "0AFF", "0AFF"},
    {"BFILE", "DOCS/terms.txt", "DOCS/terms.txt"},
    {"ROWID", "AAAb12", "AAAb12"},
    {"DATE", "\"2024-02-29\"", nullptr},
};

class ShownTexts : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTexts, ReadAsTheLibraryShowsThemAndShowAsItDoes) {
    const ShownCase& c = GetParam();
    const Conversion read = FromShownText(c.shown, Type(c.declaration));
    if (!c.result) {
        EXPECT_FALSE(read.Ok()) << ShownText(read.value);
        EXPECT_FALSE(read.reason.empty());
        return;
    }
    ASSERT_TRUE(read.Ok()) << read.reason;
    EXPECT_EQ(ShownText(read.value), c.result);
}

INSTANTIATE_TEST_SUITE_P(OfEachKind, ShownTexts, ::testing::ValuesIn(kShownCases));

TEST(DebuggeeExpressions, ShowNullAsNullAndTextResultsQuoted) {
    EXPECT_EQ(ShownText(Value::Null(Kind::VarChar2)), "NULL");
    EXPECT_EQ(ShownText(Value::OfBytes(Kind::VarChar2, "NULL")), "\"NULL\"");
    const auto expression = Parsed("upper(v) & n");
    DebuggeeValues values;
    values.Set({"V"}, Type("VARCHAR2(5)"), Shown("\"abc\"", Type("VARCHAR2(5)")));
    values.Set({"N"}, Type("NUMBER"), Value::Null(Kind::Number));
    Value result;
    ExpressionError error;
    ASSERT_TRUE(expression->Evaluate(values, &result, &error)) << error.Text();
    EXPECT_EQ(ShownText(result), "\"ABC\"");
}

TEST(DebuggeeExpressions, TellOfAFileOnlyWhatTheDebuggerSupplied) {
    const auto expression = Parsed("file_exists(f) & \" \" & length(f) & \" \" & is_open(f)");
    DebuggeeValues values;
    Value file = Shown("DOCS/terms.txt", Type("BFILE"));
    file.lob.open = true;
    values.Set({"F"}, Type("BFILE"), file);
    Value result;
    ExpressionError error;
    EXPECT_FALSE(expression->Evaluate(values, &result, &error));
    EXPECT_EQ(error.Text(), "column 1: FILE_EXISTS: the file DOCS/terms.txt is not known here");
    values.SetFile("DOCS/terms.txt", FileFacts{true, 46});
    ASSERT_TRUE(expression->Evaluate(values, &result, &error)) << error.Text();
    EXPECT_EQ(ShownText(result), "\"TRUE 46 TRUE\"");
}

struct AttributeCase {
    int kindNumber;  // as the debuggee's wire numbers the kinds
    const char* field;
    int32_t value;
    const char* name;  // the declared type's name after the attribute is set, or null when refused
};

// Attributes as a debugger reads them from a debuggee's pseudo-object, a hostile one's included.
const AttributeCase kAttributes[] = {
    {5, "_precision", 10, "NUMBER(10, 0)"},
    {5, "_precision", 0, "NUMBER"},
    {5, "_precision", 39, nullptr},
    {5, "_scale", -84, "NUMBER"},
    {9, "_maxLength", 30, "VARCHAR2(30)"},
    {9, "_maxLength", 0, nullptr},
    {7, "_length", 2147483647, nullptr},
    {7, "_length", -1, nullptr},
    {18, "_secondsPrecision", 3, "TIMESTAMP(3)"},
    {21, "_daysPrecision", 9, "INTERVAL_DAY_TO_SECOND(9, 6)"},
    {3, "_minValue", -5, "KIV_INTEGER(-5, 2147483647)"},
    {17, "_precision", 1, nullptr},
    {9, "_precision", 1, nullptr},
};

class DebuggeeAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(DebuggeeAttributes, AreTakenWithinTheKindsBoundsOnly) {
    const AttributeCase& c = GetParam();
    const KindInfo* kind = KindNumbered(c.kindNumber);
    ASSERT_TRUE(kind);
    DeclaredType type = DeclaredType::Standard(kind->kind);
    const std::string before = type.Name();
    EXPECT_EQ(type.SetAttribute(c.field, c.value), c.name != nullptr);
    EXPECT_EQ(type.Name(), c.name ? c.name : before);
}

INSTANTIATE_TEST_SUITE_P(FromPseudoObjects, DebuggeeAttributes, ::testing::ValuesIn(kAttributes));

TEST(DebuggeeAttributes, KindsGoByTheWiresNumbers) {
    EXPECT_EQ(KindNumbered(5)->kind, Kind::Number);
    EXPECT_EQ(KindNumbered(26)->kind, Kind::NClob);
    EXPECT_EQ(KindNumbered(0), nullptr);
    EXPECT_EQ(KindNumbered(27), nullptr);
}

}  // namespace
}  // namespace zemlo::test
