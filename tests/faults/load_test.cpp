// Load from both sides: a flood of event packets while the host drains, and many host threads whose commands
// are answered in random order. Nothing is lost, nothing arrives twice, and events keep their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/command.h"
#include "core/packet_reader.h"
#include "core/transport.h"
#include "tests/support/connected_vm.h"
#include "tests/support/event_sets.h"
#include "tests/support/fake_debuggee.h"
#include "tests/support/sanitized.h"
#include "tests/support/watchdog.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

using Bytes = std::vector<uint8_t>;
// Given to the watchdog of both tests, which report progress to it as sets or replies arrive.
constexpr std::chrono::seconds kFaultBound{30};

TEST(Load, EventFloodWhileTheHostDrains) {
    // At 500 packets per write this makes 200 writes, or 40 under the small load.
    const int32_t kEvents = kSmallLoad ? 20000 : 100000;
    constexpr int32_t kBatch = 500;  // packets per write, so the flood outruns the host
    ConnectedVM connected;
    // Sending on its own thread lets the flood and the drain overlap.
    std::thread flood([&] {
        for (int32_t first = 0; first < kEvents; first += kBatch) {
            Bytes batch;
            for (int32_t i = first; i < std::min(first + kBatch, kEvents); ++i) {
                // Packet ids count down from 0x7fffffff, so each packet has its own. The event's
                // index i travels as both request id and thread id, which lets the drain tell
                // which event it received.
                const Bytes packet =
                    EncodeCommand(0x7fffffff - i, JEventSet::CmdSet, JEventSet::Cmd_Composite,
                                  ByteBuilder()
                                      .U8(JSuspendPolicy::NONE)
                                      .I32(1)
                                      .U8(JEventKind::THREAD_START)
                                      .I32(i)
                                      .ObjectID(static_cast<uint64_t>(i))
                                      .Bytes());
                batch.insert(batch.end(), packet.begin(), packet.end());
            }
            // A failed send ends the flood, so the join below does not wait on a lost connection.
            if (!connected.fake.SendRaw(batch)) return;
        }
    });
    Watchdog watchdog(connected.vm, kFaultBound);
    int32_t next = 0;
    bool inOrder = true;
    // The count is tested first, so no further set is awaited after the last one. A break skips
    // the increment, leaving next at the index that failed.
    for (SeenSet seen; next < kEvents && RemoveNextSet(connected.vm, &seen); seen = SeenSet(), ++next) {
        watchdog.Progress();
        // Comparing with the running index catches loss, repetition and reordering alike: if event
        // 7 were lost, event 8 would arrive while next is 7.
        if (seen.events.size() != 1 || seen.events[0].second != next) {
            inOrder = false;
            break;
        }
    }
    // The thread uses locals of this test and must be joined before they go out of scope.
    flood.join();
    EXPECT_FALSE(watchdog.Dismiss()) << "the drain stopped: no event set within the bound";
    EXPECT_TRUE(inOrder) << "set " << next << " is not the event sent " << next << "th";
    EXPECT_EQ(next, kEvents);
    EXPECT_FALSE(AnySetQueued(connected.vm));  // none arrived twice
}

TEST(Load, ManyHostThreadsAnsweredInRandomOrder) {
    constexpr int kThreads = 16;
    const int kEach = kSmallLoad ? 1000 : 10000;
    ConnectedVM connected;
    std::mutex lock;
    std::vector<int32_t> pending;
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths,
                      [&](const RecordedCommand& command) {
                          // The fake's handler and the answerer thread share pending, so both hold
                          // the lock to touch it. The handler only records the id and sends no
                          // answer; the reply comes from the answerer.
                          std::lock_guard<std::mutex> hold(lock);
                          pending.push_back(command.id);
                          return Answer::None();
                      });
    std::atomic<bool> done{false};
    // Shuffled batches of replies, each carrying its command's id so that a mix-up shows.
    std::thread answerer([&] {
        // The seed is fixed, but the batches depend on thread timing, so the overall order can
        // still differ between runs.
        std::mt19937 random(11);
        while (!done) {
            std::vector<int32_t> batch;
            {
                std::lock_guard<std::mutex> hold(lock);
                // Swapping empties pending in one short step, so shuffling and sending happen
                // without the lock and new commands can be recorded meanwhile.
                batch.swap(pending);
            }
            if (batch.empty()) {
                std::this_thread::yield();
                continue;
            }
            std::shuffle(batch.begin(), batch.end(), random);
            Bytes replies;
            for (int32_t id : batch) {
                // The id goes in the header, where the library matches it, and again in the body,
                // where the host thread can check that match.
                const Bytes reply = EncodeReply(id, 0, ByteBuilder().I32(id).Bytes());
                replies.insert(replies.end(), reply.begin(), reply.end());
            }
            if (!connected.fake.SendRaw(replies)) return;
        }
    });
    Watchdog watchdog(connected.vm, kFaultBound);
    // Each command ends in exactly one of these counters, so together they account for all 16
    // times 10000 commands, or 16 times 1000 under the small load.
    std::atomic<int> answered{0}, mismatched{0}, failed{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t)
        hosts.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                JDWPCommand command(connected.vm, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths);
                // Read before execution, to compare with the id echoed in the reply body.
                const int32_t id = command.Id();
                std::unique_ptr<JDWPMessage> reply;
                if (command.ExecuteWithReply(&reply) != JResult::SUCCESS) {
                    ++failed;
                    // A failure is counted without reporting progress, since no answer arrived.
                    continue;
                }
                JDWPReader in(connected.vm, reply.get());
                int32_t echoed = 0;
                in.ReadInt(&echoed);
                // The conditional picks the counter itself, and the increment applies to that one.
                ++(echoed == id ? answered : mismatched);
                watchdog.Progress();
            }
        });
    // The hosts are joined before done is set: stopping the answerer earlier would leave their
    // outstanding commands without replies.
    for (std::thread& host : hosts) host.join();
    done = true;
    answerer.join();
    EXPECT_FALSE(watchdog.Dismiss()) << "the answers stopped: none within the bound";
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(answered, kThreads * kEach);
    // The fake's own count shows that each command was sent once, not dropped or repeated.
    EXPECT_EQ(connected.fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassPaths),
              static_cast<size_t>(kThreads * kEach));
    // No entry may remain in the reply table once every command has finished.
    EXPECT_EQ(connected.Link().replies.Size(), 0u);
}

}  // namespace
}  // namespace zjdwp::test
