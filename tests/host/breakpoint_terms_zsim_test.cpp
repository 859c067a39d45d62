// Breakpoints with conditions, hit conditions and log messages, and breakpoints on routines by name, as a
// session against zsim takes them: a loop that calls a procedure ten times, and the demo shop's routines.
#include <gtest/gtest.h>
#include <zjdwp/host/expression.h>
#include <zjdwp/host/trace.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>

#include "tests/host/host_session.h"

namespace zjdwp::test {
namespace {

// APP.ADD(n) prints "add " & n * 2; its print stands at line 5 of the model, APP.ADD's line 3.
constexpr int64_t kPrintLine = 5;

struct TermsCase {
    const char* condition;
    const char* hitCondition;
    std::vector<int> stopsAt;  // n at each stop
    int64_t hits;              // counted when the program has ended
    const char* failure;       // said at the stops where the condition could not be evaluated
    size_t failing;            // how many stops, the first ones, said so
};

std::ostream& operator<<(std::ostream& out, const TermsCase& test) {
    return out << "condition \"" << test.condition << "\", hit condition \"" << test.hitCondition << "\"";
}

class BreakpointTerms : public HostSessionTest, public ::testing::WithParamInterface<TermsCase> {};

TEST_P(BreakpointTerms, DecideWhichHitsOfALoopStop) {
    const TermsCase& test = GetParam();
    ASSERT_NO_FATAL_FAILURE(LaunchZsim(LOOP_MODEL));
    ASSERT_TRUE(listener.Await("start held"));
    host::BreakpointWish wish;
    wish.place = InFile(LOOP_MODEL, kPrintLine);
    wish.condition = test.condition;
    std::string why;
    if (*test.hitCondition) wish.hitCondition = host::HitCondition::Parse(test.hitCondition, &why);
    const host::Breakpoint added = session->Breakpoints().Add(wish);
    ASSERT_EQ(added.status, host::Breakpoint::Status::Pending) << added.reason;
    ASSERT_EQ(session->ReleaseStart(), 0);
    std::vector<int> stops;
    std::vector<std::string> failures;
    size_t seen = 0;
    for (std::string line; stops.size() <= 10;) {
        ASSERT_TRUE(listener.AwaitNext(&seen, {"stop ", "program end"}, &line));
        if (line == "program end") break;
        const host::Stop stop = listener.LastStop();
        EXPECT_EQ(stop.place.typeName, "APP.ADD");
        EXPECT_EQ(stop.place.line, kPrintLine - 2);
        const host::NameLookup lookup{Top(stop.thread).frame, stop.place.unit};
        stops.push_back(std::stoi(host::Evaluate(session->Units(), lookup, "n").text));
        failures.push_back(stop.conditionFailure);
        ASSERT_EQ(session->Release(stop.thread), 0);
    }
    EXPECT_EQ(stops, test.stopsAt);
    EXPECT_EQ(session->Breakpoints().Find(added.number)->hits, test.hits);
    for (size_t i = 0; i < failures.size(); ++i)
        EXPECT_EQ(failures[i], i < test.failing ? test.failure : "") << "stop " << i;
}

const TermsCase kTermsCases[] = {
    {"n > 7", "", {8, 9, 10}, 3, "", 0},
    {"twice == 6 and n < 10", "", {3}, 1, "", 0},
    {"N >= 5 AND n <= 6", "", {5, 6}, 2, "", 0},
    {"n > 100", "", {}, 0, "", 0},
    {"n is null", "", {}, 0, "", 0},
    // The debuggee counts to the N-th hit itself.
    {"", "3", {3}, 3, "", 0},
    {"", "==10", {10}, 10, "", 0},
    {"", "11", {}, 0, "", 0},
    {"", ">=9", {9, 10}, 10, "", 0},
    {"", ">8", {9, 10}, 10, "", 0},
    {"", "%4", {4, 8}, 10, "", 0},
    // Only the hits where the condition holds count.
    {"n > 2", "%3", {5, 8}, 8, "", 0},
    {"n > 2", "2", {4}, 8, "", 0},
    // A condition that cannot be evaluated stops the hit and says why.
    {"nosuch > 1",
     "",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     10,
     "the condition nosuch > 1 cannot be evaluated: column 1: unknown variable NOSUCH",
     10},
    {"n - n",
     "",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     10,
     "the condition n - n gives NUMBER 0, not TRUE or FALSE",
     10},
    {"n / (n - 2) > 0",
     ">1",
     {2, 3, 4, 5, 6, 7, 8, 9, 10},
     9,
     "the condition n / (n - 2) > 0 cannot be evaluated: column 3: '/' fails: 2 divided by zero",
     1},
};
INSTANTIATE_TEST_SUITE_P(Loop, BreakpointTerms, ::testing::ValuesIn(kTermsCases));

TEST_F(HostSessionTest, ALogPointPrintsItsMessageAtTheHitsThatCountAndTheProgramRunsOn) {
    ASSERT_NO_FATAL_FAILURE(LaunchZsim(LOOP_MODEL));
    ASSERT_TRUE(listener.Await("start held"));
    host::BreakpointWish late;
    late.place = InFile(LOOP_MODEL, kPrintLine);
    late.condition = "n > 8";
    late.logMessage = "n={n} twice={twice} {{as written}}";
    host::BreakpointWish every;
    every.place = InFile(LOOP_MODEL, 10);  // APP.ADD(i) in the block
    every.logMessage = "calling with {i}: {nosuch}";
    std::string why;
    every.hitCondition = host::HitCondition::Parse("%5", &why);
    const host::Breakpoint first = session->Breakpoints().Add(late);
    const host::Breakpoint second = session->Breakpoints().Add(every);
    ASSERT_EQ(session->ReleaseStart(), 0);
    ASSERT_TRUE(listener.Await("program end"));
    const std::string one = "log " + std::to_string(first.number) + " ";
    const std::string two = "log " + std::to_string(second.number) + " ";
    std::vector<std::string> told;
    for (const std::string& line : listener.Log())
        if (line.rfind("log ", 0) == 0 || line == "output add 18" || line == "output add 20")
            told.push_back(line);
    EXPECT_EQ(told, (std::vector<std::string>{
                        two + "calling with 5: <nosuch: column 1: unknown variable NOSUCH>",
                        one + "n=9 twice=18 {as written}",
                        "output add 18",
                        two + "calling with 10: <nosuch: column 1: unknown variable NOSUCH>",
                        one + "n=10 twice=20 {as written}",
                        "output add 20",
                    }));
    EXPECT_EQ(listener.Count("stop "), 0u) << "a log point never stops";
    EXPECT_EQ(session->Breakpoints().Find(first.number)->hits, 2);
    EXPECT_EQ(session->Breakpoints().Find(second.number)->hits, 10);
}

// The commands of each breakpoint hit in a packet trace: from its event to the resume that lets it go.
std::vector<std::vector<std::string>> CommandsOfHits(const std::string& trace) {
    std::vector<std::vector<std::string>> hits;
    std::ifstream in(trace);
    bool inHit = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("<- command") != std::string::npos && line.find("BREAKPOINT") != std::string::npos) {
            hits.emplace_back();
            inHit = true;
            continue;
        }
        const size_t sent = line.find("-> command id=");
        if (!inHit || sent == std::string::npos) continue;
        std::istringstream words(line.substr(sent + 14));
        std::string id, name;
        words >> id >> name;
        hits.back().push_back(name);
        if (name == "ThreadReference.Resume") inHit = false;
    }
    return hits;
}

TEST_F(HostSessionTest, AConditionThatNeverHoldsReadsOnlyItsNameAtEachHit) {
    const std::filesystem::path trace =
        std::filesystem::temp_directory_path() /
        ("zjdwp-condition-" + std::to_string(std::random_device{}()) + ".txt");
    std::string why;
    ASSERT_TRUE(host::TraceConnections(trace.string(), &why)) << why;
    LaunchZsim(LOOP_MODEL);
    host::EndTrace();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(listener.Await("start held"));
    host::BreakpointWish wish;
    wish.place = InFile(LOOP_MODEL, kPrintLine);
    wish.condition = "n < 0";
    session->Breakpoints().Add(wish);
    ASSERT_EQ(session->ReleaseStart(), 0);
    ASSERT_TRUE(listener.Await("program end"));
    EXPECT_EQ(listener.Count("stop "), 0u);
    // The connection gone, its trace file is closed (and, on Windows, may be removed).
    session.reset();
    const std::vector<std::vector<std::string>> hits = CommandsOfHits(trace.string());
    std::filesystem::remove(trace);
    ASSERT_EQ(hits.size(), 10u);
    // After the first hit, which learns the routine's variables: the frame, the one slot the condition
    // names, the NUMBER's text with its attributes, the text's string, and the resume; nothing of whether
    // the value may be null, which only a NULL needs.
    const std::vector<std::string> each = {"ThreadReference.Frames", "StackFrame.GetValues",
                                           "ObjectReference.GetValues", "StringReference.Value",
                                           "ThreadReference.Resume"};
    for (size_t hit = 1; hit < hits.size(); ++hit) EXPECT_EQ(hits[hit], each) << "hit " << hit + 1;
}

TEST_F(HostSessionTest, AStepAskedForAsSoonAsTheStepBeforeStopsTakesEffect) {
    ASSERT_NO_FATAL_FAILURE(LaunchZsim(LOOP_MODEL));
    ASSERT_TRUE(listener.Await("start held"));
    host::BreakpointWish wish;
    wish.place = InFile(LOOP_MODEL, 10);  // APP.ADD(i) in the block
    wish.temporary = true;
    session->Breakpoints().Add(wish);
    ASSERT_EQ(session->ReleaseStart(), 0);
    size_t seen = 0;
    std::string line;
    ASSERT_TRUE(listener.AwaitNext(&seen, {"stop "}, &line));
    // Each step is asked for the moment its stop is told, while the step before may still be being deleted:
    // the debuggee takes one step request a thread, so the ended one must be gone first.
    for (int step = 0; step < 12; ++step) {
        const int64_t thread = listener.LastStop().thread;
        ASSERT_EQ(session->Step(thread, JStepDepth::STEP_OVER), 0) << "step " << step + 1;
        ASSERT_EQ(session->Release(thread), 0);
        ASSERT_TRUE(listener.AwaitNext(&seen, {"stop "}, &line)) << "step " << step + 1;
        EXPECT_EQ(listener.LastStop().reason, host::Stop::Reason::Step);
    }
}

struct RoutineCase {
    const char* routine;
    host::Breakpoint::Status status;  // once the program has run its course
    const char* reason;
};

TEST_F(HostSessionTest, ARoutineByNameStopsAtItsFirstLineWithCode) {
    ASSERT_NO_FATAL_FAILURE(LaunchZsim(SHOP_MODEL));
    ASSERT_TRUE(listener.Await("start held"));
    const RoutineCase cases[] = {
        {"APP.SHOP.BOOK", host::Breakpoint::Status::Set, ""},
        {"app.tax_on", host::Breakpoint::Status::Set, ""},
        {"APP.INVOICE.LINE", host::Breakpoint::Status::Set, ""},
        {"APP.DAY", host::Breakpoint::Status::Set, ""},
        {"APP.SHOP", host::Breakpoint::Status::Refused,
         "APP.SHOP is a package body, not a routine: name one of its routines, APP.SHOP.BOOK"},
        {"APP.SHOP.NOPE", host::Breakpoint::Status::Refused,
         "APP.SHOP has no routine NOPE (its routines: BOOK)"},
        {"APP.NEVER", host::Breakpoint::Status::Pending, "no routine APP.NEVER is loaded yet"},
    };
    std::vector<int> numbers;
    for (const RoutineCase& test : cases) {
        host::BreakpointWish wish;
        wish.place.by = host::LinePlace::By::Routine;
        wish.place.routine = test.routine;
        const host::Breakpoint added = session->Breakpoints().Add(wish);
        EXPECT_EQ(added.status, host::Breakpoint::Status::Pending) << test.routine;
        numbers.push_back(added.number);
    }
    ASSERT_EQ(session->ReleaseStart(), 0);
    std::vector<std::string> stops;
    size_t seen = 0;
    for (std::string line; stops.size() < 10;) {
        ASSERT_TRUE(listener.AwaitNext(&seen, {"stop ", "program end"}, &line));
        if (line == "program end") break;
        const host::Stop stop = listener.LastStop();
        stops.push_back(line + " " + stop.place.method);
        ASSERT_EQ(session->Release(stop.thread), 0);
    }
    EXPECT_EQ(stops, (std::vector<std::string>{
                         "stop breakpoint APP.DAY 2 DAY",
                         "stop breakpoint APP.SHOP 8 BOOK",
                         "stop breakpoint APP.TAX_ON 2 TAX_ON",
                         "stop breakpoint LINE 2 LINE",
                         "stop breakpoint APP.SHOP 8 BOOK",
                     }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::optional<host::Breakpoint> found = session->Breakpoints().Find(numbers[i]);
        EXPECT_EQ(found->status, cases[i].status) << cases[i].routine << ": " << found->reason;
        EXPECT_EQ(found->reason, cases[i].reason) << cases[i].routine;
    }
}

}  // namespace
}  // namespace zjdwp::test
