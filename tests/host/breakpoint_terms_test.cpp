// What a breakpoint carries beside its place, without a debuggee: hit conditions and which hits they stop,
// log messages with their {EXPRESSION} parts filled in, and conditions and messages that do not parse,
// refused with their columns before anything is asked of the debuggee.
#include <gtest/gtest.h>
#include <zjdwp/host/breakpoint_book.h>
#include <zjdwp/host/hit_condition.h>
#include <zjdwp/host/log_message.h>

#include <string>
#include <vector>

namespace zjdwp::test {
namespace {

using host::HitCondition;

// The hits from 1 to 10 that stop.
std::vector<int64_t> Stopping(const HitCondition& condition) {
    std::vector<int64_t> hits;
    // Ten hits bound what the table can show: a condition naming a later hit, such as == 12, gives
    // an empty list here, and only its count and its text tell it apart.
    for (int64_t hit = 1; hit <= 10; ++hit)
        if (condition.Stops(hit)) hits.push_back(hit);
    return hits;
}

TEST(HitCondition, StopsTheHitsItNamesAndLeavesTheNthHitToTheDebuggee) {
    struct Case {
        const char* text;
        std::vector<int64_t> stops;
        // Set only for the equality forms, where one exact hit can be handed over as a count; the
        // >=, > and % forms expect nullopt, even %1, which stops every hit.
        std::optional<int32_t> debuggeeCount;
        // The normalised text, not the input: blanks go, and so does a leading = or ==, so " == 12
        // " reads back as 12 and "> 8" as >8.
        const char* shown;
    };
    const Case cases[] = {
        {"3", {3}, 3, "3"},
        {" == 12 ", {}, 12, "12"},
        {"=1", {1}, 1, "1"},
        {">=8", {8, 9, 10}, std::nullopt, ">=8"},
        {"> 8", {9, 10}, std::nullopt, ">8"},
        {"%3", {3, 6, 9}, std::nullopt, "%3"},
        {"%1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::nullopt, "%1"},
        {"2147483647", {}, 2147483647, "2147483647"},
    };
    for (const Case& test : cases) {
        std::string why;
        const std::optional<HitCondition> condition = HitCondition::Parse(test.text, &why);
        // ASSERT rather than EXPECT, since the lines below dereference the optional.
        ASSERT_TRUE(condition) << test.text << ": " << why;
        EXPECT_EQ(Stopping(*condition), test.stops) << test.text;
        EXPECT_EQ(condition->DebuggeeCount(), test.debuggeeCount) << test.text;
        EXPECT_EQ(condition->Text(), test.shown) << test.text;
    }
    // The bounds hold for each operator, so >=0 and %0 fail like 0 does. 2147483648 is one past
    // the largest int32_t, which the table above accepts.
    for (const char* refused :
         {"0", "-2", "", "x", "9999999999", "2147483648", ">=0", "%0", "<3", "3 4", "==", "1.5", "+3"}) {
        std::string why;
        EXPECT_FALSE(HitCondition::Parse(refused, &why)) << refused;
        // The refused text is quoted as it was given, so the empty string ends the message with a
        // pair of quotes around nothing.
        EXPECT_EQ(why, std::string("a hit condition is N, ==N, >=N, >N or %N with N a whole number from 1 to "
                                   "2,147,483,647, not \"") +
                           refused + "\"");
    }
}

// Each part's value over no debuggee at all: literals and the language's built-ins.
std::string Filled(const std::string& text) {
    // A message that does not parse comes back as null with its reason in fault.error. The prefix
    // put before it lets one helper serve both the filling and the refusing tests.
    host::Evaluation fault;
    const std::unique_ptr<host::LogMessage> message = host::LogMessage::Parse(text, &fault);
    if (!message) return "refused: " + fault.error;
    // With default settings and an empty lookup no variable is known, so a part naming one shows
    // how a failed part is filled.
    host::UnitCatalog units{host::CatalogSettings{}};
    return message->Fill(units, host::NameLookup{});
}

TEST(LogMessage, FillsItsPartsWithTheirValuesAsAPersonReadsThem) {
    // Doubled braces write one, and a brace inside a string literal does not close its part. A
    // part that fails is replaced by its own text and error in angle brackets while the text
    // around it stays; its column counts inside the part, so the slash of {1 / 0} is at 3.
    const std::pair<const char*, const char*> cases[] = {
        {"no parts at all", "no parts at all"},
        {"", ""},
        {"total {2 * 21} of {upper(\"ada\")}", "total 42 of ADA"},
        {"{\"a\" & \"}\"}{1 + 1}", "a}2"},
        {"{{literal}} and }}", "{literal} and }"},
        {"{ 1 < 2 } or {NULL}", "TRUE or NULL"},
        {"{DATE \"2024-02-29\" + INTERVAL_DAY_TO_SECOND \"1 00:00:00\"}", "2024-03-01"},
        {"{nosuch} stays", "<nosuch: column 1: unknown variable NOSUCH> stays"},
        {"{1 / 0}", "<1 / 0: column 3: '/' fails: 1 divided by zero>"},
        {"ä{1}ö", "ä1ö"},
    };
    for (const auto& [text, filled] : cases) EXPECT_EQ(Filled(text), filled) << text;
}

TEST(LogMessage, RefusesWhatDoesNotParseWithTheColumnInTheWholeText) {
    // Here columns count from the start of the whole message, in characters and not UTF-8 bytes:
    // in "äö {  1 +* 2}" the star is the tenth character, though two letters before it take two
    // bytes each.
    const std::pair<const char*, const char*> cases[] = {
        {"total {net +}", "column 13: expected a value, found the end of the line"},
        {"total {net", "column 7: the part that opens here has no closing brace ({{ writes one)"},
        {"a } b", "column 3: a closing brace stands alone (}} writes one)"},
        {"ä {  } b", "column 3: the part {} holds no expression"},
        {"äö {  1 +* 2}", "column 10: expected a value, found '*'"},
        {"{\"open}", "column 1: the part that opens here has no closing brace ({{ writes one)"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(Filled(text), std::string("refused: ") + error) << text;
}

TEST(BreakpointConditions, ThatDoNotParseAreRefusedWithTheirColumnsBeforeTheDebuggeeIsAsked) {
    host::UnitCatalog units{host::CatalogSettings{}};
    // No debuggee at all: a refusal here asks it nothing.
    host::BreakpointBook book(nullptr, units, JSuspendPolicy::ALL);
    struct Case {
        const char* condition;
        const char* logMessage;
        // A condition's column counts from its first character that is not blank: "  (net  " is
        // read as the four characters of (net, so its end is column 5. A log message's column
        // counts over the whole message.
        const char* reason;
    };
    const Case cases[] = {
        {"net >", "",
         "the condition net > is no expression: column 6: expected a value, found the end of the line"},
        // Blanks around it are no part of it.
        {"  (net  ", "",
         "the condition (net is no expression: column 5: expected ')' to close the '(', found the end of the "
         "line"},
        {"a b", "",
         "the condition a b is no expression: column 3: expected the end of the expression, found the name "
         "B"},
        {"", "booked {quantity *}",
         "the log message does not parse: column 19: expected a value, found the end of the line"},
        {"1 = 1", "x", "the condition 1 = 1 is no expression: column 3: '=' assigns; compare with '=='"},
    };
    for (const Case& test : cases) {
        host::BreakpointWish wish;
        wish.place.unit = "APP.SHOP";
        wish.place.line = 13;
        wish.condition = test.condition;
        wish.logMessage = test.logMessage;
        // Even a dropped wish returns a Breakpoint with status and reason; number 0 marks that the
        // book did not keep it.
        const host::Breakpoint dropped = book.Add(wish, host::BreakpointBook::Refusals::Drop);
        EXPECT_EQ(dropped.number, 0) << test.condition;
        EXPECT_EQ(dropped.status, host::Breakpoint::Status::Refused) << test.condition;
        EXPECT_EQ(dropped.reason, test.reason) << test.condition;
        // Kept, it is numbered with its reason, and never takes effect.
        const host::Breakpoint kept = book.Add(wish);
        EXPECT_GT(kept.number, 0);
        // The reason must be readable from the book's own entry too, not just from the value Add
        // returned.
        EXPECT_EQ(book.Find(kept.number)->reason, test.reason);
        // The book is shared by all cases, so this also covers the refused breakpoints kept in
        // earlier rounds.
        EXPECT_TRUE(book.Reach(0) == std::nullopt);
    }
    std::string why;
    // The condition itself parses, so the refusal can only come from the unknown number.
    EXPECT_FALSE(book.SetCondition(99, "1 < 2", &why));
    EXPECT_EQ(why, "there is no breakpoint 99");
}

}  // namespace
}  // namespace zjdwp::test
