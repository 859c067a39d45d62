// Expressions of any length and depth: parsed, checked, evaluated and let go without recursion, or refused
// at the column where they nest deeper than the bound.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "language/debuggee_expression.h"
#include "language/expression_parser.h"

namespace zemlo::test {
namespace {

std::string Repeated(const std::string& part, int times) {
    std::string out;
    out.reserve(part.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

struct LongCase {
    const char* name;
    std::function<std::string()> text;
    std::string shown;  // ShownText of the result, or ExpressionError::Text() when refused
};

const std::string kDeepest = std::to_string(kDeepestExpression);

const LongCase kLongCases[] = {
    {"TwentyThousandSums", [] { return Repeated("1 + ", 20000) + "1"; }, "20001"},
    {"TwentyThousandDifferences", [] { return "0" + Repeated(" - 1", 20000); }, "-20000"},
    {"ProductsInsideSums", [] { return Repeated("2 * 3 + ", 10000) + "0"; }, "60000"},
    {"ConcatenationChain", [] { return "\"\"" + Repeated(" & \"ab\"", 20000) + " & \"!\""; },
     "\"" + Repeated("ab", 20000) + "!\""},
    {"AndChain", [] { return "TRUE" + Repeated(" and TRUE", 20000); }, "TRUE"},
    {"AndChainDecidedAtItsStart", [] { return "FALSE" + Repeated(" and 1 / 0 == 1", 20000); }, "FALSE"},
    {"OrChainDecidedAtItsEnd", [] { return "FALSE" + Repeated(" or FALSE", 20000) + " or TRUE"; }, "TRUE"},
    {"MixedChain", [] { return Repeated("1 < 2 and 3 >= 3 or ", 5000) + "FALSE"; }, "TRUE"},
    {"ComparisonOfLongSides", [] { return Repeated("1 + ", 10000) + "1 == " + Repeated("2 + ", 5000) + "1"; },
     "TRUE"},
    {"ArgumentsOfLongExpressions", [] { return "length(\"\"" + Repeated(" & \"x\"", 20000) + ")"; }, "20000"},
    {"ManyCalls", [] { return "0" + Repeated(" + round(1.5)", 5000); }, "10000"},
    {"ParenthesesAtTheBound",
     [] { return Repeated("(", kDeepestExpression - 1) + "7" + Repeated(")", kDeepestExpression - 1); }, "7"},
    {"ParenthesesBeyondTheBound", [] { return Repeated("(", 100000) + "1" + Repeated(")", 100000); },
     "column " + std::to_string(kDeepestExpression + 1) + ": the expression is nested more than " + kDeepest +
         " deep"},
    {"UnaryMinusAtTheBound", [] { return Repeated("- ", kDeepestExpression - 1) + "5"; }, "-5"},
    {"UnaryMinusBeyondTheBound", [] { return Repeated("-", 100000) + "5"; },
     "column " + std::to_string(kDeepestExpression) + ": the expression is nested more than " + kDeepest +
         " deep"},
    {"NotBeyondTheBound", [] { return Repeated("not ", 100000) + "TRUE"; },
     "column " + std::to_string(4 * (kDeepestExpression - 1) + 1) + ": the expression is nested more than " +
         kDeepest + " deep"},
    {"CallsBeyondTheBound", [] { return Repeated("upper(", 100000) + "\"a\"" + Repeated(")", 100000); },
     "column " + std::to_string(6 * kDeepestExpression + 1) + ": the expression is nested more than " +
         kDeepest + " deep"},
    {"UnaryChainsSideBySide", [] { return Repeated("- - - 1 + ", 10000) + "0"; }, "-10000"},
    {"AFaultAtTheEndOfALongChain", [] { return Repeated("1 + ", 20000) + "TRUE"; },
     "column " + std::to_string(4 * 20000 - 1) + ": cannot apply '+' to a NUMBER and a BOOLEAN"},
};

class LongExpressions : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongExpressions, AreEvaluatedOrRefusedAtTheirColumn) {
    const std::string text = GetParam().text();
    ExpressionError error;
    const auto expression = DebuggeeExpression::Parse(text, &error);
    Value result;
    if (expression && expression->Evaluate(DebuggeeValues(), &result, &error)) {
        EXPECT_EQ(ShownText(result), GetParam().shown);
    } else {
        EXPECT_EQ(error.Text(), GetParam().shown);
    }
}

INSTANTIATE_TEST_SUITE_P(OfEveryShape, LongExpressions, ::testing::ValuesIn(kLongCases),
                         [](const ::testing::TestParamInfo<LongCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zemlo::test
