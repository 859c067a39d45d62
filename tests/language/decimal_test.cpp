// Exact decimal arithmetic as NUMBER computes it: sums, differences and products exact, quotients to 40
// significant digits fitted to NUMBER's 38, each rounded half away from zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "language/debuggee_expression.h"
#include "language/decimal.h"

namespace zemlo::test {
namespace {

struct ArithmeticCase {
    const char* expression;
    const char* text;
};

// The quotients as a decimal library gives them at 300 digits, floored, then rounded to 40 and to 38.
const ArithmeticCase kArithmetic[] = {
    {"1 / 3", "0.33333333333333333333333333333333333333"},
    {"2 / 3", "0.66666666666666666666666666666666666667"},
    {"1 / 7", "0.14285714285714285714285714285714285714"},
    {"100 / 0.25", "400"},
    {"-7 / 2", "-3.5"},
    {"123456789012345678901234567890 / 987654321", "124999998873437499901.58203123985522461"},
    {"0.0001 / 3", "0.000033333333333333333333333333333333333333"},
    {"9 / -0.003", "-3000"},
    {"1 / 998001", "0.000001002003004005006007008009010011012013"},
    {"22 / 7", "3.1428571428571428571428571428571428571"},
    {"5 / 5", "1"},
    {"99999999999999999999 / 0.00000000000000000001", "9999999999999999999900000000000000000000"},
    {"1 / 1024", "0.0009765625"},
    {"0 / 7", "0"},
    {"0.1 + 0.2", "0.3"},
    {"1 - 0.9999999999999999999999999999999999999", "0.0000000000000000000000000000000000001"},
    {"-0.5 - 0.5", "-1"},
    {"12345678901234567890 * 98765432109876543210", "1219326311370217952237463801111263526900"},
    {"0.001 * 0.001", "0.000001"},
    {"-3 * 0", "0"},
    {"99999999999999999999999999999999999999 + 1", "100000000000000000000000000000000000000"},
    {"123456789012345678901234567890123456789 + 0", "123456789012345678901234567890123456790"},
};

class DecimalArithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(DecimalArithmetic, IsExactAndRoundsHalfAwayFromZero) {
    ExpressionError error;
    const auto expression = DebuggeeExpression::Parse(GetParam().expression, &error);
    ASSERT_TRUE(expression) << error.Text();
    Value result;
    ASSERT_TRUE(expression->Evaluate(DebuggeeValues(), &result, &error)) << error.Text();
    EXPECT_EQ(ToText(result), GetParam().text);
    EXPECT_EQ(result.kind, Kind::Number);
}

INSTANTIATE_TEST_SUITE_P(OfNumbers, DecimalArithmetic, ::testing::ValuesIn(kArithmetic));

// A NUMBER taken as a 64-bit integer (an argument of substr, a KIV_INTEGER): the edges of the word, and just
// past them, where nineteen digits no longer fit.
struct IntegerCase {
    const char* text;
    std::optional<int64_t> integer;
};

const IntegerCase kIntegers[] = {
    {"9223372036854775807", INT64_MAX},
    {"-9223372036854775808", INT64_MIN},
    {"9223372036854775808", std::nullopt},
    {"-9223372036854775809", std::nullopt},
    {"9777777777777777769", std::nullopt},
    {"-9999999999999999999", std::nullopt},
    {"92233720368547758E2", 9223372036854775800},
    {"92233720368547759E2", std::nullopt},
    {"12E3", 12000},
    {"0", 0},
    {"1.5", std::nullopt},
};

TEST(DecimalInteger, FitsTheWordOrIsRefused) {
    for (const IntegerCase& c : kIntegers) {
        const auto decimal = Decimal::Parse(c.text);
        ASSERT_TRUE(decimal) << c.text;
        EXPECT_EQ(decimal->ToInteger(), c.integer) << c.text;
    }
}

}  // namespace
}  // namespace zemlo::test
