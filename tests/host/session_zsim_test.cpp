// The host layer's session against zsim: the breakpoint rules as one table over a launched model, the demo
// shop's lines in its own file, the program's output in order with the stops, names found from a frame, a
// long text, and a wait given up. Launches that fail are the system's own (posix/, windows/).
#include <gtest/gtest.h>
#include <zjdwp/host/scopes.h>
#include <zjdwp/host/text.h>

#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "tests/host/host_session.h"

namespace zjdwp::test {
namespace {

using host::Breakpoint;

// One row of the breakpoint table. A row that ends Set is checked by fileLine and one that ends
// Refused or Pending by reason, so the 0 or the empty text in the other field is not compared.
struct RuleCase {
    const char* what;
    host::LinePlace place;
    Breakpoint::Status status;  // once the program has run its course
    int64_t fileLine;           // where a set one stands in the model file
    const char* reason;         // why a refused or pending one is so
    bool told;                  // said as its unit loaded, once
};

// Adds the breakpoints while the program is held at its start, lets it run through its stops to
// its end, and only then compares each breakpoint with its row. Checking earlier would find
// breakpoints still pending whose units load later in the run.
TEST_F(HostSessionTest, BreakpointsMoveWaitAndRefuseByTheRules) {
    ASSERT_NO_FATAL_FAILURE(LaunchZsim(RULES_MODEL));
    ASSERT_TRUE(listener.Await("start held"));
    const std::string model = RULES_MODEL;
    const RuleCase cases[] = {
        {"the header line", InFile(model, 3), Breakpoint::Status::Set, 5, "", true},
        {"a comment before the first code line", InFile(model, 4), Breakpoint::Status::Set, 5, "", true},
        {"a code line", InFile(model, 6), Breakpoint::Status::Set, 6, "", true},
        {"the closing brace", InFile(model, 7), Breakpoint::Status::Set, 7, "", true},
        {"by the unit's name", InUnit("app.early", 4), Breakpoint::Status::Set, 6, "", true},
        {"past the unit's end", InUnit("APP.EARLY", 40), Breakpoint::Status::Refused, 0,
         "APP.EARLY has no code at line 40", true},
        {"between two units", InFile(model, 8), Breakpoint::Status::Refused, 0,
         "no unit stands at line 8 of rules.zem", false},
        {"a unit loaded late", InFile(model, 14), Breakpoint::Status::Set, 14, "", true},
        {"a unit that never loads", InFile(model, 10), Breakpoint::Status::Pending, 0,
         "APP.NEVER is not loaded yet", false},
    };
    // Kept in the order of the table: numbers[i] is the breakpoint of cases[i].
    std::vector<int> numbers;
    for (const RuleCase& test : cases) numbers.push_back(AddLine(test.place).number);
    ASSERT_EQ(session->ReleaseStart(), 0);
    // Every stop the set breakpoints make, in the order the program reaches them.
    for (const char* stop : {"stop breakpoint APP.EARLY 3", "stop breakpoint APP.EARLY 4",
                             "stop breakpoint APP.EARLY 5", "stop breakpoint APP.LATE 2"}) {
        ASSERT_TRUE(listener.Await(stop));
        const host::Stop at = listener.LastStop();
        ASSERT_EQ(session->Release(at.thread), 0);
    }
    ASSERT_TRUE(listener.Await("end 0"));
    // at(0) throws if no unit of that name was loaded, which fails the test instead of reading
    // past the list.
    const std::optional<host::UnitFile> early =
        session->Units().FileOf(*session->Units().Named("APP.EARLY").at(0));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->offset, 2) << "APP.EARLY's header stands at the model's line 3";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RuleCase& test = cases[i];
        const std::optional<Breakpoint> found = session->Breakpoints().Find(numbers[i]);
        ASSERT_TRUE(found) << test.what;
        EXPECT_EQ(found->status, test.status) << test.what << ": " << found->reason;
        if (test.status == Breakpoint::Status::Set) {
            const std::optional<host::UnitFile> file = session->Units().FileOf(*found->units.at(0));
            EXPECT_EQ(found->line + file->offset, test.fileLine) << test.what;
        } else {
            EXPECT_EQ(found->reason, test.reason) << test.what;
        }
        // What changed as the units loaded was told once.
        const std::string told = "breakpoint " + std::to_string(numbers[i]) + " ";
        // The space after the number keeps breakpoint 1 from being counted with 10 or 11. The rows
        // that expect no telling are the line between two units and the unit that never loads.
        EXPECT_EQ(listener.Count(told), test.told ? 1u : 0u) << test.what;
    }
}

// Follows the shop through two stops, one in a package body's routine and one in a function, and
// translates each stop's unit line back to the shop's file. The log is compared at the end, when
// the output is complete.
TEST_F(HostSessionTest, TheDemoShopsUnitsStandInItsFileWithTheOutputBeforeEachStop) {
    ASSERT_NO_FATAL_FAILURE(LaunchZsim(SHOP_MODEL));
    ASSERT_TRUE(listener.Await("start held"));
    const Breakpoint tax = AddLine(InFile(SHOP_MODEL, 32));
    const Breakpoint comment = AddLine(InFile(SHOP_MODEL, 18));
    EXPECT_EQ(tax.status, Breakpoint::Status::Pending);
    EXPECT_EQ(tax.reason, "APP.TAX_ON is not loaded yet");
    ASSERT_EQ(session->ReleaseStart(), 0);

    ASSERT_TRUE(listener.Await("stop breakpoint APP.SHOP"));
    host::Stop stop = listener.LastStop();
    EXPECT_EQ(stop.place.method, "BOOK");
    EXPECT_EQ(stop.hits.at(0).number, comment.number);
    const std::optional<host::UnitFile> body = session->Units().FileOf(*stop.place.unit);
    ASSERT_TRUE(body);
    EXPECT_EQ(stop.place.line + body->offset, 21)
        << "the comment's breakpoint moved to BOOK's first code line";
    // The package variable by its bare name inside its package body.
    host::NameLookup lookup{Top(stop.thread).frame, stop.place.unit};
    host::NameFailure failure;
    // The name is asked for in lower case and found under its upper-case spelling.
    const std::optional<host::Variable> total =
        host::FindName(session->Units(), lookup, "last_total", &failure);
    ASSERT_TRUE(total) << static_cast<int>(failure.why);
    EXPECT_EQ(total->named.name, "LAST_TOTAL");
    EXPECT_EQ(total->named.value->Text(), "0");
    EXPECT_EQ(total->named.value->ZemloType(), "NUMBER(12, 2)");
    ASSERT_EQ(session->Release(stop.thread), 0);

    ASSERT_TRUE(listener.Await("stop breakpoint APP.TAX_ON 2"));
    stop = listener.LastStop();
    EXPECT_EQ(stop.hits.at(0).number, tax.number);
    const std::optional<host::UnitFile> function = session->Units().FileOf(*stop.place.unit);
    ASSERT_TRUE(function);
    // The model file as the system names it in full (on Windows with its drive).
    EXPECT_EQ(function->path, host::NormalPath(SHOP_MODEL, host::CurrentFolder()));
    EXPECT_EQ(stop.place.line + function->offset, 32);
    // Line takes the unit's own line number, here 2, not the file's 32.
    EXPECT_EQ(session->Units().Line(*stop.place.unit, stop.place.line),
              "return amount * APP.SHOP.tax_rate / 100");
    // With no breakpoint left, the release below lets the program run to its end without another
    // stop.
    session->Breakpoints().RemoveAll();
    ASSERT_EQ(session->Release(stop.thread), 0);
    ASSERT_TRUE(listener.Await("end 0"));

    // What the program printed came before the stops it printed it before.
    const std::vector<std::string> log = listener.Log();
    // The position of a line's first appearance in the log. A line that is missing gives the log's
    // size, so a comparison fails when the line expected first was never logged.
    const auto at = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    EXPECT_LT(at("output invoice for Ada, 2 at 19.99"), at("stop breakpoint APP.SHOP 8"));
    EXPECT_LT(at("output   refused: only 3 left for Brian"), at("output orders booked: 1"));
    EXPECT_LT(at("output orders booked: 1"), at("end 0"));
}

TEST_F(HostSessionTest, ALongTextShowsItsCutAndItsLengthAndGivesItsWholeOnDemand) {
    std::string text;
    // The digits run in a cycle, so a text cut one character off ends in the wrong digit: the
    // 1000th character is 9 and the 1503rd is 2.
    for (int i = 0; i < 1503; ++i) text.push_back(static_cast<char>('0' + i % 10));
    const ModelFile model(
        "block APP.NOTE {\n"
        "    var note: VARCHAR2(2000) = \"" +
        text +
        "\"\n"
        "    print length(note)\n"
        "}\n");
    ASSERT_NO_FATAL_FAILURE(LaunchZsim(model.Path()));
    ASSERT_TRUE(listener.Await("start held"));
    AddLine(InFile(model.Path(), 3));
    ASSERT_EQ(session->ReleaseStart(), 0);
    ASSERT_TRUE(listener.Await("stop breakpoint APP.NOTE 3"));
    host::FrameScopes scopes;
    ASSERT_EQ(host::ReadFrameVariables(Top(listener.LastStop().thread).frame, &scopes), 0);
    ASSERT_EQ(scopes.locals.size(), 1u);
    const std::shared_ptr<host::Value> note = scopes.locals[0].named.value;
    EXPECT_TRUE(note->IsCut());
    EXPECT_EQ(note->WholeLength(), 1503);
    // The shown form keeps the first 1000 characters, puts an ellipsis (three bytes in UTF-8)
    // inside the closing quote, and gives the full length after it.
    EXPECT_EQ(note->Text(), "\"" + text.substr(0, 1000) + "\xE2\x80\xA6\" (1,503 characters)");
    int32_t result = 0;
    EXPECT_EQ(note->WholeText(&result), "\"" + text + "\"");
    const std::vector<host::NamedValue> children = note->Children();
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back().name, "_value");
    EXPECT_EQ(children.back().value->Text(), "\"" + text + "\"");
}

// One thread waits for a debuggee while the test's own thread learns the port, gives the wait up
// and then tries to attach to that same port.
TEST(HostReach, AWaitForADebuggeeEndsWhenGivenUpAndAnAttachSaysWhyItFailed) {
    host::Reaching reaching;
    std::promise<uint16_t> listening;
    // Declared after reaching and listening, which the task uses by reference. The future is
    // destroyed before them, and its destructor waits for the task to end.
    auto waited = std::async(std::launch::async, [&] {
        host::ReachError error;
        const auto debuggee = host::Debuggee::AwaitServer(
            {"127.0.0.1", 0}, std::chrono::milliseconds(0),
            [&](const host::Endpoint& bound) { listening.set_value(bound.port); }, &reaching, &error);
        return std::make_pair(debuggee != nullptr, error);
    });
    std::future<uint16_t> port = listening.get_future();
    ASSERT_EQ(port.wait_for(kHostBound), std::future_status::ready);
    // A future gives its value once, so the port is kept for the sentences and the attach below.
    const uint16_t bound = port.get();
    EXPECT_NE(bound, 0) << "the port the system chose is told";
    // The port has been told by now, so the wait is given up while it is listening, not before it
    // began.
    reaching.GiveUp();
    ASSERT_EQ(waited.wait_for(kHostBound), std::future_status::ready)
        << "a wait without a time-out was given up";
    const auto [reached, error] = waited.get();
    EXPECT_FALSE(reached);
    EXPECT_EQ(error.what, host::ReachError::What::GivenUp);
    EXPECT_EQ(error.Sentence(),
              "the wait for a debuggee on 127.0.0.1:" + std::to_string(bound) + " was given up");

    // The port is free again: nothing listens there now.
    host::ReachError refused;
    EXPECT_FALSE(host::Debuggee::Attach({"127.0.0.1", bound}, std::chrono::milliseconds(200), &refused));
    EXPECT_EQ(refused.what, host::ReachError::What::CannotAttach);
    EXPECT_EQ(refused.Sentence(), "could not attach to 127.0.0.1:" + std::to_string(bound) +
                                      ": nothing listens there, or it did not answer the JDWP handshake");
}

}  // namespace
}  // namespace zjdwp::test
