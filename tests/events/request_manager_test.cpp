/*
 * Creates, enables and deletes event requests through a connection's manager and checks what
 * reaches a fake debuggee that records its commands. The fake numbers successful enables upward
 * from 100, so the order of the Enable calls tells which ID a request has. Tests look that ID up
 * in two places: the recorded Clear commands and the virtual machine's map from ID to request. A
 * request belongs to the manager from its creation until it is deleted or the virtual machine is
 * disposed of, so a pointer to a deleted request may be compared or passed back but not followed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "tests/support/connected_vm.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/locations.h"
#include "zjdwp/threads.h"

namespace zjdwp::test {
namespace {
// Expected IDs are written as offsets from this one: the first enabled request has +0 and the
// second +1. Creating a request without enabling it uses up no ID.
constexpr int32_t kFirstRequestID = 100;

// The using-declaration makes the inherited lookup public. Tests can then ask whether an ID is
// registered without sending an event for it.
class MapProbe : public JMirror {
  public:
    explicit MapProbe(JVirtualMachine* vm) : JMirror(vm) {}
    using JMirror::FindFromEvtReqMap;
};

// The request ID of each EventRequest.Clear the fake received, in order; -1 for one of another shape.
std::vector<int32_t> ClearedIDs(const FakeDebuggee& fake) {
    std::vector<int32_t> ids;
    for (const RecordedCommand& recorded : fake.CommandsOf(JEventRequest::CmdSet, JEventRequest::Cmd_Clear)) {
        ByteReader in(recorded.data);
        // Skips the event kind, which stands in front of the ID in a Clear.
        in.U8();
        const auto id = in.I32();
        // The body must end right after the ID. A short body gives no ID and a long one is not at
        // its end, and both become -1 instead of passing for a good Clear.
        ids.push_back(id && in.AtEnd() ? *id : -1);
    }
    return ids;
}

// A non-null out value, so that a test sees it set to null.
template <class T>
T** Poisoned(T** out) {
    // Static, so that the address stays valid after the function returns.
    static int notARequest;
    *out = reinterpret_cast<T*>(&notARequest);
    return out;
}

// Counts by command set alone, so Set, Clear and ClearAllBreakpoints all add to it. A result of 0
// means that the debuggee heard nothing about requests.
size_t RequestCommands(const FakeDebuggee& fake) {
    size_t count = 0;
    for (const RecordedCommand& recorded : fake.Commands())
        count += recorded.commandSet == JEventRequest::CmdSet;
    return count;
}

// Prepares a fake that accepts requests, plus one location and one thread to make them with. The
// requests themselves are left to the manager, so TearDown disposes of just the other two.
class RequestManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(connected.vm, nullptr);
        manager = connected.vm->m_eventRequestManager;
        ASSERT_NE(manager, nullptr);
        // Shared with the handler, which lives on after SetUp has returned. fetch_add gives the
        // value before the addition, so the answers are 100, 101, 102 and so on.
        auto next = std::make_shared<std::atomic<int32_t>>(kFirstRequestID);
        fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Set,
                [next](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(next->fetch_add(1))); });
        // No request is given the ID -1, so at the start Clear succeeds for all of them.
        RefuseClearOf(-1);
        // The same bytes serve as class, method and thread ID, since these tests do not compare
        // them.
        const uint8_t id[8] = {0, 0, 0, 0, 0, 0, 0x10, 0x01};
        location = new JLocation(connected.vm, JTypeTag::CLASS, id, id, 4, false);
        thread = new JThreadReference(connected.vm, id);
    }
    void TearDown() override {
        // Null when SetUp stopped early, or when a test has disposed of the location and thread
        // itself.
        if (location) location->Dispose();
        if (thread) thread->Dispose();
    }

    // Clear answers NOT_FOUND for that request ID and succeeds for every other.
    void RefuseClearOf(int32_t refused) {
        // Replaces the handler set before, so a test can refuse one ID, look at the result and
        // then lift the refusal with -1.
        fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Clear, [refused](const RecordedCommand& recorded) {
            ByteReader in(recorded.data);
            in.U8();
            // I32 gives an optional, and an empty one equals no number. A malformed Clear is
            // therefore answered Ok here and shows up as -1 in ClearedIDs.
            return in.I32() == refused ? Answer::Error(JDWPError::NOT_FOUND) : Answer::Ok();
        });
    }
    // Makes a breakpoint at the shared location, so several calls give separate requests for the
    // same place. With enable it takes the next ID from the fake. It returns a value and so cannot
    // use ASSERT, and a failed creation returns null.
    JBreakpointRequest* Breakpoint(bool enable) {
        JBreakpointRequest* request = nullptr;
        EXPECT_EQ(manager->CreateBreakpointRequest(location, &request), JResult::SUCCESS);
        if (request && enable) {
            EXPECT_EQ(request->Enable(), JResult::SUCCESS);
        }
        return request;
    }
    // Starts from a junk pointer, so a failed lookup must write null itself. The check holds the
    // two answers together: found exactly when the pointer is not null.
    JEventRequest* Registered(int32_t id) const {
        int notARequest = 0;
        JEventRequest* request = reinterpret_cast<JEventRequest*>(&notARequest);
        const bool found = MapProbe(connected.vm).FindFromEvtReqMap(id, &request);
        EXPECT_EQ(found, request != nullptr);
        return request;
    }

    ConnectedVM connected;
    FakeDebuggee& fake = connected.fake;
    JEventRequestManager* manager = nullptr;
    JLocation* location = nullptr;
    JThreadReference* thread = nullptr;
};

// --- Creation ---

TEST_F(RequestManagerTest, CreationSendsNothingAndEveryRequestStartsDisabledSuspendingAll) {
    struct Case {
        const char* name;
        // Hides the differing out types of the Create methods behind one signature.
        std::function<int32_t(JEventRequest**)> create;
        uint8_t kind;
    };
    const Case cases[] = {
        {"breakpoint",
         [&](JEventRequest** out) {
             // A JBreakpointRequest** does not convert to a JEventRequest**, so each case creates
             // into its own type and then assigns the single pointer.
             JBreakpointRequest* r = nullptr;
             const int32_t result = manager->CreateBreakpointRequest(location, &r);
             *out = r;
             return result;
         },
         JEventKind::BREAKPOINT},
        {"step",
         [&](JEventRequest** out) {
             JStepRequest* r = nullptr;
             const int32_t result =
                 manager->CreateStepRequest(thread, JStepSize::LINE, JStepDepth::STEP_OVER, &r);
             *out = r;
             return result;
         },
         JEventKind::SINGLE_STEP},
        {"exception",
         [&](JEventRequest** out) {
             JExceptionRequest* r = nullptr;
             // A null type is accepted here, unlike the null location or thread refused in the
             // next test.
             const int32_t result = manager->CreateExceptionRequest(nullptr, true, true, &r);
             *out = r;
             return result;
         },
         JEventKind::EXCEPTION},
        {"method entry",
         [&](JEventRequest** out) {
             JMethodEntryRequest* r = nullptr;
             const int32_t result = manager->CreateMethodEntryRequest(&r);
             *out = r;
             return result;
         },
         JEventKind::METHOD_ENTRY},
        {"method exit",
         [&](JEventRequest** out) {
             JMethodExitRequest* r = nullptr;
             const int32_t result = manager->CreateMethodExitRequest(&r);
             *out = r;
             return result;
         },
         JEventKind::METHOD_EXIT},
        {"class prepare",
         [&](JEventRequest** out) {
             JClassPrepareRequest* r = nullptr;
             const int32_t result = manager->CreateClassPrepareRequest(&r);
             *out = r;
             return result;
         },
         JEventKind::CLASS_PREPARE},
        {"class unload",
         [&](JEventRequest** out) {
             JClassUnloadRequest* r = nullptr;
             const int32_t result = manager->CreateClassUnloadRequest(&r);
             *out = r;
             return result;
         },
         JEventKind::CLASS_UNLOAD},
        {"thread start",
         [&](JEventRequest** out) {
             JThreadStartRequest* r = nullptr;
             const int32_t result = manager->CreateThreadStartRequest(&r);
             *out = r;
             return result;
         },
         JEventKind::THREAD_START},
        {"thread death",
         [&](JEventRequest** out) {
             JThreadDeathRequest* r = nullptr;
             const int32_t result = manager->CreateThreadDeathRequest(&r);
             *out = r;
             return result;
         },
         JEventKind::THREAD_DEATH},
    };
    // A std::list because that is what DeleteEventRequests takes.
    std::list<JEventRequest*> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JEventRequest* request = nullptr;
        ASSERT_EQ(c.create(&request), JResult::SUCCESS);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->EventKind(), c.kind);
        EXPECT_FALSE(request->IsEnabled());
        EXPECT_EQ(request->SuspendPolicy(), JSuspendPolicy::ALL);
        // Stays at -1 until the debuggee has handed out an ID.
        EXPECT_EQ(request->RequestID(), -1);
        made.push_back(request);
    }
    // Never enabled: deleting them sends nothing either.
    EXPECT_EQ(manager->DeleteEventRequests(made), JResult::SUCCESS);
    // The caller's list is left as it was, so it still holds nine pointers, now to requests that
    // no longer exist.
    EXPECT_EQ(made.size(), std::size(cases));
    EXPECT_EQ(RequestCommands(fake), 0u);
}

// A missing argument is refused with ILLEGAL_ARGUMENT, and an out value that was given is set to
// null.
TEST_F(RequestManagerTest, CreationRefusesWhatIsMissing) {
    struct Case {
        const char* name;
        std::function<int32_t()> create;
    };
    // Declared outside the table so that they can be checked after the loop. Poisoned runs inside
    // each case, so the pointer is junk right up to the call under test.
    JBreakpointRequest* breakpoint = nullptr;
    JStepRequest* step = nullptr;
    JFieldAccessRequest* access = nullptr;
    JFieldModificationRequest* modification = nullptr;
    const Case cases[] = {
        {"no location", [&] { return manager->CreateBreakpointRequest(nullptr, Poisoned(&breakpoint)); }},
        {"no thread", [&] { return manager->CreateStepRequest(nullptr, 1, 1, Poisoned(&step)); }},
        {"no field to access", [&] { return manager->CreateFieldAccessRequest(nullptr, Poisoned(&access)); }},
        {"no field to modify",
         [&] { return manager->CreateFieldModificationRequest(nullptr, Poisoned(&modification)); }},
        {"no out argument", [&] { return manager->CreateMethodEntryRequest(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.create(), JDWPError::ILLEGAL_ARGUMENT);
    }
    EXPECT_EQ(breakpoint, nullptr);
    EXPECT_EQ(step, nullptr);
    EXPECT_EQ(access, nullptr);
    EXPECT_EQ(modification, nullptr);
}

// --- Deletion ---

TEST_F(RequestManagerTest, DeletingAnEnabledRequestSendsOneClearOfItsKindAndID) {
    // Enabled first, so it has ID 100, and the method exit request below has 101.
    JBreakpointRequest* first = Breakpoint(true);
    JMethodExitRequest* exit = nullptr;
    ASSERT_EQ(manager->CreateMethodExitRequest(&exit), JResult::SUCCESS);
    ASSERT_EQ(exit->Enable(), JResult::SUCCESS);
    ASSERT_EQ(Registered(kFirstRequestID + 1), exit);

    EXPECT_EQ(manager->DeleteEventRequest(exit), JResult::SUCCESS);
    const std::vector<RecordedCommand> commands = fake.Commands();
    ASSERT_FALSE(commands.empty());
    // Deletion sends its Clear last. The body is the kind followed by ID 101, as a Clear names
    // both.
    const RecordedCommand& clear = commands.back();
    EXPECT_EQ(clear.command, JEventRequest::Cmd_Clear);
    EXPECT_EQ(clear.data, ByteBuilder().U8(JEventKind::METHOD_EXIT).I32(kFirstRequestID + 1).Bytes());
    EXPECT_EQ(ClearedIDs(fake).size(), 1u);
    EXPECT_EQ(Registered(kFirstRequestID + 1), nullptr);
    // Removing one entry from the map must leave its neighbour in place.
    EXPECT_EQ(Registered(kFirstRequestID), first);
    EXPECT_EQ(Registered(kFirstRequestID + 7), nullptr);  // never handed out
}

// Membership decides: the manager deletes what it holds and refuses the rest with
// ILLEGAL_ARGUMENT, without sending anything.
TEST_F(RequestManagerTest, ARequestTheManagerDoesNotHoldIsLeftAlone) {
    EXPECT_EQ(manager->DeleteEventRequest(nullptr), JDWPError::ILLEGAL_ARGUMENT);

    // Another connection's request.
    ConnectedVM other;
    ASSERT_NE(other.vm, nullptr);
    // The other debuggee hands out 9, an ID this connection's fake does not give.
    other.fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Set,
                  [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(9)); });
    other.fake.On(JEventRequest::CmdSet, JEventRequest::Cmd_Clear,
                  [](const RecordedCommand&) { return Answer::Ok(); });
    JThreadStartRequest* foreign = nullptr;
    ASSERT_EQ(other.vm->m_eventRequestManager->CreateThreadStartRequest(&foreign), JResult::SUCCESS);
    ASSERT_EQ(foreign->Enable(), JResult::SUCCESS);
    EXPECT_EQ(manager->DeleteEventRequest(foreign), JDWPError::ILLEGAL_ARGUMENT);
    // The refusal must have no effect on the other connection, so the request is still enabled and
    // no Clear was sent there.
    EXPECT_TRUE(foreign->IsEnabled());
    EXPECT_EQ(other.fake.CountOf(JEventRequest::CmdSet, JEventRequest::Cmd_Clear), 0u);

    // The same request twice in one list: deleted once, then refused.
    JBreakpointRequest* breakpoint = Breakpoint(true);
    // When the second entry's turn comes, its request has just been deleted. The manager therefore
    // has to decide by the pointer value alone, before reading anything through it.
    EXPECT_EQ(manager->DeleteEventRequests({breakpoint, breakpoint}), JDWPError::ILLEGAL_ARGUMENT);
    // The error belongs to the second entry. The first one had already been cleared, under ID 100.
    EXPECT_EQ(ClearedIDs(fake), std::vector<int32_t>{kFirstRequestID});
    EXPECT_EQ(RequestCommands(fake), 2u);  // its Set and its Clear
    // Its own manager still holds it and deletes it normally.
    EXPECT_EQ(other.vm->m_eventRequestManager->DeleteEventRequest(foreign), JResult::SUCCESS);
}

// The list is worked through in order and is not undone on failure: what came before the failing
// request is gone, and what follows it is untouched.
TEST_F(RequestManagerTest, DeleteEventRequestsStopsAtTheFirstFailure) {
    JBreakpointRequest* a = Breakpoint(true);
    JBreakpointRequest* b = Breakpoint(true);
    JClassPrepareRequest* c = nullptr;
    ASSERT_EQ(manager->CreateClassPrepareRequest(&c), JResult::SUCCESS);
    ASSERT_EQ(c->Enable(), JResult::SUCCESS);
    const std::list<JEventRequest*> requests{a, b, c};

    // Refuses b. The IDs are a = 100, b = 101 and c = 102.
    RefuseClearOf(kFirstRequestID + 1);
    EXPECT_EQ(manager->DeleteEventRequests(requests), JDWPError::NOT_FOUND);
    EXPECT_EQ(requests.size(), 3u);
    // The refused Clear for 101 was sent and is recorded too. There is none for 102, so the walk
    // ended there.
    EXPECT_EQ(ClearedIDs(fake), (std::vector<int32_t>{kFirstRequestID, kFirstRequestID + 1}));
    EXPECT_EQ(Registered(kFirstRequestID), nullptr);
    EXPECT_EQ(Registered(kFirstRequestID + 1), b);
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_TRUE(c->IsEnabled());

    // The first is gone; the failing one and the rest are still the manager's.
    EXPECT_EQ(manager->DeleteEventRequest(a), JDWPError::ILLEGAL_ARGUMENT);
    RefuseClearOf(-1);
    EXPECT_EQ(manager->DeleteEventRequests({b, c}), JResult::SUCCESS);
    // ID 101 appears twice, once for the refused attempt and once for this one.
    EXPECT_EQ(ClearedIDs(fake), (std::vector<int32_t>{kFirstRequestID, kFirstRequestID + 1,
                                                      kFirstRequestID + 1, kFirstRequestID + 2}));
}

// Breakpoints are cleared one at a time by ID, disabled ones are dropped silently, and requests of
// other kinds stay.
TEST_F(RequestManagerTest, DeleteAllBreakpointsClearsEachEnabledOneAndNeverSendsClearAll) {
    // With no breakpoints at all the call succeeds and sends nothing.
    EXPECT_EQ(manager->DeleteAllBreakpoints(), JResult::SUCCESS);
    EXPECT_EQ(RequestCommands(fake), 0u);

    Breakpoint(true);
    // Not enabled, so it takes no ID: the four calls give 100, none, 101 and 102, and the thread
    // start request below gets 103.
    Breakpoint(false);
    Breakpoint(true);
    Breakpoint(true);
    JThreadStartRequest* other = nullptr;
    ASSERT_EQ(manager->CreateThreadStartRequest(&other), JResult::SUCCESS);
    ASSERT_EQ(other->Enable(), JResult::SUCCESS);

    EXPECT_EQ(manager->DeleteAllBreakpoints(), JResult::SUCCESS);
    EXPECT_EQ(ClearedIDs(fake),
              (std::vector<int32_t>{kFirstRequestID, kFirstRequestID + 1, kFirstRequestID + 2}));
    EXPECT_EQ(fake.CountOf(JEventRequest::CmdSet, JEventRequest::Cmd_ClearAllBreakpoints), 0u);
    EXPECT_EQ(Registered(kFirstRequestID + 3), other);  // not a breakpoint
    EXPECT_TRUE(other->IsEnabled());
    // The list is empty now.
    EXPECT_EQ(manager->DeleteAllBreakpoints(), JResult::SUCCESS);
    EXPECT_EQ(ClearedIDs(fake).size(), 3u);
}

// The same stop-at-failure rule as for a list, with the manager's own collection being shortened
// during the walk. It has to stay consistent when the walk breaks off in the middle.
TEST_F(RequestManagerTest, AFailedBreakpointStopsDeleteAllBreakpointsWithTheRestStillHeld) {
    JBreakpointRequest* first = Breakpoint(true);
    JBreakpointRequest* second = Breakpoint(true);
    JBreakpointRequest* third = Breakpoint(true);
    RefuseClearOf(kFirstRequestID + 1);
    EXPECT_EQ(manager->DeleteAllBreakpoints(), JDWPError::NOT_FOUND);
    EXPECT_EQ(ClearedIDs(fake), (std::vector<int32_t>{kFirstRequestID, kFirstRequestID + 1}));
    // The first breakpoint is gone, so its pointer is refused. The other two, 101 and 102, are
    // still registered.
    EXPECT_EQ(manager->DeleteEventRequest(first), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(Registered(kFirstRequestID + 1), second);
    EXPECT_EQ(Registered(kFirstRequestID + 2), third);

    // Still usable: the walk resumes with the failing one.
    RefuseClearOf(-1);
    // Starts again with 101 and goes on to 102. The Clear for 100 is not repeated.
    EXPECT_EQ(manager->DeleteAllBreakpoints(), JResult::SUCCESS);
    EXPECT_EQ(ClearedIDs(fake), (std::vector<int32_t>{kFirstRequestID, kFirstRequestID + 1,
                                                      kFirstRequestID + 1, kFirstRequestID + 2}));
    EXPECT_EQ(Registered(kFirstRequestID + 1), nullptr);
    EXPECT_EQ(Registered(kFirstRequestID + 2), nullptr);
}

// The enabled breakpoint and step and the disabled breakpoint are all deleted locally, with no
// Clear for any of them.
TEST_F(RequestManagerTest, DisposingOfTheVirtualMachineDeletesEveryRequestWithoutAWord) {
    Breakpoint(true);
    Breakpoint(false);
    JStepRequest* step = nullptr;
    ASSERT_EQ(manager->CreateStepRequest(thread, JStepSize::LINE, JStepDepth::STEP_INTO, &step),
              JResult::SUCCESS);
    ASSERT_EQ(step->Enable(), JResult::SUCCESS);
    // Both were made with the virtual machine and so go before it does. Setting them to null keeps
    // TearDown from disposing of them a second time.
    location->Dispose();
    thread->Dispose();
    location = nullptr;
    thread = nullptr;
    // Taken after the last Enable, so the comparison below covers just what Dispose sends.
    const size_t sent = fake.Commands().size();
    connected.Dispose();  // AddressSanitizer reports any request left behind
    EXPECT_EQ(fake.Commands().size(), sent);
    EXPECT_EQ(fake.CountOf(JEventRequest::CmdSet, JEventRequest::Cmd_Clear), 0u);
}

}  // namespace
}  // namespace zjdwp::test
