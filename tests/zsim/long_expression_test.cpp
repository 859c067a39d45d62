// Models with expressions of any length: the checker and the interpreter take 20,000 operators in a row as
// they take one, and a nesting beyond the bound is refused with its file, line and column.
#include <gtest/gtest.h>

#include <string>

#include "language/expression_parser.h"
#include "tests/zsim/zsim_test_support.h"

namespace zsim::test {
namespace {

// The part carries its own separators, so "1 + " taken three times with a closing "1" gives "1 + 1
// + 1 + 1": as many operators as times, and one operand more. A count of zero gives an empty text.
std::string Repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

struct LongModel {
    const char* name;
    std::string source;
    // The whole output in order; a model that must be refused leaves it empty.
    std::vector<std::string> printed;
    std::string error = "";  // the model's error, when it does not load
};

// Defined above the table because its rows join it into their messages, and namespace variables of
// one file are initialised from top to bottom.
const std::string kDeepest = std::to_string(zemlo::kDeepestExpression);

// Columns are computed: "    print " puts the expression at column 11, so the last of 20,000 "1 +
// " has its plus at 11 + 4 * 20000 - 2 = 80009. In LongInitialValueAndArgument the minus must
// group from the left: s is 2 - 9999 * 2 = -19996, 10001 times s is -199979996, and TWICE doubles
// it.
const LongModel kLongModels[] = {
    {"PrintOfTwentyThousandSums", InBlock("    print " + Repeated("1 + ", 20000) + "1"), {"20001"}},
    {"ConcatenationChain",
     InBlock("    print \"<\"" + Repeated(" & \"a\"", 20000) + " & \">\""),
     {"<" + std::string(20000, 'a') + ">"}},
    {"AndChainAsACondition",
     InBlock("    var k: KIV_INTEGER = 1\n    if k == 1" + Repeated(" and k < 2", 20000) +
             " {\n        print \"all\"\n    }"),
     {"all"}},
    {"OrChainThatStopsAtItsStart", InBlock("    print TRUE" + Repeated(" or 1 / 0 == 1", 20000)), {"TRUE"}},
    {"LongInitialValueAndArgument",
     "function APP.TWICE(x: NUMBER) -> NUMBER {\n    return x * 2\n}\n" +
         InBlock("    var s: NUMBER = " + Repeated("2 - ", 10000) + "0\n    print APP.TWICE(" +
                 Repeated("s + ", 10000) + "s)"),
     {"-399959992"}},
    {"NestingAtTheBound",
     InBlock("    print " + Repeated("(", zemlo::kDeepestExpression - 1) + "1" +
             Repeated(")", zemlo::kDeepestExpression - 1)),
     {"1"}},
    {"UnaryChainBeyondTheBound",
     InBlock("    print " + Repeated("-", 20000) + "1"),
     {},
     "model.zem:2:" + std::to_string(10 + zemlo::kDeepestExpression) +
         ": the expression is nested more than " + kDeepest + " deep"},
    {"NotChainBeyondTheBound",
     InBlock("    print " + Repeated("not ", 20000) + "TRUE"),
     {},
     "model.zem:2:" + std::to_string(11 + 4 * (zemlo::kDeepestExpression - 1)) +
         ": the expression is nested more than " + kDeepest + " deep"},
    {"AKindFaultAtTheEndOfALongChain",
     InBlock("    print " + Repeated("1 + ", 20000) + "DATE \"2024-01-01\""),
     {},
     "model.zem:2:" + std::to_string(11 + 4 * 20000 - 2) + ": cannot apply '+' to a NUMBER and a DATE"},
};

class LongExpressions : public ::testing::TestWithParam<LongModel> {};

TEST_P(LongExpressions, RunOrAreRefusedWithTheirPlace) {
    const LongModel& c = GetParam();
    EXPECT_EQ(ErrorOf(c.source), c.error);
    // A refused model has nothing to run, so its row ends with the comparison of the error.
    if (!c.error.empty()) return;
    const Outcome outcome = RunSource(c.source);
    EXPECT_EQ(outcome.printed, c.printed);
    // Also shows that the or chain never reached its divisions by zero.
    EXPECT_EQ(outcome.uncaught, "");
}

INSTANTIATE_TEST_SUITE_P(InModels, LongExpressions, ::testing::ValuesIn(kLongModels),
                         [](const ::testing::TestParamInfo<LongModel>& info) { return info.param.name; });

}  // namespace
}  // namespace zsim::test
