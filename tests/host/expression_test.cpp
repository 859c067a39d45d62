// Expressions of the language over the demo shop's values as a stop shows them: the frame's variables,
// the package variables by their bare names inside their package body and as UNIT.NAME, every group read
// in one exchange; the language's own errors with their columns.
#include <gtest/gtest.h>
#include <zjdwp/host/expression.h>

#include "tests/host/host_session.h"

namespace zjdwp::test {
namespace {

struct ExpressionCase {
    const char* expression;
    const char* shown;  // the value, or the error
    const char* type;   // empty for an error
};

TEST_F(HostSessionTest, EvaluatesExpressionsOverTheValuesOfAStop) {
    host::NameLookup lookup;
    ASSERT_NO_FATAL_FAILURE(StopBookingAda(&lookup));
    const ExpressionCase cases[] = {
        {"net + 1", "40.98", "NUMBER"},
        {"quantity * price", "39.98", "NUMBER"},
        {"customer & \"!\"", "\"Ada!\"", "VARCHAR2"},
        {"upper(customer)", "\"ADA\"", "VARCHAR2"},
        {"stock > 2 and tax_rate == 20", "TRUE", "BOOLEAN"},
        {"APP.SHOP.tax_rate / 100", "0.2", "NUMBER"},
        {"(net + orders_booked) * 2", "79.96", "NUMBER"},
        {"last_total is null", "FALSE", "BOOLEAN"},
        {"length(customer) + stock", "6", "NUMBER"},
        {"net / (stock - 3)", "column 5: '/' fails: 39.98 divided by zero", ""},
        {"nosuch + 1", "column 1: unknown variable NOSUCH", ""},
        {"net +", "column 6: expected a value, found the end of the line", ""},
    };
    for (const ExpressionCase& test : cases) {
        const host::Evaluation evaluation = host::Evaluate(session->Units(), lookup, test.expression);
        if (*test.type) {
            EXPECT_TRUE(evaluation.ok) << test.expression << ": " << evaluation.error;
            EXPECT_EQ(evaluation.text, test.shown) << test.expression;
            EXPECT_EQ(evaluation.typeName, test.type) << test.expression;
        } else {
            EXPECT_FALSE(evaluation.ok) << test.expression;
            EXPECT_EQ(evaluation.error, test.shown) << test.expression;
        }
    }
    // Without a frame only package variables are known.
    const host::Evaluation outside = host::Evaluate(session->Units(), {}, "APP.SHOP.orders_booked + 1");
    EXPECT_EQ(outside.text, "1") << outside.error;
}

}  // namespace
}  // namespace zjdwp::test
