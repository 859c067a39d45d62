// The table of expressions evaluated as a debugger evaluates them: over the variables' values as a debuggee
// shows them, each read once by its name.
#include <gtest/gtest.h>

#include <string>

#include "language/debuggee_expression.h"
#include "tests/language/expression_cases.h"
#include "tests/language/language_test_support.h"

namespace zemlo::test {
namespace {

// The variables of the table, supplied from the text a debuggee shows for each (texts in double quotes).
DebuggeeValues TableValues() {
    DebuggeeValues values;
    for (const CaseVariable& variable : kCaseVariables) {
        const DeclaredType type = Declared(variable.declaration);
        if (!variable.text) {
            values.Set({variable.name}, type, Value::Null(type.kind));
            continue;
        }
        const std::string text = variable.text;
        const std::string shown = IsQuotedKind(type.kind) ? "\"" + text + "\"" : text;
        const Conversion read = FromShownText(shown, type);
        EXPECT_TRUE(read.Ok()) << variable.name << ": " << read.reason;
        values.Set({variable.name}, type, read.value);
    }
    return values;
}

class ExpressionTable : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionTable, GivesItsValueOrSaysWhy) {
    const ExpressionCase& c = GetParam();
    ExpressionError error;
    const auto expression = DebuggeeExpression::Parse(c.expression, &error);
    ASSERT_TRUE(expression) << error.Text();
    Value result;
    const bool evaluated = expression->Evaluate(TableValues(), &result, &error);
    if (c.text) {
        ASSERT_TRUE(evaluated) << error.Text();
        EXPECT_EQ(ToText(result), c.text);
        EXPECT_STREQ(InfoOf(result.kind).name, c.kindOrFault);
    } else {
        ASSERT_FALSE(evaluated) << ToText(result);
        EXPECT_NE(error.message.find(c.kindOrFault), std::string::npos) << error.Text();
        EXPECT_GT(error.column, 0) << error.Text();
    }
}

INSTANTIATE_TEST_SUITE_P(OverDebuggeeValues, ExpressionTable, ::testing::ValuesIn(kExpressionCases));

}  // namespace
}  // namespace zemlo::test
