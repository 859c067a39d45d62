// A debuggee that dies, stalls or lies: closing inside a packet, stalling while the host disposes, replies
// nobody asked for. Each case ends with every command answered or failed and one disconnection event.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/transport.h"
#include "tests/support/connected_vm.h"
#include "tests/support/event_sets.h"
#include "tests/support/fake_debuggee.h"
#include "tests/support/watchdog.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr std::chrono::seconds kFaultBound{30};
constexpr int32_t kEventId = 0x7ffffff0;

// One command on a thread of its own, answered with its result and reply data. VirtualMachine.ClassPaths
// stands for any command with a reply: the fake answers what the test says.
struct Outcome {
    int32_t result = -1;
    Bytes data;
};

std::future<Outcome> Issue(JVirtualMachine* vm) {
    return std::async(std::launch::async, [vm] {
        JDWPCommand command(vm, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths);
        std::unique_ptr<JDWPMessage> reply;
        Outcome outcome;
        outcome.result = command.ExecuteWithReply(&reply);
        if (reply) outcome.data.assign(reply->data.begin(), reply->data.end());
        return outcome;
    });
}

Outcome WaitForOutcome(std::future<Outcome>& pending) {
    if (pending.wait_for(kFaultBound) != std::future_status::ready) {
        ADD_FAILURE() << "the command never ended";
        return Outcome{};
    }
    return pending.get();
}

// The id of the command the fake received last.
int32_t LastId(const FakeDebuggee& fake) {
    return fake.Commands().back().id;
}

Bytes ThreadStart(int32_t requestID) {
    return ByteBuilder()
        .U8(JSuspendPolicy::NONE)
        .I32(1)
        .U8(JEventKind::THREAD_START)
        .I32(requestID)
        .ObjectID(0x42)
        .Bytes();
}

Bytes Prefix(const Bytes& bytes, size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// The sets still to come: taken until the disconnection, which must be the last.
std::vector<SeenSet> SetsUntilDisconnection(JVirtualMachine* vm) {
    std::vector<SeenSet> sets;
    Watchdog watchdog(vm, kFaultBound);
    for (SeenSet seen; RemoveNextSet(vm, &seen); seen = SeenSet()) {
        sets.push_back(seen);
        if (seen.IsDisconnection()) break;
    }
    EXPECT_FALSE(watchdog.Dismiss()) << "no disconnection within the bound";
    EXPECT_FALSE(AnySetQueued(vm));
    return sets;
}

TEST(PeerCloses, AtEveryByteOfAReply) {
    const Bytes body = ByteBuilder().I32(1).String("/opt/zemlo/units").Bytes();
    const size_t whole = kPacketHeaderSize + body.size();
    for (size_t cut = 0; cut <= whole; ++cut) {
        SCOPED_TRACE("closed after " + std::to_string(cut) + " bytes");
        ConnectedVM connected;
        connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths,
                          [](const RecordedCommand&) { return Answer::None(); });
        auto pending = Issue(connected.vm);
        ASSERT_TRUE(connected.fake.WaitForCommand(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths));
        connected.fake.SendRaw(Prefix(EncodeReply(LastId(connected.fake), 0, body), cut));
        connected.fake.Close();
        const Outcome outcome = WaitForOutcome(pending);
        if (cut == whole) {
            EXPECT_EQ(outcome.result, JResult::SUCCESS);  // filed before the loss, so still handed out
            EXPECT_EQ(outcome.data, body);
        } else {
            EXPECT_EQ(outcome.result, JDWPError::VM_DEAD);
        }
        const std::vector<SeenSet> sets = SetsUntilDisconnection(connected.vm);
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(connected.Link().replies.Size(), 0u);
    }
}

TEST(PeerCloses, AtEveryByteOfAnEventPacket) {
    const Bytes packet = EncodeCommand(kEventId, JEventSet::CmdSet, JEventSet::Cmd_Composite, ThreadStart(5));
    for (size_t cut = 0; cut <= packet.size(); ++cut) {
        SCOPED_TRACE("closed after " + std::to_string(cut) + " bytes");
        ConnectedVM connected;
        connected.fake.SendRaw(Prefix(packet, cut));
        connected.fake.Close();
        const std::vector<SeenSet> sets = SetsUntilDisconnection(connected.vm);
        if (cut == packet.size()) {
            ASSERT_EQ(sets.size(), 2u);
            EXPECT_EQ(sets[0].events,
                      (std::vector<std::pair<uint8_t, int32_t>>{{JEventKind::THREAD_START, 5}}));
        } else {
            ASSERT_EQ(sets.size(), 1u);  // the cut packet is no event
        }
    }
}

// A debuggee that stops in the middle of a packet and stays connected: Dispose must not wait for it.
TEST(PeerStalls, MidPacketWhileTheHostDisposes) {
    const Bytes body = ByteBuilder().I32(1).String("/opt/zemlo/units").Bytes();
    const Bytes event = EncodeCommand(kEventId, JEventSet::CmdSet, JEventSet::Cmd_Composite, ThreadStart(5));
    struct Case {
        const char* name;
        bool reply;  // else an event packet
        size_t cut;
    } cases[] = {
        {"inside a reply's length", true, 2},   {"inside a reply's header", true, 9},
        {"after a reply's header", true, 11},   {"inside a reply's data", true, 20},
        {"inside an event's header", false, 6}, {"inside an event's data", false, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedVM connected;
        connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths,
                          [](const RecordedCommand&) { return Answer::None(); });
        auto pending = Issue(connected.vm);
        ASSERT_TRUE(connected.fake.WaitForCommand(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths));
        connected.fake.SendRaw(Prefix(c.reply ? EncodeReply(LastId(connected.fake), 0, body) : event, c.cut));
        auto disposing = std::async(std::launch::async, [&] { connected.Dispose(); });
        ASSERT_EQ(disposing.wait_for(kFaultBound), std::future_status::ready);
        EXPECT_EQ(WaitForOutcome(pending).result, JDWPError::VM_DEAD);
        EXPECT_TRUE(connected.fake.WaitForClosedByPeer());
    }
}

// Sends an event and waits for its set: every packet the debuggee sent before it has been dealt with.
void Sync(ConnectedVM& connected, int32_t requestID) {
    connected.fake.SendEvent(ByteBuilder().Raw(ThreadStart(requestID)));
    Watchdog watchdog(connected.vm, kFaultBound);
    SeenSet seen;
    ASSERT_TRUE(RemoveNextSet(connected.vm, &seen));
    EXPECT_EQ(seen.events, (std::vector<std::pair<uint8_t, int32_t>>{{JEventKind::THREAD_START, requestID}}));
}

// A reply for a command not yet sent must not answer that command once it is sent, nor stay behind.
TEST(PeerLies, ReplyForAnIdNotSentYet) {
    ConnectedVM connected;
    const Bytes real = ByteBuilder().String("real").Bytes();
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths,
                      [&](const RecordedCommand&) { return Answer::Ok(real); });
    const int32_t next =
        JDWPCommand(connected.vm, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths).Id() + 1;
    connected.fake.SendReply(next, 0, ByteBuilder().String("forged").Bytes());
    Sync(connected, 1);
    auto pending = Issue(connected.vm);
    const Outcome outcome = WaitForOutcome(pending);
    EXPECT_EQ(outcome.result, JResult::SUCCESS);
    EXPECT_EQ(outcome.data, real);
    Sync(connected, 2);
    EXPECT_EQ(connected.Link().replies.Size(), 0u);
}

// A second reply for a command answered already is dropped; the commands after it are answered as before.
TEST(PeerLies, DuplicateReply) {
    ConnectedVM connected;
    const Bytes real = ByteBuilder().String("real").Bytes();
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths,
                      [&](const RecordedCommand&) { return Answer::Ok(real); });
    auto pending = Issue(connected.vm);
    EXPECT_EQ(WaitForOutcome(pending).data, real);
    connected.fake.SendReply(LastId(connected.fake), 0, ByteBuilder().String("again").Bytes());
    Sync(connected, 1);
    auto next = Issue(connected.vm);
    EXPECT_EQ(WaitForOutcome(next).data, real);
    EXPECT_EQ(connected.Link().replies.Size(), 0u);
}

}  // namespace
}  // namespace zjdwp::test
