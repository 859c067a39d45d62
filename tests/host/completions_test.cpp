// What completes a word of an expression at a stop in the demo shop: the frame's names, the package body's
// variables by their bare names, units and their variables as UNIT.NAME, the language's words and built-in
// functions; and without a frame, what stands outside any.
#include <gtest/gtest.h>
#include <zjdwp/host/completions.h>

#include <algorithm>

#include "tests/host/host_session.h"

namespace zjdwp::test {
namespace {

struct CompletionCase {
    const char* text;
    bool inFrame;
    size_t start;                      // where the word begins
    std::vector<const char*> offered;  // among the completions, in this order
    std::vector<const char*> absent;
};

std::vector<std::string> Labels(const std::vector<host::Completion>& completions) {
    std::vector<std::string> labels;
    for (const host::Completion& completion : completions) labels.push_back(completion.label);
    return labels;
}

TEST_F(HostSessionTest, CompletesTheWordBeforeTheCursor) {
    host::NameLookup frame;
    ASSERT_NO_FATAL_FAILURE(StopBookingAda(&frame));
    const CompletionCase cases[] = {
        {"qu", true, 0, {"QUANTITY"}, {"NET"}},
        {"net + cu", true, 6, {"CUSTOMER"}, {"QUANTITY"}},
        {"Tax", true, 0, {"TAX_RATE"}, {}},
        {"app.sh", true, 0, {"APP.SHOP", "APP.SHOP.TAX_RATE", "APP.SHOP.LAST_TOTAL"}, {"APP.DAY"}},
        {"n", true, 0, {"NET", "NOT", "NULL"}, {"QUANTITY"}},
        {"(le", false, 1, {"length"}, {"LAST_TOTAL"}},
        {"qu", false, 0, {}, {"QUANTITY"}},
        {"", false, 0, {"APP.SHOP", "AND", "length"}, {"NET"}},
        {"x + ", true, 4, {"NET", "APP.SHOP", "AND"}, {}},
    };
    for (const CompletionCase& test : cases) {
        size_t start = 99;
        const std::vector<host::Completion> completions =
            host::Complete(session->Units(), test.inFrame ? frame : host::NameLookup{}, test.text, &start);
        const std::vector<std::string> labels = Labels(completions);
        EXPECT_EQ(start, test.start) << test.text;
        auto at = labels.begin();
        for (const char* label : test.offered) {
            at = std::find(at, labels.end(), label);
            EXPECT_NE(at, labels.end()) << test.text << ": " << label << " missing or out of order";
        }
        for (const char* label : test.absent)
            EXPECT_EQ(std::find(labels.begin(), labels.end(), label), labels.end())
                << test.text << ": " << label;
        std::vector<std::string> sorted = labels;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << test.text << ": twice";
    }
    // Each says what it is: a variable with its declared type, a unit with its kind, a word, a function.
    size_t start = 0;
    std::vector<std::pair<std::string, host::Completion::Kind>> kinds;
    for (const host::Completion& completion : host::Complete(session->Units(), frame, "", &start))
        if (completion.label == "QUANTITY" || completion.label == "APP.SHOP" || completion.label == "AND" ||
            completion.label == "upper")
            kinds.emplace_back(completion.label + " " + completion.detail, completion.kind);
    const std::vector<std::pair<std::string, host::Completion::Kind>> expected = {
        {"QUANTITY KIV_INTEGER", host::Completion::Kind::Variable},
        {"APP.SHOP package", host::Completion::Kind::Unit},
        {"AND ", host::Completion::Kind::Keyword},
        {"upper ", host::Completion::Kind::Function}};
    EXPECT_EQ(kinds, expected);
}

}  // namespace
}  // namespace zjdwp::test
