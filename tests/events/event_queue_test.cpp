// Event sets on their way from the debuggee's packets to the host: the queue, resuming through a set, and the
// end of the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/event_waits.h"
#include "tests/support/kept_id.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

// Lays out one event packet's body: the suspend policy, an event count of 1, then that event's
// kind, request ID and thread. The thread ID holds a different value in each byte, so a shortened
// or reordered ID shows in a comparison.
ByteBuilder ThreadStart(int32_t requestID, uint8_t policy = JSuspendPolicy::EVENT_THREAD) {
    ByteBuilder body;
    body.U8(policy).I32(1).U8(JEventKind::THREAD_START).I32(requestID).ObjectID(0x0102030405060708);
    return body;
}

// Answers -1 for a set without events, so that a comparison with a positive ID fails instead of
// reading past an empty vector.
int32_t FirstRequestID(JEventSet& set) {
    const std::vector<JEvent*> events = EventsOf(set);
    return events.empty() ? -1 : events[0]->RequestID();
}

// Gives each test a connection and a queue of its own. A failed ASSERT in SetUp keeps the test
// body from running, so the tests use connected.vm without checking it.
class EventQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(connected.vm, nullptr); }

    // Must stay in front of fake, whose initializer binds to a member of it.
    ConnectedVM connected;
    FakeDebuggee& fake = connected.fake;
    JEventQueue* queue() const { return connected.vm->m_eventQueue; }
};

TEST_F(EventQueueTest, SetsComeOutOldestFirstAndOnlyWhenTaken) {
    // A junk non-null pointer that is compared but not followed. The null check below then proves
    // that RemoveNoWait wrote to it even though it found nothing.
    JEventSet* none = reinterpret_cast<JEventSet*>(this);
    EXPECT_EQ(queue()->RemoveNoWait(&none), JDWPError::NOT_FOUND);
    EXPECT_EQ(none, nullptr);

    // All three are sent before the first is taken, so the order seen below is the one the queue
    // kept.
    for (int32_t id : {1, 2, 3}) fake.SendEvent(ThreadStart(id));
    for (int32_t id : {1, 2, 3}) {
        ASSERT_EQ(queue()->WaitForVMEvent(), JResult::SUCCESS);
        // Waiting takes nothing: a second wait answers at once.
        ASSERT_EQ(queue()->WaitForVMEvent(), JResult::SUCCESS);
        // RemoveNoWait does not wait for a packet still on its way, so the wait has to come first.
        JEventSet* taken = nullptr;
        ASSERT_EQ(queue()->RemoveNoWait(&taken), JResult::SUCCESS);
        EventSetPtr set(taken);
        EXPECT_EQ(FirstRequestID(*set), id);
    }
    // Three sets went in and three came out, so the doubled waits neither took a set nor added
    // one.
    EXPECT_EQ(queue()->RemoveNoWait(&none), JDWPError::NOT_FOUND);
}

// A good packet follows each broken one as a marker. Sets come out in order, so taking 101 first
// shows that the broken packet sent before it left nothing in the queue.
TEST_F(EventQueueTest, APacketThatCannotBeDecodedQueuesNothingAndStopsNothing) {
    ByteBuilder breakpoint;
    breakpoint.U8(JSuspendPolicy::ALL)
        .I32(1)
        .U8(JEventKind::BREAKPOINT)
        .I32(5)
        .ObjectID(1)
        .Location(JTypeTag::CLASS, 2, 3, 4);
    // Without its last byte the location's eight-byte code index is one byte short, and all that
    // stands before it is whole.
    std::vector<uint8_t> cut = breakpoint.Bytes();
    cut.pop_back();
    ByteBuilder secondUndecodable;
    // The count says two events, and the first of them is whole. The packet must be dropped as a
    // unit: were the first event queued alone, its request ID 6 would turn up in the checks below.
    secondUndecodable.U8(JSuspendPolicy::ALL).I32(2).U8(JEventKind::THREAD_START).I32(6).ObjectID(1);
    secondUndecodable.U8(JEventKind::FRMAE_POP).I32(7).ObjectID(1).Location(JTypeTag::CLASS, 2, 3, 4);
    // The packets fail at different depths: no policy at all, a four-byte count with three bytes,
    // a cut location, and a second event after a good one.
    const std::vector<std::vector<uint8_t>> broken = {
        {}, {JSuspendPolicy::ALL, 0, 0, 0}, cut, secondUndecodable.Bytes()};
    // Raised before use, so the four good packets carry 101 to 104.
    int32_t id = 100;
    for (const std::vector<uint8_t>& bytes : broken) {
        fake.SendEvent(ByteBuilder().Raw(bytes));
        fake.SendEvent(ThreadStart(++id));
    }
    // Only the good packets arrive, in their order, and the connection lives on.
    for (int32_t expected = 101; expected <= id; ++expected) {
        EventSetPtr set = WaitForSet(connected.vm);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(EventsOf(*set).size(), 1u);
        EXPECT_EQ(FirstRequestID(*set), expected);
    }
    EXPECT_TRUE(connected.Link().connected);
}

// Giving the connection up outranks what is queued: both calls report VM_DEAD although a set is
// there to be taken.
TEST_F(EventQueueTest, AGivenUpQueueAnswersVmDeadWithSetsStillInIt) {
    fake.SendEvent(ThreadStart(1));
    // Makes sure the set has arrived before Invalidate. Without this wait the queue might still be
    // empty, and the test would show nothing about sets left behind.
    ASSERT_EQ(queue()->WaitForVMEvent(), JResult::SUCCESS);
    EXPECT_EQ(connected.vm->Invalidate(), JResult::SUCCESS);
    EXPECT_EQ(queue()->WaitForVMEvent(), JDWPError::VM_DEAD);
    // Junk again, to see the out value cleared on the VM_DEAD path too.
    JEventSet* set = reinterpret_cast<JEventSet*>(this);
    EXPECT_EQ(queue()->RemoveNoWait(&set), JDWPError::VM_DEAD);
    EXPECT_EQ(set, nullptr);
    // The set still queued goes with the virtual machine (the leak checker watches).
}

// Resuming through a set undoes what its suspend policy did: with two sessions stopped, resuming the set
// of one (EVENT_THREAD) must not release the other.
TEST_F(EventQueueTest, ResumingThroughASetResumesByItsPolicy) {
    // Both resume commands are answered, so that whichever one a set sends succeeds and is
    // recorded.
    fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
            [](const RecordedCommand&) { return Answer::Ok(); });
    fake.On(JThreadReference::CmdSet, JThreadReference::Cmd_Resume,
            [](const RecordedCommand&) { return Answer::Ok(); });
    for (uint8_t policy : {JSuspendPolicy::NONE, JSuspendPolicy::EVENT_THREAD, JSuspendPolicy::ALL}) {
        fake.SendEvent(ThreadStart(1, policy));
        EventSetPtr set = WaitForSet(connected.vm);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->SuspendPolicy(), policy);
        EXPECT_EQ(set->Resume(), JResult::SUCCESS);
    }
    // Picks the resumes out of all recorded commands and keeps their order, which follows the
    // order of the policies in the loop.
    std::vector<RecordedCommand> resumes;
    for (const RecordedCommand& command : fake.Commands())
        if ((command.commandSet == JVirtualMachine::CmdSet && command.command == JVirtualMachine::Cmd_Resume) ||
            (command.commandSet == JThreadReference::CmdSet && command.command == JThreadReference::Cmd_Resume))
            resumes.push_back(command);
    // Nothing for NONE, the event's thread for EVENT_THREAD, the whole debuggee for ALL.
    ASSERT_EQ(resumes.size(), 2u);
    EXPECT_EQ(resumes[0].commandSet, JThreadReference::CmdSet);
    // The thread comes from the event itself, the ID that ThreadStart wrote, and is the command's
    // whole body.
    EXPECT_EQ(resumes[0].data, ByteBuilder().ObjectID(0x0102030405060708).Bytes());
    EXPECT_EQ(resumes[1].commandSet, JVirtualMachine::CmdSet);
    // Eleven is the bare packet header: length 4, ID 4, flags 1, command set 1 and command 1.
    EXPECT_EQ(resumes[1].length, 11);
    EXPECT_TRUE(resumes[1].data.empty());

    // The debuggee's refusal comes back unchanged.
    fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
            [](const RecordedCommand&) { return Answer::Error(JDWPError::VM_DEAD); });
    fake.SendEvent(ThreadStart(2, JSuspendPolicy::ALL));
    EventSetPtr set = WaitForSet(connected.vm);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Resume(), JDWPError::VM_DEAD);
}

// The host sees two sets here: the debuggee's own death event, then a disconnect event when the
// socket closes.
TEST_F(EventQueueTest, TheDebuggeesDeathEndsTheConnectionBeforeTheSetIsQueued) {
    fake.SendEvent(ByteBuilder().U8(JSuspendPolicy::NONE).I32(1).U8(JEventKind::VM_DEATH).I32(0));
    EventSetPtr set = WaitForSet(connected.vm);
    ASSERT_NE(set, nullptr);
    const std::vector<JEvent*> events = EventsOf(*set);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(dynamic_cast<JVMDeathEvent*>(events[0]), nullptr);
    // Checked without waiting. Whoever takes the death set must find the connection already ended,
    // so the order inside the library matters: end first, queue second.
    EXPECT_FALSE(connected.Link().connected);
    // Commands now fail at once: nothing more reaches the debuggee.
    const size_t sent = fake.Commands().size();
    EXPECT_EQ(connected.vm->Resume(), JDWPError::INTERNAL);
    EXPECT_EQ(fake.Commands().size(), sent);

    // The socket closing afterwards still tells the host.
    fake.Close();
    // Unlike Invalidate, a death event leaves the queue working, so this second wait still gets a
    // set.
    EventSetPtr lost = WaitForSet(connected.vm);
    ASSERT_NE(lost, nullptr);
    ASSERT_EQ(EventsOf(*lost).size(), 1u);
    EXPECT_NE(dynamic_cast<JVMDisconnectEvent*>(EventsOf(*lost)[0]), nullptr);
}

// No packet announces a lost connection, so the library makes this set itself. Its policy is NONE,
// as no thread was suspended for it.
TEST_F(EventQueueTest, ALostConnectionIsOneDisconnectSetWithTheConnectionAlreadyLost) {
    fake.Close();
    EventSetPtr set = WaitForSet(connected.vm);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(connected.Link().connected);
    EXPECT_EQ(set->SuspendPolicy(), JSuspendPolicy::NONE);
    const std::vector<JEvent*> events = EventsOf(*set);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(dynamic_cast<JVMDisconnectEvent*>(events[0]), nullptr);
    EXPECT_EQ(events[0]->RequestID(), 0);
    // An event that belongs to no request answers SUCCESS with a null request, so callers must
    // check the pointer as well as the result.
    JEventRequest* request = reinterpret_cast<JEventRequest*>(this);
    EXPECT_EQ(events[0]->Request(&request), JResult::SUCCESS);
    EXPECT_EQ(request, nullptr);
}

// Uses no fixture because the second argument, false, leaves InitVM to the test, and the packet
// has to go out before that call.
TEST(EventsBeforeInitVM, VmStartKeepsTheWholeThreadIDOfTheAnnouncedWidth) {
    ConnectedVM connected({}, false);
    ASSERT_NE(connected.vm, nullptr);
    // Sent before the ID sizes are known, as a JVM started with suspend=y sends it.
    connected.fake.SendEvent(ByteBuilder()
                                 .U8(JSuspendPolicy::ALL)
                                 .I32(1)
                                 .U8(JEventKind::VM_START)
                                 .I32(0)
                                 .ObjectID(0x0102030405060708));
    ASSERT_EQ(connected.vm->InitVM(), JResult::SUCCESS);
    EventSetPtr set = WaitForSet(connected.vm);
    ASSERT_NE(set, nullptr);
    const std::vector<JEvent*> events = EventsOf(*set);
    ASSERT_EQ(events.size(), 1u);
    auto* start = dynamic_cast<JVMStartEvent*>(events[0]);
    ASSERT_NE(start, nullptr);
    JThreadReference* thread = nullptr;
    ASSERT_EQ(start->Thread(&thread), JResult::SUCCESS);
    // IDs are held in wire order with the highest byte first, so 0x0102030405060708 reads 1 to 8.
    // A width assumed too early would lose some of these bytes.
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(SameId(expected, thread->ThreadID()));
    thread->Dispose();
}

}  // namespace
}  // namespace zjdwp::test
