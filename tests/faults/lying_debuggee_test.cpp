// A debuggee that lies in ways the framing and decoding fuzzers do not reach: packets that look like replies
// or events but are neither, start-up replies cut short, event sets that cannot be decoded.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/connected_vm.h"
#include "tests/support/fake_debuggee.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

constexpr auto kBound = std::chrono::seconds(10);

// A packet of the given flags, id, bytes 9 and 10 and body: what a reply or a command looks like on the wire.
std::vector<uint8_t> Packet(uint8_t flags, int32_t id, uint8_t byte9, uint8_t byte10,
                            const ByteBuilder& body) {
    const std::vector<uint8_t> data = body.Bytes();
    return ByteBuilder()
        .I32(static_cast<int32_t>(11 + data.size()))
        .I32(id)
        .U8(flags)
        .U8(byte9)
        .U8(byte10)
        .Raw(data)
        .Bytes();
}

// The kinds of the next set on the queue, taken and released; empty when none comes.
std::vector<uint8_t> NextSetKinds(JVirtualMachine* vm) {
    std::vector<uint8_t> kinds;
    if (vm->m_eventQueue->WaitForVMEvent() != JResult::SUCCESS) return kinds;
    JEventSet* set = nullptr;
    if (vm->m_eventQueue->RemoveNoWait(&set) != JResult::SUCCESS) return kinds;
    JEventIterator* iterator = nullptr;
    set->EventIterator(&iterator);
    for (JEvent* event = nullptr; iterator->NextEvent(&event) == JResult::SUCCESS;)
        kinds.push_back(event->EventKind());
    iterator->Dispose();
    set->DisposeAllEvents();
    set->Dispose();
    return kinds;
}

// Only the reply bit makes a reply: a packet with the id of a waiting command and flags 0x01 is no answer to
// it, and the real reply that follows still is.
TEST(LyingDebuggee, OnlyTheReplyBitMakesAReply) {
    ConnectedVM connected;
    std::promise<int32_t> asked;
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads,
                      [&](const RecordedCommand& c) {
                          asked.set_value(c.id);
                          return Answer::None();
                      });
    auto listing = std::async(std::launch::async, [vm = connected.vm] {
        JThreadReferenceList* threads = nullptr;
        const int32_t result = vm->AllThreads(&threads);
        const size_t count = threads ? threads->size() : 99;
        if (threads)
            for (JThreadReference* thread : *threads) thread->Dispose();
        delete threads;
        return std::make_pair(result, count);
    });
    auto id = asked.get_future();
    ASSERT_EQ(id.wait_for(kBound), std::future_status::ready);
    const int32_t command = id.get();
    // Flags 0x01: bytes 9 and 10 are then a command set and a command, here 0/0; the body claims two threads.
    ASSERT_TRUE(
        connected.fake.SendRaw(Packet(0x01, command, 0, 0, ByteBuilder().I32(2).ObjectID(1).ObjectID(2))));
    ASSERT_TRUE(connected.fake.SendReply(command, 0, ByteBuilder().I32(0).Bytes()));
    ASSERT_EQ(listing.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(listing.get(), std::make_pair(JResult::SUCCESS, size_t{0}));
    EXPECT_EQ(connected.vm->DroppedCommands(), 1);
}

// A debuggee sends commands of its own only as event sets (Event.Composite): a command 1/1 carrying the body
// of a THREAD_START or a VM_DEATH set is dropped, not decoded, and the connection goes on.
TEST(LyingDebuggee, CommandsOtherThanEventSetsAreDropped) {
    ConnectedVM connected;
    const ByteBuilder threadStart =
        ByteBuilder().U8(JSuspendPolicy::NONE).I32(1).U8(JEventKind::THREAD_START).I32(0).ObjectID(0x55);
    const ByteBuilder vmDeath = ByteBuilder().U8(JSuspendPolicy::NONE).I32(1).U8(JEventKind::VM_DEATH).I32(0);
    ASSERT_TRUE(connected.fake.SendRaw(
        Packet(0, 1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version, threadStart)));
    ASSERT_TRUE(
        connected.fake.SendRaw(Packet(0, 2, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version, vmDeath)));
    ASSERT_TRUE(connected.fake.SendEvent(
        ByteBuilder().U8(JSuspendPolicy::NONE).I32(1).U8(JEventKind::THREAD_DEATH).I32(0).ObjectID(0x66)));
    EXPECT_EQ(NextSetKinds(connected.vm), std::vector<uint8_t>{JEventKind::THREAD_DEATH});
    EXPECT_EQ(connected.vm->DroppedCommands(), 2);
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
                      [](const RecordedCommand&) { return Answer::Ok(); });
    EXPECT_EQ(connected.vm->Resume(), JResult::SUCCESS);
}

// A start-up reply cut short is no answer: InitVM fails with INTERNAL, keeps no half-read text or claimed
// capability, and gives the connection up.
TEST(LyingDebuggee, ShortStartUpRepliesFailInitVM) {
    struct Case {
        const char* name;
        uint8_t command;
        ByteBuilder reply;
        bool versionRead;  // the exchange before it kept its texts
    };
    const Case cases[] = {
        {"a description longer than the reply", JVirtualMachine::Cmd_Version,
         ByteBuilder().I32(0x7fffffff).String("x"), false},
        {"no VM name", JVirtualMachine::Cmd_Version,
         ByteBuilder().String("agent").I32(1).I32(4).String("1.0"), false},
        {"empty capabilities", JVirtualMachine::Cmd_Capabilities, ByteBuilder(), true},
        {"six of seven capabilities", JVirtualMachine::Cmd_Capabilities,
         ByteBuilder().Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedVM connected({}, false);
        const std::vector<uint8_t> reply = c.reply.Bytes();
        connected.fake.On(JVirtualMachine::CmdSet, c.command,
                          [reply](const RecordedCommand&) { return Answer::Ok(reply); });
        EXPECT_EQ(connected.vm->InitVM(), JDWPError::INTERNAL);
        EXPECT_EQ(connected.vm->m_vmName != nullptr, c.versionRead);
        EXPECT_FALSE(connected.vm->m_canWatchFieldModification);
        EXPECT_FALSE(connected.vm->m_canGetMonitorInfo);
        EXPECT_TRUE(connected.fake.WaitForClosedByPeer());
    }
}

// A set that cannot be decoded is dropped, and what it suspended is resumed by its policy: the thread of its
// first readable event, the whole debuggee when there is none or the policy is ALL, nothing for NONE.
TEST(LyingDebuggee, ADroppedEventSetIsResumedByItsPolicy) {
    ConnectedVM connected;
    connected.fake.SetDefault([](const RecordedCommand&) { return Answer::Ok(); });
    const auto send = [&](const ByteBuilder& body) { ASSERT_TRUE(connected.fake.SendEvent(body)); };
    // EVENT_THREAD: a breakpoint in thread 0x77, then a kind nothing decodes.
    send(ByteBuilder()
             .U8(JSuspendPolicy::EVENT_THREAD)
             .I32(2)
             .U8(JEventKind::BREAKPOINT)
             .I32(3)
             .ObjectID(0x77)
             .Location(JTypeTag::CLASS, 1, 2, 0)
             .U8(42)
             .I32(4));
    ASSERT_TRUE(connected.fake.WaitForCommand(JThreadReference::CmdSet, JThreadReference::Cmd_Resume));
    // EVENT_THREAD with a first event of no known layout, and ALL with a count past the packet.
    send(ByteBuilder().U8(JSuspendPolicy::EVENT_THREAD).I32(1).U8(42).I32(4).ObjectID(0x78));
    send(ByteBuilder().U8(JSuspendPolicy::ALL).I32(3).U8(JEventKind::THREAD_START).I32(0).ObjectID(0x79));
    // NONE: nothing to resume.
    send(ByteBuilder().U8(JSuspendPolicy::NONE).I32(1).U8(42).I32(4));
    // A set that decodes follows the dropped ones, so all of them were handled once it is taken.
    send(ByteBuilder().U8(JSuspendPolicy::NONE).I32(1).U8(JEventKind::THREAD_DEATH).I32(0).ObjectID(0x80));
    EXPECT_EQ(NextSetKinds(connected.vm), std::vector<uint8_t>{JEventKind::THREAD_DEATH});
    ASSERT_TRUE(connected.fake.WaitForCommand(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume, 2));
    EXPECT_EQ(connected.vm->DroppedEventSets(), 4);

    std::vector<RecordedCommand> resumes;
    for (const RecordedCommand& command : connected.fake.Commands())
        if ((command.commandSet == JThreadReference::CmdSet &&
             command.command == JThreadReference::Cmd_Resume) ||
            (command.commandSet == JVirtualMachine::CmdSet && command.command == JVirtualMachine::Cmd_Resume))
            resumes.push_back(command);
    ASSERT_EQ(resumes.size(), 1u + 2u);
    EXPECT_EQ(resumes[0].commandSet, JThreadReference::CmdSet);
    EXPECT_EQ(resumes[0].data, ByteBuilder().ObjectID(0x77).Bytes());
    EXPECT_EQ(resumes[1].commandSet, JVirtualMachine::CmdSet);
    EXPECT_EQ(resumes[2].commandSet, JVirtualMachine::CmdSet);
    EXPECT_TRUE(resumes[1].data.empty());
}

}  // namespace
}  // namespace zjdwp::test
