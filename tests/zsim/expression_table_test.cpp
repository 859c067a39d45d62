// The language's table of expressions run by zsim: each printed by a program that declares the table's
// variables, or refused by the model's checker or by the exception it raises.
#include <gtest/gtest.h>

#include <string>

#include "tests/language/expression_cases.h"
#include "tests/zsim/zsim_test_support.h"

namespace zsim::test {
namespace {

using zemlo::test::ExpressionCase;

std::string ProgramPrinting(const std::string& expression) {
    std::string lines;
    for (const auto& variable : zemlo::test::kCaseVariables) {
        lines += std::string("    var ") + variable.name + ": " + variable.declaration;
        if (variable.text) lines += std::string(" = \"") + variable.text + "\"";
        lines += "\n";
    }
    return InBlock(lines + "    print " + expression);
}

class ExpressionTable : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionTable, PrintsItsValueOrSaysWhy) {
    const ExpressionCase& c = GetParam();
    const std::string source = ProgramPrinting(c.expression);
    const LoadResult loaded = LoadModel(source, kModelName);
    if (c.text) {
        ASSERT_TRUE(loaded.program) << loaded.error.Text();
        const Outcome outcome = RunProgram(*loaded.program);
        EXPECT_EQ(outcome.uncaught, "");
        EXPECT_EQ(outcome.printed, std::vector<std::string>{c.text});
        return;
    }
    // Refused before the program runs, or by an exception when it runs.
    std::string fault = loaded.program ? RunProgram(*loaded.program).uncaught : loaded.error.Text();
    EXPECT_NE(fault.find(c.kindOrFault), std::string::npos) << fault;
}

INSTANTIATE_TEST_SUITE_P(InAProgram, ExpressionTable, ::testing::ValuesIn(zemlo::test::kExpressionCases));

}  // namespace
}  // namespace zsim::test
