// What a debugger sees: the events the interpreter reports, and a session held inside one while another
// thread reads and writes its frames and the package variables.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/zsim/zsim_test_support.h"

namespace zsim::test {
namespace {

// Generous: a wait that takes this long has failed, and the test goes on instead of hanging.
constexpr std::chrono::seconds kBound{30};

// The line counts from the unit's own header, not from the top of the model text. In `kCalls` the
// `raise` of APP.F is therefore "APP.F 3", although the package stands above it.
std::string Where(const Frame& frame) {
    return frame.GetMethod().Owner().DisplayName() + " " + std::to_string(frame.Line());
}

// Joins unit and method, since the two can differ: a function's method repeats the short name, as
// in "APP.F/F", while a package's initialiser comes out as "APP.P/<clinit>".
std::string MethodName(const Frame& frame) {
    return frame.GetMethod().Owner().DisplayName() + "/" + frame.GetMethod().Name();
}

std::string Shown(const Value& value) {
    return ToText(value);
}

// Writes down every event as a line, on whatever thread it comes.
class Recorder : public Observer {
  public:
    void SessionStarted(Session& s) override { Note(s, "started"); }
    void SessionEnded(Session& s, const RaisedPtr& uncaught) override {
        // `uncaught` is null when the session ends normally or is halted, and the line is then
        // just "ended at depth 0". The depth is written down to show that the frames are gone
        // before the end is reported.
        Note(s, "ended" + (uncaught ? " by " + uncaught->declaration->qualifiedName : std::string()) +
                    " at depth " + std::to_string(s.Depth()));
    }
    void UnitLoaded(Session& s, const Unit& unit) override { Note(s, "load " + unit.Signature()); }
    void MethodEntered(Session& s, const Frame& frame) override {
        Note(s, "enter " + MethodName(frame) + " at " + std::to_string(frame.CodeIndex()));
    }
    void LineReached(Session& s, const Frame& frame) override { Note(s, "line " + Where(frame)); }
    void MethodExited(Session& s, const Frame& frame, const std::shared_ptr<Cell>& result,
                      const RaisedPtr& exception) override {
        std::string how;
        // `result` is null when the method gives nothing back, as with a block, so it must be
        // tested before it is read. The exception is looked at second and replaces the text, so an
        // exit by exception shows no result.
        if (result) how = " giving " + Shown(result->Read());
        if (exception) how = " by " + exception->declaration->qualifiedName;
        Note(s, "exit " + MethodName(frame) + how);
    }
    void ExceptionRaised(Session& s, const Frame& frame, const RaisedPtr& exception,
                         const std::optional<CatchSite>& site) override {
        std::string caught = " uncaught";
        if (site) {
            // The catch site names its own method, which may belong to another unit than the
            // raising frame: an exception raised at APP.F 3 can be caught at APP.B 5.
            caught = " caught at " + site->location.method->Owner().DisplayName() + " " +
                     std::to_string(site->location.Line());
        }
        Note(s, "raise " + exception->declaration->qualifiedName + " at " + Where(frame) + caught);
    }
    void PackageVariableRead(Session& s, const Frame&, const Field& field, const Value& value) override {
        Note(s, "read " + field.QualifiedName() + " = " + Shown(value));
    }
    void PackageVariableWritten(Session& s, const Frame&, const Field& field, const Value& old,
                                const Value& next) override {
        Note(s, "write " + field.QualifiedName() + " " + Shown(old) + " -> " + Shown(next));
    }
    void ProgramEnded() override {
        // This event belongs to no session, so it can't go through `Note`, which puts a session
        // number in front. It takes the lock itself.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back("program ended");
    }

    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy made under the lock, so a test can search the list while sessions are
        // still adding to it.
        return m_events;
    }

  protected:
    void Note(Session& s, const std::string& event) {
        // The lock covers one append and is released on return. A subclass can thus record an
        // event and then block its session without stopping other sessions from recording. Lines
        // of different sessions may interleave, and the leading number tells them apart.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::to_string(s.Number()) + " " + event);
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// The expected lines below depend on the layout of this text. Adding or removing a line inside a
// unit shifts the numbers after it in that unit.
const char kCalls[] = R"(package APP.P {
    var n: NUMBER = 1
    exception E
}
function APP.F(x: NUMBER) -> NUMBER {
    if x > 1 {
        raise APP.P.E("big")
    }
    return x + APP.P.n
}
block APP.B {
    print APP.F(1)
    try {
        print APP.F(2)
    } catch APP.P.E {
        APP.P.n = 5
    }
}
)";

TEST(Events, FollowTheProgramLineByLine) {
    const auto program = Load(kCalls);
    ASSERT_TRUE(program);
    Recorder recorder;
    const Outcome outcome = RunProgram(*program, 1, &recorder);
    EXPECT_EQ(outcome.printed, std::vector<std::string>{"2"});
    // The whole list is compared, so order counts. A unit's load comes before its first entry, a
    // variable's initial value is reported as a write from NULL, and a raise names its catch site
    // before the frame it leaves reports its exit. APP.F and APP.P are loaded at first use, so the
    // second call brings no load event.
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{
                                     "1 started",
                                     "1 load L$Ruvano/Block/APP/B;",
                                     "1 enter APP.B/B at 0",
                                     "1 line APP.B 2",
                                     "1 load L$Ruvano/Function/APP/F;",
                                     "1 enter APP.F/F at 0",
                                     "1 line APP.F 2",
                                     "1 line APP.F 5",
                                     // a package is loaded and initialised when a session first uses it
                                     "1 load L$Ruvano/Package/APP/P;",
                                     "1 enter APP.P/<clinit> at 0",
                                     "1 line APP.P 2",
                                     "1 write APP.P.N NULL -> 1",
                                     "1 exit APP.P/<clinit>",
                                     "1 read APP.P.N = 1",
                                     "1 exit APP.F/F giving 2",
                                     "1 line APP.B 4",
                                     "1 enter APP.F/F at 0",
                                     "1 line APP.F 2",
                                     "1 line APP.F 3",
                                     "1 raise APP.P.E at APP.F 3 caught at APP.B 5",
                                     "1 exit APP.F/F by APP.P.E",
                                     "1 line APP.B 5",
                                     "1 line APP.B 6",
                                     "1 write APP.P.N 1 -> 5",
                                     "1 line APP.B 8",
                                     "1 exit APP.B/B",
                                     "1 ended at depth 0",
                                     "program ended",
                                 }));
}

// The procedure divides by zero with no handler in either frame, so the exception passes through
// APP.P and then through the block around it.
TEST(Events, AnUncaughtExceptionHasNoCatchSiteAndEndsTheSession) {
    const auto program = Load("procedure APP.P() {\n    print 1 / 0\n}\n" + InBlock("    APP.P()"));
    ASSERT_TRUE(program);
    Recorder recorder;
    const Outcome outcome = RunProgram(*program, 1, &recorder);
    EXPECT_EQ(outcome.uncaught, "DIVISION_BY_ZERO: 1 divided by zero");
    const std::vector<std::string> events = recorder.Events();
    // The last five events are enough: they start at the raise and leave out the loading and
    // entering that other tests cover.
    const std::vector<std::string> tail(events.end() - 5, events.end());
    // The frames report their exits from the innermost outwards with the same exception, and the
    // session's end carries it once more.
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "1 raise DIVISION_BY_ZERO at APP.P 2 uncaught",
                        "1 exit APP.P/P by DIVISION_BY_ZERO",
                        "1 exit APP.TEST/TEST by DIVISION_BY_ZERO",
                        "1 ended by DIVISION_BY_ZERO at depth 0",
                        "program ended",
                    }));
}

TEST(Events, AProcedureStopsAtItsEndLineAndATriggerRunsAfterTheWrite) {
    const auto program =
        Load("package APP.P {\n    var v: NUMBER\n}\ntrigger APP.T on APP.P.v {\n    print new\n}\n" +
             InBlock("    APP.P.v = 3"));
    ASSERT_TRUE(program);
    Recorder recorder;
    RunProgram(*program, 1, &recorder);
    const std::vector<std::string> events = recorder.Events();
    // Names are reported in upper case, so `v` in the source is V here. The variable has no
    // initial value, which makes this its first write, from NULL.
    const auto at = std::find(events.begin(), events.end(), "1 write APP.P.V NULL -> 3");
    // Must be fatal, because the next step counts iterators on from `at`.
    ASSERT_NE(at, events.end());
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
              (std::vector<std::string>{"1 load L$Ruvano/Trigger/APP/T;", "1 enter APP.T/T at 0",
                                        "1 line APP.T 2", "1 line APP.T 3"}));
}

// Holds a session where `stop` says, until the test thread opens the gate.
class Gate {
  public:
    // On the session's thread.
    void Hold(const std::string& why) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Recorded before the wait begins and under the same lock, so once `WaitHeld` sees the
        // entry, the session is waiting or about to wait without having passed the gate.
        m_held.push_back(why);
        m_changed.notify_all();
        // The predicate looks at a count and not at the wake-up itself, so an `Open` that comes
        // before the wait isn't lost, and a spurious wake-up lets nobody through.
        if (!m_changed.wait_for(lock, kBound, [&] { return m_opened > 0; })) {
            ADD_FAILURE() << "the gate was never opened for " << why;
            return;
        }
        // Uses up one opening, so one `Open` lets one held session go. With two waiting, which of
        // them goes is left to the scheduler.
        --m_opened;
    }
    // On the test's thread: waits until `count` sessions have been held in all.
    bool WaitHeld(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The list never shrinks, so `count` includes sessions already let go. A test that has
        // seen two holds waits for three to catch the next one. The result is false when the time
        // runs out.
        return m_changed.wait_for(lock, kBound, [&] { return m_held.size() >= count; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_opened;
        // Sessions in `Hold` and the test in `WaitHeld` share one condition variable. Waking a
        // single waiter could pick one whose predicate is still false, and the other would sleep
        // on.
        m_changed.notify_all();
    }
    std::vector<std::string> Held() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_held;
    // Openings not yet used up, guarded by `m_mutex` like the list above.
    int m_opened = 0;
};

// Holds each session that reaches a given line of a given unit.
class Breakpoint : public Recorder {
  public:
    Breakpoint(std::string unit, int32_t line) : m_unit(std::move(unit)), m_line(line) {}
    void LineReached(Session& s, const Frame& frame) override {
        // Recorded before the hold, so the line is already among the events while the session
        // stands there.
        Recorder::LineReached(s, frame);
        if (frame.GetMethod().Owner().DisplayName() == m_unit && frame.Line() == m_line) {
            // Blocks inside the callback, on the session's own thread. That is what keeps its
            // frames in place while the test looks at them.
            m_gate.Hold("session " + std::to_string(s.Number()));
        }
    }
    void SessionEnded(Session& s, const RaisedPtr& uncaught) override {
        // The event is written before the count goes up, so a test woken by `WaitEnded` finds the
        // "ended" line in `Events`.
        Recorder::SessionEnded(s, uncaught);
        std::lock_guard<std::mutex> lock(m_endMutex);
        ++m_ended;
        m_endChanged.notify_all();
    }
    // Waits until `count` sessions have reported their end.
    bool WaitEnded(int count) {
        std::unique_lock<std::mutex> lock(m_endMutex);
        return m_endChanged.wait_for(lock, kBound, [&] { return m_ended >= count; });
    }
    // Public because the test thread waits on it and opens it directly.
    Gate m_gate;

  private:
    std::mutex m_endMutex;
    std::condition_variable m_endChanged;
    int m_ended = 0;
    // The unit and line are fixed at construction, so session threads can compare against them
    // without a lock.
    const std::string m_unit;
    const int32_t m_line;
};

const char kHeld[] = R"(package APP.P {
    var total: NUMBER(8, 2) = 10
}
function APP.ADD(amount: NUMBER(6, 2), label: VARCHAR2(10)) -> NUMBER(8, 2) {
    var doubled: NUMBER(7, 2) = amount * 2
    print label & " " & doubled & " of " & APP.P.total
    return APP.P.total + doubled
}
block APP.B {
    var result: NUMBER(8, 2) = APP.ADD(1.25, "first")
    print result & " " & APP.P.total
}
)";

TEST(HeldSession, LetsAnotherThreadReadAndWriteItsFrames) {
    const auto program = Load(kHeld);
    ASSERT_TRUE(program);
    Breakpoint stop("APP.ADD", 4);  // return APP.P.total + doubled
    std::vector<std::string> printed;
    // One session prints here, and the test reads `printed` after `Wait`, so the list needs no
    // lock.
    Interpreter interpreter(*program, stop, [&](const std::string& line) { printed.push_back(line); });
    interpreter.Start(1);
    ASSERT_TRUE(stop.m_gate.WaitHeld(1));

    Session& session = *interpreter.Sessions()[0];
    // A session held in a callback still counts as running, since the interpreter knows nothing of
    // the gate.
    EXPECT_EQ(session.State(), SessionState::Running);
    const auto frames = session.Frames();
    // Frames are listed from the innermost outwards: the function first, then the block that
    // called it.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(MethodName(*frames[0]), "APP.ADD/ADD");
    // Code indexes count statements from 0, so the third statement, the `return`, has index 2.
    EXPECT_EQ(frames[0]->CodeIndex(), 2);
    EXPECT_EQ(frames[0]->Line(), 4);
    EXPECT_EQ(MethodName(*frames[1]), "APP.B/B");
    EXPECT_EQ(frames[1]->Line(), 2);
    EXPECT_EQ(session.FindFrame(frames[1]->Serial()), frames[1]);
    EXPECT_NE(frames[0]->Serial(), frames[1]->Serial());

    // The slots of the method's variable table: AMOUNT, LABEL, _return, DOUBLED.
    const Frame& top = *frames[0];
    // Parameters come first, then the slot for the result, then the locals.
    ASSERT_EQ(top.SlotCount(), 4);
    EXPECT_EQ(ToText(top.Slot(0)->Read()), "1.25");
    EXPECT_EQ(ToText(top.Slot(1)->Read()), "first");
    // The `return` has been reached but not carried out, so the result slot is still null.
    EXPECT_TRUE(top.Slot(2)->Read().null);
    EXPECT_EQ(ToText(top.Slot(3)->Read()), "2.5");
    // A slot number outside the table, on either side, gives null and doesn't throw.
    EXPECT_EQ(top.Slot(4), nullptr);
    EXPECT_EQ(top.Slot(-1), nullptr);
    const auto fields = top.Slot(3)->Describe(*program);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[2].number, 7);  // "_precision" of NUMBER(7, 2)

    // Writes by the kind's text rules: refused ones change nothing.
    EXPECT_EQ(top.Slot(3)->AssignText("123456").refusal, Refusal::TooLarge);
    // Twelve characters for a VARCHAR2(10).
    EXPECT_EQ(top.Slot(1)->AssignText("far too long").refusal, Refusal::TooLarge);
    // Too many decimals are rounded to the scale and not refused: 40.555 becomes 40.56.
    EXPECT_TRUE(top.Slot(3)->AssignText("40.555").Ok());
    EXPECT_TRUE(top.Slot(1)->AssignText("changed").Ok());
    EXPECT_EQ(ToText(top.Slot(3)->Read()), "40.56");
    EXPECT_EQ(ToText(top.Slot(1)->Read()), "changed");
    // Units keep the order of the model text, so the package is number 0 and `total` its first
    // field.
    const Field& total = *program->Units()[0]->Fields()[0];
    const auto cell = interpreter.PackageVariable(total);
    EXPECT_EQ(ToText(cell->Read()), "10");
    EXPECT_TRUE(cell->AssignText("100").Ok());
    // The declaration has no `!`, so null is accepted. The next line puts 100 back, because the
    // held `return` is about to add to this variable.
    EXPECT_EQ(cell->AssignNull().refusal, Refusal::None);
    EXPECT_TRUE(cell->AssignText("100").Ok());
    EXPECT_TRUE(interpreter.IsLoaded(*program->Units()[0]));

    stop.m_gate.Open();
    ASSERT_TRUE(interpreter.WaitForEnd(kBound));
    EXPECT_TRUE(interpreter.Wait().Clean());
    // The program goes on with what the other thread wrote.
    EXPECT_EQ(printed, (std::vector<std::string>{"first 2.5 of 10", "140.56 100"}));
}

TEST(HeldSession, SessionsAreHeldAndLetGoEachOnItsOwn) {
    const auto program = Load(kHeld);
    ASSERT_TRUE(program);
    Breakpoint stop("APP.B", 3);  // print result & " " & APP.P.total
    std::vector<std::string> printed;
    std::mutex printedMutex;
    Interpreter interpreter(*program, stop, [&](const std::string& line) {
        // Two session threads print here, so the list needs its own lock.
        std::lock_guard<std::mutex> lock(printedMutex);
        printed.push_back(line);
    });
    interpreter.Start(2);
    // Waits for both sessions, so that the frames read below belong to threads that stand still.
    ASSERT_TRUE(stop.m_gate.WaitHeld(2));
    for (const auto& session : interpreter.Sessions()) {
        const auto frames = session->Frames();
        // APP.ADD has already returned, which leaves the block's frame alone.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->Line(), 3);
    }
    // Each session's RESULT is its own; the package variable is shared.
    const auto first = interpreter.Sessions()[0]->Frames()[0];
    const auto second = interpreter.Sessions()[1]->Frames()[0];
    // The same slot of the same method is a different cell in each session. The values written
    // next are told apart in the output.
    EXPECT_NE(first->Slot(0), second->Slot(0));
    EXPECT_TRUE(first->Slot(0)->AssignText("1").Ok());
    EXPECT_TRUE(second->Slot(0)->AssignText("2").Ok());

    stop.m_gate.Open();  // one of them goes on to its end
    // Waits for the end and not just for the opening, because the released session prints its
    // result in between.
    ASSERT_TRUE(stop.WaitEnded(1));
    {
        std::lock_guard<std::mutex> lock(printedMutex);
        // Both sessions printed their "first" line before the hold, and the released one has added
        // its result: 2 + 1 = 3.
        EXPECT_EQ(printed.size(), 3u);  // two "first" lines and one result
    }
    stop.m_gate.Open();
    ASSERT_TRUE(interpreter.WaitForEnd(kBound));
    EXPECT_TRUE(interpreter.Wait().Clean());
    // Which session went on first isn't known, so the lines are sorted before they are compared.
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, (std::vector<std::string>{"1 10", "2 10", "first 2.5 of 10", "first 2.5 of 10"}));
}

// Holds the session that loads a unit inside its UnitLoaded.
class HeldLoad : public Recorder {
  public:
    explicit HeldLoad(std::string signature) : m_signature(std::move(signature)) {}
    void UnitLoaded(Session& s, const Unit& unit) override {
        Recorder::UnitLoaded(s, unit);
        if (unit.Signature() == m_signature) {
            m_gate.Hold("load");
            // Written on the loading thread before `UnitLoaded` returns. The test uses its place
            // among the events to show that nobody entered the unit earlier.
            Note(s, "released");
        }
    }
    void LineReached(Session& s, const Frame& frame) override {
        Recorder::LineReached(s, frame);
        // Index 0 of the block is its first statement, here the one that calls APP.F. Holding
        // there lets both sessions arrive before either asks for the unit.
        if (frame.GetMethod().Owner().Kind() == UnitKind::Block && frame.CodeIndex() == 0)
            m_gate.Hold("line");
    }
    Gate m_gate;

  private:
    const std::string m_signature;
};

TEST(HeldSession, AUnitIsLoadedOnceAndOthersWaitForIt) {
    const auto program =
        Load("function APP.F() -> NUMBER {\n    return 7\n}\n" + InBlock("    print APP.F()"));
    ASSERT_TRUE(program);
    HeldLoad observer("L$Ruvano/Function/APP/F;");
    Interpreter interpreter(*program, observer, nullptr);
    interpreter.Start(2);
    ASSERT_TRUE(observer.m_gate.WaitHeld(2));  // both sessions at the line that calls APP.F
    observer.m_gate.Open();
    observer.m_gate.Open();
    // Counts the two holds at the line as well, so the third entry is the load.
    ASSERT_TRUE(observer.m_gate.WaitHeld(3));  // one of them loads APP.F and is held there
    // The unit counts as loaded from its UnitLoaded on, while the other session waits to run it.
    EXPECT_TRUE(interpreter.IsLoaded(*program->Units()[0]));
    // The test block and APP.F, counted once although two sessions run them.
    EXPECT_EQ(interpreter.LoadedUnits().size(), 2u);
    observer.m_gate.Open();
    ASSERT_TRUE(interpreter.WaitForEnd(kBound));
    EXPECT_TRUE(interpreter.Wait().Clean());
    const std::vector<std::string> events = observer.Events();
    // Both sessions call APP.F, so a second load would show up here as a count of 2.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) {
                                return e.find("load L$Ruvano/Function/APP/F;") != std::string::npos;
                            }),
              1);
    // Nobody ran APP.F before its loader was let go.
    const auto released = std::find_if(events.begin(), events.end(), [](const std::string& e) {
        return e.find("released") != std::string::npos;
    });
    const auto entered = std::find_if(events.begin(), events.end(), [](const std::string& e) {
        return e.find("enter APP.F/F") != std::string::npos;
    });
    ASSERT_NE(released, events.end());
    // `entered` is the first entry of either session, so it is enough to compare that one with the
    // release.
    EXPECT_LT(released - events.begin(), entered - events.begin());
}

// Stops a session that was asked to stop, before its next line.
class Suspender : public Recorder {
  public:
    void LineReached(Session& s, const Frame& frame) override {
        Recorder::LineReached(s, frame);
        // `exchange` stands last, so other lines don't use up the flag. It gives true once, and
        // later rounds of the loop pass without being held.
        if (frame.GetMethod().Owner().Kind() == UnitKind::Block && frame.Line() == 3 &&
            m_firstLine.exchange(false)) {
            m_gate.Hold("first loop");
        }
    }
    void SuspendRequested(Session& s, const Frame& frame) override {
        Note(s, "suspended at " + Where(frame));
        // The session stays stopped for as long as this callback blocks, so the request takes
        // effect here.
        m_gate.Hold("suspended");
    }
    Gate m_gate;

  private:
    std::atomic<bool> m_firstLine{true};
};

TEST(HeldSession, ARunningSessionStopsAtItsNextLineWhenAsked) {
    const auto program = Load(
        "package APP.P {\n    var stop: BOOLEAN! = FALSE\n}\n" +
        InBlock(
            "    var seen: BOOLEAN = APP.P.stop\n    while not APP.P.stop {\n    }\n    print \"stopped\""));
    ASSERT_TRUE(program);
    Suspender observer;
    std::vector<std::string> printed;
    Interpreter interpreter(*program, observer, [&](const std::string& line) { printed.push_back(line); });
    interpreter.Start(1);
    ASSERT_TRUE(observer.m_gate.WaitHeld(1));
    Session& session = *interpreter.Sessions()[0];
    // Asked while the session is held in `LineReached`, so the request is in place before the loop
    // can move on.
    session.RequestSuspend();
    observer.m_gate.Open();                    // the loop runs on until it sees the request
    ASSERT_TRUE(observer.m_gate.WaitHeld(2));  // held at the while line
    EXPECT_EQ(session.Frames()[0]->Line(), 3);
    // Without this write from outside, the loop would run on after the release and the wait for
    // the end would time out.
    EXPECT_TRUE(interpreter.PackageVariable(*program->Units()[0]->Fields()[0])->AssignText("TRUE").Ok());
    observer.m_gate.Open();
    ASSERT_TRUE(interpreter.WaitForEnd(kBound));
    EXPECT_TRUE(interpreter.Wait().Clean());
    EXPECT_EQ(printed, std::vector<std::string>{"stopped"});
    const std::vector<std::string> events = observer.Events();
    // One request gives one stop: the line is reached again after the release without a second
    // report.
    EXPECT_EQ(std::count(events.begin(), events.end(), "1 suspended at APP.TEST 3"), 1);
}

TEST(RunningSession, HaltEndsItPastEveryHandler) {
    // `catch any` would take an ordinary exception and print. The empty output further down shows
    // that a halt doesn't go through handlers.
    const auto program = Load(InBlock(
        "    try {\n        while TRUE {\n        }\n    } catch any {\n        print \"caught\"\n    }"));
    ASSERT_TRUE(program);
    Breakpoint stop("APP.TEST", 3);
    std::vector<std::string> printed;
    Interpreter interpreter(*program, stop, [&](const std::string& line) { printed.push_back(line); });
    interpreter.Start(1);
    ASSERT_TRUE(stop.m_gate.WaitHeld(1));
    // Called while the session is held, so the halt is already set when the endless loop goes on.
    interpreter.Halt();
    stop.m_gate.Open();
    ASSERT_TRUE(interpreter.WaitForEnd(kBound));
    const RunReport report = interpreter.Wait();
    EXPECT_TRUE(report.halted);
    // A halted session is not counted as failed, and its end event names no exception.
    EXPECT_TRUE(report.failed.empty());
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(interpreter.Sessions()[0]->Depth(), 0u);
    const std::vector<std::string> events = stop.Events();
    EXPECT_EQ(events.back(), "program ended");
    EXPECT_EQ(events[events.size() - 2], "1 ended at depth 0");
}

TEST(RunningSession, ItsFramesMayBeReadWhileItRuns) {
    const auto program =
        Load("function APP.SQUARE(x: NUMBER) -> NUMBER {\n    var y: NUMBER = x * x\n    return y\n}\n" +
             InBlock("    var sum: NUMBER = 0\n    for i in 1 to 300 {\n        sum = sum + APP.SQUARE(i)\n  "
                     "  }\n    print sum"));
    ASSERT_TRUE(program);
    // The base class serves as an observer that records nothing, so the sessions run without being
    // held.
    Observer quiet;
    std::vector<std::string> printed;
    Interpreter interpreter(*program, quiet, [&](const std::string& line) { printed.push_back(line); });
    interpreter.Start(2);
    size_t reads = 0;
    for (const auto& session : interpreter.Sessions()) {
        // The bound is taken anew for each session, so a session that never ends fails the test
        // instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        while (session->State() != SessionState::Ended && std::chrono::steady_clock::now() < deadline) {
            // Nothing stops the session here. A frame in this list may have returned by the time
            // its slots are described, and reading it must still work.
            for (const auto& frame : session->Frames()) {
                for (int32_t slot = 0; slot < frame->SlotCount(); ++slot) {
                    frame->Slot(slot)->Describe(*program);
                    ++reads;
                }
                EXPECT_GE(frame->Line(), 1);
            }
        }
    }
    ASSERT_TRUE(interpreter.WaitForEnd(kBound));
    EXPECT_TRUE(interpreter.Wait().Clean());
    // The sum of the squares from 1 to 300 is 300 * 301 * 601 / 6 = 9045050. It shows that the
    // reading didn't disturb either session's arithmetic.
    EXPECT_EQ(printed, (std::vector<std::string>{"9045050", "9045050"}));
    (void)reads;
}

}  // namespace
}  // namespace zsim::test
