// From DAP requests to what crosses the wire: a session attached to the fake debuggee, its requests checked
// in the bytes the debuggee receives, its answers in the messages the editor receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/fake_debuggee.h"
#include "tests/support/fake_methods.h"
#include "tests/values/zemlo_value_debuggee.h"
#include "tools/dap/session.h"

namespace zdap {
namespace {

using zjdwp::test::Answer;
using zjdwp::test::ByteBuilder;
using zjdwp::test::ByteReader;
using zjdwp::test::FakeDebuggee;
using zjdwp::test::IntReply;
using zjdwp::test::PseudoObjects;
using zjdwp::test::RecordedCommand;

// Runs a Session against a fake debuggee on a local port and checks both ends: the command bytes
// the debuggee records, and the responses and events a recording messenger keeps. The fixture
// attaches before each test; the test then sends requests through Ask and plays the debuggee with
// canned replies and events. A response is read as soon as Handle returns, while events come in
// their own time and are awaited for at most kBound. The fake numbers event requests from 1 in the
// order of their Sets, and an event sent by a test has to carry the number of its request.
constexpr auto kBound = std::chrono::seconds(10);

// Command sets by their numbers in the wire protocol. A command number means something only within
// its set, so recorded commands are always matched by both.
constexpr uint8_t kVirtualMachine = 1, kReferenceType = 2, kMethod = 6, kObjectReference = 9,
                  kStringReference = 10, kThreadReference = 11, kEventRequest = 15, kStackFrame = 16;
// The IDs the fake hands out. They have to agree between the canned replies, the events sent and
// the bytes expected.
constexpr uint64_t kCalcType = 0x100, kLateType = 0x300, kRoutine = 0x200, kThread = 0x77;

// Discards the framed bytes: the recording messenger keeps the messages themselves.
class NoSink : public ByteSink {
  public:
    bool Write(const char*, size_t) override { return true; }
};

// Overrides both Sends, so messages are kept as structs and never framed. The mutex guards both
// lists and the condition wakes a waiting test, since events may be sent from another thread than
// the one that waits.
class RecordingMessenger : public Messenger {
  public:
    // Bases are constructed before members, so the base may bind a reference to m_writer here but
    // must not use it yet.
    RecordingMessenger() : Messenger(m_writer) {}

    bool Send(const Response& response) override {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_responses.push_back(response);
        m_changed.notify_all();
        return true;
    }
    bool Send(const Event& event) override {
        // Runs before the lock is taken, so the callback may call back into the messenger without
        // a deadlock. It also ends before the event is stored, so what it recorded is complete by
        // the time Await returns that event.
        if (onEvent) onEvent(event);
        std::lock_guard<std::mutex> hold(m_mutex);
        m_events.push_back(event);
        m_changed.notify_all();
        return true;
    }
    // Needs at least one response, since back() of an empty vector is undefined. The copy is made
    // under the lock.
    Response Last() {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_responses.back();
    }
    // The first event of that name, waited for within the bound.
    std::optional<Event> Await(const std::string& name) { return AwaitNth(name, 1); }
    // The n-th event of that name (from 1), waited for within the bound.
    std::optional<Event> AwaitNth(const std::string& name, size_t n) {
        std::unique_lock<std::mutex> hold(m_mutex);
        std::optional<Event> found;
        // The condition counts from the first event each time it is checked. Events are never
        // removed, so one that came before the call counts as well, and a wakeup for another event
        // does no harm.
        m_changed.wait_for(hold, kBound, [&] {
            size_t seen = 0;
            for (const Event& event : m_events)
                if (event.event == name && ++seen == n) found = event;
            return found.has_value();
        });
        // Empty if the bound passed without the n-th event.
        return found;
    }

    // Called with each event as it is sent, before it is kept.
    std::function<void(const Event&)> onEvent;

  private:
    // Declared before m_writer, which is initialized from it.
    NoSink m_sink;
    MessageWriter m_writer{m_sink};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Response> m_responses;
    std::vector<Event> m_events;
};

// A debuggee with one unit loaded, APP.CALC, whose one routine has code at lines 3, 4 and 6; a unit prepared
// later, APP.LATE, has the same table.
class SessionOnTheWire : public ::testing::Test {
  protected:
    // The replies are registered before the fake listens, because attaching already sends commands
    // that need them. A fatal failure in here keeps the test's body from running.
    void SetUp() override {
        fake.AnswerStartup();
        // Each Set is answered with the next number, from 1, which tests rely on to name a request
        // in the events they send.
        fake.On(kEventRequest, JEventRequest::Cmd_Set,
                [this](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(m_nextRequest++)); });
        fake.On(kEventRequest, JEventRequest::Cmd_Clear, [](const RecordedCommand&) { return Answer::Ok(); });
        // One loaded class, whose signature the adapter has to turn into the unit name APP.CALC
        // with the origin "procedure".
        fake.On(kVirtualMachine, JVirtualMachine::Cmd_AllClasses, [](const RecordedCommand&) {
            return Answer::Ok(ByteBuilder()
                                  .I32(1)
                                  .U8(JTypeTag::CLASS)
                                  .RefTypeID(kCalcType)
                                  .String("L$Ruvano/Procedure/APP/CALC;")
                                  .I32(7));
        });
        // The reply does not look at the type asked about, so a unit prepared later has the same
        // routine.
        fake.On(kReferenceType, JReferenceType::Cmd_Methods, [](const RecordedCommand&) {
            return Answer::Ok(ByteBuilder().I32(1).MethodID(kRoutine).String("CALC").String("()V").I32(9));
        });
        fake.On(kMethod, JMethod::Cmd_LineTable, [](const RecordedCommand&) {
            return Answer::Ok(ByteBuilder().I64(0).I64(10).I32(3).I64(0).I32(3).I64(4).I32(4).I64(8).I32(6));
        });
        // Both ways to end a session get an empty reply, so a test can tell them apart by counting
        // the commands.
        for (uint8_t command : {JVirtualMachine::Cmd_Dispose, JVirtualMachine::Cmd_Exit})
            fake.On(kVirtualMachine, command, [](const RecordedCommand&) { return Answer::Ok(); });
        fake.On(kThreadReference, JThreadReference::Cmd_Resume,
                [](const RecordedCommand&) { return Answer::Ok(); });
        const uint16_t port = fake.Listen();
        ASSERT_NE(port, 0);
        Ask("initialize", {{"adapterID", "zemlo"}});
        // When this has succeeded the class prepare request is set and APP.CALC is known, which
        // the tests take for granted.
        ASSERT_TRUE(Ask("attach", {{"address", "127.0.0.1"}, {"port", port}, {"timeout", 10000}}).success)
            << messenger.Last().message;
    }

    // Ends the session while the fake, the messenger and the request counter still exist. Left to
    // the destructors, m_nextRequest would go before the session, although the fake's reply to a
    // Set uses it.
    void TearDown() override { session.reset(); }

    // Relies on Handle having sent its response by the time it returns; otherwise Last would give
    // the answer to an earlier request.
    Response Ask(const std::string& command, Json arguments = nullptr) {
        session->Handle(Request{++m_seq, command, std::move(arguments)});
        return messenger.Last();
    }

    // The EventRequest.Set commands of an event kind, in the order sent.
    std::vector<RecordedCommand> SetsOf(uint8_t eventKind) {
        std::vector<RecordedCommand> sets;
        // The data of a Set begins with its event kind. The check for empty data stands before
        // data[0] to guard that read.
        for (const RecordedCommand& command : fake.Commands())
            if (command.commandSet == kEventRequest && command.command == JEventRequest::Cmd_Set &&
                !command.data.empty() && command.data[0] == eventKind)
                sets.push_back(command);
        return sets;
    }

    FakeDebuggee fake;
    RecordingMessenger messenger;
    // Built on messenger, so it has to be declared after it.
    std::unique_ptr<Session> session = std::make_unique<Session>(messenger);

  private:
    // Atomic because the fake answers while the test's thread waits inside Handle.
    std::atomic<int32_t> m_nextRequest{1};
    int64_t m_seq = 0;
};

// A modifier as it stands on the wire: its kind in one byte, then the pattern as a string with its
// length in front.
std::vector<uint8_t> Pattern(uint8_t modifier, const std::string& pattern) {
    return ByteBuilder().U8(modifier).String(pattern).Bytes();
}

// Joins literal bytes and built ones, so that an expected command can be compared as a whole.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(SessionOnTheWire, AttachingAsksForTheUnitsAsTheyArePreparedAndSaysItIsInitialized) {
    // One request covers the units of all schemas, since the pattern ends in a wildcard.
    const std::vector<RecordedCommand> prepares = SetsOf(JEventKind::CLASS_PREPARE);
    ASSERT_EQ(prepares.size(), 1u);
    // CLASS_PREPARE, EVENT_THREAD, two modifiers: the units, without the built-in kinds' pseudo-classes.
    EXPECT_EQ(prepares[0].data, Concat({{JEventKind::CLASS_PREPARE, JSuspendPolicy::EVENT_THREAD, 0, 0, 0, 2},
                                        Pattern(JModifierKind::ClassMatch, "$Ruvano.*"),
                                        Pattern(JModifierKind::ClassExclude, "$Ruvano.Builtin.*")}));
    EXPECT_TRUE(messenger.Await("initialized"));
    const Response loaded = Ask("loadedSources");
    // The source gets the reference 1, by which later tests name APP.CALC in their requests.
    ASSERT_EQ(loaded.body.at("sources").size(), 1u);
    EXPECT_EQ(loaded.body.at("sources")[0],
              Json({{"name", "APP.CALC"}, {"origin", "procedure"}, {"sourceReference", 1}}));
}

TEST_F(SessionOnTheWire, ABreakpointGoesOutAtItsLinesFirstCodeIndexWithItsCountLast) {
    const Response answer = Ask("setBreakpoints", {{"source", {{"sourceReference", 1}}},
                                                   {"breakpoints", {{{"line", 5}, {"hitCondition", "3"}}}}});
    ASSERT_TRUE(answer.success) << answer.message;
    const Json breakpoint = answer.body.at("breakpoints")[0];
    EXPECT_EQ(breakpoint.at("verified"), true);
    EXPECT_EQ(breakpoint.at("line"), 6) << "line 5 has no code: the breakpoint moves to line 6";
    const std::vector<RecordedCommand> sets = SetsOf(JEventKind::BREAKPOINT);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].data, Concat({{JEventKind::BREAKPOINT, JSuspendPolicy::EVENT_THREAD, 0, 0, 0, 2,
                                     JModifierKind::LocationOnly},
                                    ByteBuilder().Location(JTypeTag::CLASS, kCalcType, kRoutine, 8).Bytes(),
                                    {JModifierKind::Count, 0, 0, 0, 3}}));

    const Response outside =
        Ask("setBreakpoints", {{"source", {{"sourceReference", 1}}},
                               {"breakpoints", {{{"line", 40}}, {{"line", 4}, {"hitCondition", "%2"}}}}});
    EXPECT_EQ(outside.body.at("breakpoints")[0].at("verified"), false);
    EXPECT_EQ(outside.body.at("breakpoints")[0].at("message"), "APP.CALC has no code at line 40");
    EXPECT_EQ(outside.body.at("breakpoints")[1].at("verified"), true);
    EXPECT_EQ(fake.CountOf(kEventRequest, JEventRequest::Cmd_Clear), 1u)
        << "the earlier breakpoint is cleared";
    const std::vector<RecordedCommand> after = SetsOf(JEventKind::BREAKPOINT);
    ASSERT_EQ(after.size(), 2u) << "only the breakpoint with code goes out";
    // Every second hit is the adapter's to count: the debuggee is asked for every hit, no Count.
    EXPECT_EQ(std::vector<uint8_t>(after[1].data.begin(), after[1].data.begin() + 7),
              (std::vector<uint8_t>{JEventKind::BREAKPOINT, JSuspendPolicy::EVENT_THREAD, 0, 0, 0, 1,
                                    JModifierKind::LocationOnly}));
}

TEST_F(SessionOnTheWire, APendingBreakpointTakesEffectWhenItsUnitIsPrepared) {
    // Here the source is named by a path, whose file name gives the unit APP.LATE. No such unit is
    // loaded yet, so the answer is unverified and nothing goes out.
    const Response pending = Ask(
        "setBreakpoints", {{"source", {{"path", "/src/APP.LATE.zem"}}}, {"breakpoints", {{{"line", 4}}}}});
    ASSERT_EQ(pending.body.at("breakpoints")[0].at("verified"), false);
    EXPECT_TRUE(SetsOf(JEventKind::BREAKPOINT).empty());
    // The class prepare request was the first the fake numbered.
    ByteBuilder prepared;
    // A composite event: the suspend policy, one event, its kind, the request's number and the
    // thread; the prepared type follows.
    prepared.U8(JSuspendPolicy::EVENT_THREAD).I32(1).U8(JEventKind::CLASS_PREPARE).I32(1).ObjectID(kThread);
    prepared.U8(JTypeTag::CLASS).RefTypeID(kLateType).String("L$Ruvano/Procedure/APP/LATE;").I32(7);
    ASSERT_TRUE(fake.SendEvent(prepared));
    const std::optional<Event> changed = messenger.Await("breakpoint");
    ASSERT_TRUE(changed);
    // The same id as in the first answer lets the editor update the breakpoint it already shows.
    EXPECT_EQ(changed->body.at("breakpoint").at("id"), pending.body.at("breakpoints")[0].at("id"));
    EXPECT_EQ(changed->body.at("breakpoint").at("verified"), true);
    const std::optional<Event> loaded = messenger.Await("loadedSource");
    ASSERT_TRUE(loaded);
    // The unit is told with the path the editor gave, not with a reference, so the editor opens
    // its own file.
    EXPECT_EQ(loaded->body.at("source").at("path"), "/src/APP.LATE.zem");
    // The breakpoint went out before the session thread that prepared the unit was let go.
    ASSERT_TRUE(fake.WaitForCommand(kThreadReference, JThreadReference::Cmd_Resume));
    const std::vector<RecordedCommand> commands = fake.Commands();
    // The size stands for not found. If no breakpoint was set, set stays at the size and the
    // comparison below fails.
    size_t set = commands.size(), resume = commands.size();
    for (size_t i = 0; i < commands.size(); ++i) {
        // The kind is checked as well, because the class prepare request is a Set too and came
        // earlier.
        if (commands[i].commandSet == kEventRequest && commands[i].command == JEventRequest::Cmd_Set &&
            commands[i].data[0] == JEventKind::BREAKPOINT)
            set = std::min(set, i);
        if (commands[i].commandSet == kThreadReference && commands[i].command == JThreadReference::Cmd_Resume)
            resume = std::min(resume, i);
    }
    EXPECT_LT(set, resume);
    // The thread resumed has to be the one the event suspended.
    EXPECT_EQ(ByteReader(commands[resume].data).ObjectID(), kThread);
}

// The editor's step: a stop is told before the step that made it is cleared, and the stop's locals are read
// one exchange of the pseudo-object and one of its string a value, the attributes its type name shows with
// "_value", its class never asked.
TEST_F(SessionOnTheWire, AStepIsToldBeforeItsRequestGoesAndEachLocalIsReadInOneExchange) {
    constexpr uint64_t kFrame = 0x4400;
    PseudoObjects objects(fake);
    // A NUMBER of precision 10 and scale 2 has to show as NUMBER(10, 2), and the VARCHAR2 below,
    // of length 30, as VARCHAR2(30).
    const uint64_t total = objects.Add(JTypeEnum::NUMBER, "12.5");
    objects.Reply(total, "_precision", IntReply(10));
    objects.Reply(total, "_scale", IntReply(2));
    const uint64_t label = objects.Add(JTypeEnum::VARCHAR2, "order 42");
    objects.Reply(label, "_maxLength", IntReply(30));
    // TOTAL is in slot 0 and LABEL in slot 1, both in scope from index 0 over a length of 10, so
    // both are visible at index 4, where the step ends.
    zjdwp::test::AnswerByMethod(
        fake, JMethod::Cmd_VariableTable,
        {{kRoutine, zjdwp::test::Always(zjdwp::test::VariableTableReply(
                        0, {{0, "TOTAL", 10, 0}, {0, "LABEL", 10, 1, "L$Ruvano/Builtin/VARCHAR2;"}}))}});
    fake.On(kThreadReference, JThreadReference::Cmd_Frames, [](const RecordedCommand&) {
        return Answer::Ok(
            ByteBuilder().I32(1).FrameID(kFrame).Location(JTypeTag::CLASS, kCalcType, kRoutine, 4));
    });
    // The values come in the order of the slots; the reply does not look at which slots were asked
    // for.
    fake.On(kStackFrame, JStackFrame::Cmd_GetValues, [total, label](const RecordedCommand&) {
        return Answer::Ok(
            ByteBuilder().I32(2).U8(JTag::OBJECT).ObjectID(total).U8(JTag::OBJECT).ObjectID(label));
    });
    // Each request is numbered by the fake in the order of the Sets.
    const auto nextRequest = [this] {
        // Numbering starts at 1, so the count of Sets sent so far is also the number of the latest
        // one. It has to be taken before another Set goes out.
        int32_t sets = 0;
        for (const RecordedCommand& command : fake.Commands())
            sets += command.commandSet == kEventRequest && command.command == JEventRequest::Cmd_Set;
        return sets;
    };
    // Breakpoint and step events have the same layout of request, thread and location, so one
    // builder serves both.
    const auto stopAt = [this](uint8_t kind, int32_t request, int64_t index) {
        ByteBuilder set;
        set.U8(JSuspendPolicy::EVENT_THREAD).I32(1).U8(kind).I32(request).ObjectID(kThread);
        set.Location(JTypeTag::CLASS, kCalcType, kRoutine, index);
        return fake.SendEvent(set);
    };
    ASSERT_TRUE(
        Ask("setBreakpoints", {{"source", {{"sourceReference", 1}}}, {"breakpoints", {{{"line", 3}}}}})
            .success);
    ASSERT_TRUE(stopAt(JEventKind::BREAKPOINT, nextRequest(), 0));
    const std::optional<Event> hit = messenger.Await("stopped");
    ASSERT_TRUE(hit);
    // Later requests name the thread by the number the event gave, not by the ID on the wire.
    const int64_t thread = hit->body.at("threadId");

    std::atomic<size_t> clearsAtStop{0};
    // Installed after the breakpoint's stop was received, so it samples the step's stop: how many
    // Clears the fake had seen at the moment the event was sent.
    messenger.onEvent = [&](const Event& event) {
        if (event.event == "stopped") clearsAtStop = fake.CountOf(kEventRequest, JEventRequest::Cmd_Clear);
    };
    ASSERT_TRUE(Ask("next", {{"threadId", thread}}).success) << messenger.Last().message;
    // The Set of the step is the latest one, so its number is the count at this point.
    const int32_t step = nextRequest();
    ASSERT_TRUE(stopAt(JEventKind::SINGLE_STEP, step, 4));
    // The breakpoint's stop is still kept as the first, so the step's is the second.
    const std::optional<Event> stepped = messenger.AwaitNth("stopped", 2);
    ASSERT_TRUE(stepped);
    EXPECT_EQ(stepped->body.at("reason"), "step");
    EXPECT_EQ(clearsAtStop, 0u) << "the step was cleared before its stop was told";
    // The Clear follows the stop and may not have arrived yet, so it is waited for before the
    // commands are copied.
    ASSERT_TRUE(fake.WaitForCommand(kEventRequest, JEventRequest::Cmd_Clear));
    const std::vector<RecordedCommand> all = fake.Commands();
    const auto clear = std::find_if(all.begin(), all.end(), [](const RecordedCommand& command) {
        return command.commandSet == kEventRequest && command.command == JEventRequest::Cmd_Clear;
    });
    // The request cleared has to be the step's; clearing the breakpoint's number would lose a
    // breakpoint the editor still shows.
    EXPECT_EQ(clear->data, ByteBuilder().U8(JEventKind::SINGLE_STEP).I32(step).Bytes());

    const Response frames = Ask("stackTrace", {{"threadId", thread}});
    ASSERT_TRUE(frames.success) << frames.message;
    const Response scopes = Ask("scopes", {{"frameId", frames.body.at("stackFrames")[0].at("id")}});
    ASSERT_TRUE(scopes.success) << scopes.message;
    // Marks where the variables request begins, so that exchanges made for the stop, the frames or
    // the scopes are not counted.
    const size_t before = fake.Commands().size();
    const Response locals =
        Ask("variables", {{"variablesReference", scopes.body.at("scopes")[0].at("variablesReference")}});
    ASSERT_TRUE(locals.success) << locals.message;
    ASSERT_EQ(locals.body.at("variables").size(), 2u);
    EXPECT_EQ(locals.body.at("variables")[0].at("value"), "12.5");
    EXPECT_EQ(locals.body.at("variables")[0].at("type"), "NUMBER(10, 2)");
    EXPECT_EQ(locals.body.at("variables")[1].at("value"), "\"order 42\"");
    EXPECT_EQ(locals.body.at("variables")[1].at("type"), "VARCHAR2(30)");
    std::vector<std::vector<uint8_t>> asked;  // each pseudo-object's GetValues: the object and its fields
    size_t strings = 0, classes = 0;
    const std::vector<RecordedCommand> sent = fake.Commands();
    for (size_t i = before; i < sent.size(); ++i) {
        if (sent[i].commandSet == kObjectReference && sent[i].command == JObjectReference::Cmd_GetValues)
            asked.push_back(sent[i].data);
        strings += sent[i].commandSet == kStringReference;
        classes +=
            sent[i].commandSet == kObjectReference && sent[i].command == JObjectReference::Cmd_ReferenceType;
    }
    // The expected data of a GetValues: the object, the number of fields, then the field IDs in
    // the order asked.
    const auto fields = [](uint64_t object, std::initializer_list<uint64_t> ids) {
        ByteBuilder bytes;
        bytes.ObjectID(object).I32(static_cast<int32_t>(ids.size()));
        for (uint64_t id : ids) bytes.FieldID(id);
        return bytes.Bytes();
    };
    const auto number = [](const char* name) { return PseudoObjects::FieldID(JTypeEnum::NUMBER, name); };
    const auto text = [](const char* name) { return PseudoObjects::FieldID(JTypeEnum::VARCHAR2, name); };
    // Exactly one GetValues for each object, asking for the value first and its attributes after
    // it: three fields for the number, two for the text.
    EXPECT_EQ(asked, (std::vector<std::vector<uint8_t>>{
                         fields(total, {number("_value"), number("_precision"), number("_scale")}),
                         fields(label, {text("_value"), text("_maxLength")})}));
    // One string is read for each value, the texts "12.5" and "order 42".
    EXPECT_EQ(strings, 2u);
    EXPECT_EQ(classes, 0u);
}

// A debuggee that answers a Zemlo value's attribute with another tag: the value is taken as its kind
// with no attributes, and the expression over it is evaluated.
TEST_F(SessionOnTheWire, AnAttributeThatIsNoNumberLeavesTheValueItsKindAlone) {
    constexpr uint64_t kFrame = 0x4400;
    PseudoObjects objects(fake);
    const uint64_t total = objects.Add(JTypeEnum::NUMBER, "12.5");
    // The precision comes back as a one-byte BOOLEAN where the test above gives an int, so the
    // reply has to be read by the tag it carries.
    objects.Reply(total, "_precision", zjdwp::test::Tagged(JTag::BOOLEAN, ByteBuilder().U8(1)));
    zjdwp::test::AnswerByMethod(
        fake, JMethod::Cmd_VariableTable,
        {{kRoutine, zjdwp::test::Always(zjdwp::test::VariableTableReply(0, {{0, "TOTAL", 10, 0}}))}});
    fake.On(kThreadReference, JThreadReference::Cmd_Frames, [](const RecordedCommand&) {
        return Answer::Ok(
            ByteBuilder().I32(1).FrameID(kFrame).Location(JTypeTag::CLASS, kCalcType, kRoutine, 0));
    });
    fake.On(kStackFrame, JStackFrame::Cmd_GetValues, [total](const RecordedCommand&) {
        return Answer::Ok(ByteBuilder().I32(1).U8(JTag::OBJECT).ObjectID(total));
    });
    ASSERT_TRUE(
        Ask("setBreakpoints", {{"source", {{"sourceReference", 1}}}, {"breakpoints", {{{"line", 3}}}}})
            .success);
    // Each request is numbered by the fake in the order of the Sets.
    int32_t request = 0;
    // The breakpoint's Set was the last, so the number of Sets is its request number.
    for (const RecordedCommand& command : fake.Commands())
        request += command.commandSet == kEventRequest && command.command == JEventRequest::Cmd_Set;
    ByteBuilder set;
    set.U8(JSuspendPolicy::EVENT_THREAD).I32(1).U8(JEventKind::BREAKPOINT).I32(request);
    set.ObjectID(kThread).Location(JTypeTag::CLASS, kCalcType, kRoutine, 0);
    ASSERT_TRUE(fake.SendEvent(set));
    const std::optional<Event> hit = messenger.Await("stopped");
    ASSERT_TRUE(hit);
    const Response frames = Ask("stackTrace", {{"threadId", hit->body.at("threadId")}});
    ASSERT_TRUE(frames.success) << frames.message;
    // The expression says total while the variable table says TOTAL, so the name has to be found
    // regardless of case. With 12.5 read from the string, the sum is 13.5 although the precision
    // was unusable.
    const Response sum = Ask("evaluate", {{"expression", "total + 1"},
                                          {"frameId", frames.body.at("stackFrames")[0].at("id")},
                                          {"context", "watch"}});
    ASSERT_TRUE(sum.success) << sum.message;
    EXPECT_EQ(sum.body.at("result"), "13.5");
}

TEST_F(SessionOnTheWire, ExceptionFiltersAskForExceptionsRaisedInTheUnits) {
    // The results stand in the order of the filters. "everything" is not a filter the adapter
    // knows: it comes back unverified without spoiling the other, and adds no request.
    const Response answer = Ask("setExceptionBreakpoints", {{"filters", {"uncaught", "everything"}}});
    EXPECT_EQ(answer.body.at("breakpoints")[0].at("verified"), true);
    EXPECT_EQ(answer.body.at("breakpoints")[1].at("verified"), false);
    const std::vector<RecordedCommand> sets = SetsOf(JEventKind::EXCEPTION);
    ASSERT_EQ(sets.size(), 1u);
    // ExceptionOnly for every type (ID 0), uncaught only; then the units' class pattern.
    EXPECT_EQ(sets[0].data, Concat({{JEventKind::EXCEPTION, JSuspendPolicy::EVENT_THREAD, 0, 0, 0, 2,
                                     JModifierKind::ExceptionOnly},
                                    ByteBuilder().RefTypeID(0).Bytes(),
                                    {0, 1},
                                    Pattern(JModifierKind::ClassMatch, "$Ruvano.*")}));
    // An empty list takes the filters back: the one request is cleared and no new one is set.
    Ask("setExceptionBreakpoints", {{"filters", Json::array()}});
    EXPECT_EQ(fake.CountOf(kEventRequest, JEventRequest::Cmd_Clear), 1u);
    EXPECT_EQ(SetsOf(JEventKind::EXCEPTION).size(), 1u);
}

TEST_F(SessionOnTheWire, DisconnectDetachesOrEndsTheDebuggeeAsAsked) {
    // With terminateDebuggee the debuggee is ended by Exit, and Dispose, which would let it run
    // on, must not be sent.
    EXPECT_TRUE(Ask("disconnect", {{"terminateDebuggee", true}}).success);
    EXPECT_EQ(fake.CountOf(kVirtualMachine, JVirtualMachine::Cmd_Exit), 1u);
    EXPECT_EQ(fake.CountOf(kVirtualMachine, JVirtualMachine::Cmd_Dispose), 0u);
    EXPECT_TRUE(messenger.Await("terminated"));
    // A request after the end is still answered, with no threads in its list.
    EXPECT_FALSE(Ask("threads").body.at("threads").size());
}

TEST_F(SessionOnTheWire, ASessionThatEndsWithoutDisconnectLeavesAnAttachedDebuggeeRunning) {
    // Destroying the session is the only end it gets here. The counts are read right afterwards,
    // so the destructor has to finish the Dispose before it returns.
    session.reset();
    EXPECT_EQ(fake.CountOf(kVirtualMachine, JVirtualMachine::Cmd_Dispose), 1u);
    EXPECT_EQ(fake.CountOf(kVirtualMachine, JVirtualMachine::Cmd_Exit), 0u);
}

}  // namespace
}  // namespace zdap
