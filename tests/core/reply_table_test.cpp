#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "core/reply_table.h"
#include "zjdwp/constants.h"

namespace zjdwp {
namespace {

constexpr auto kBound = std::chrono::seconds(10);

std::unique_ptr<JDWPMessage> ReplyTo(int32_t id, int16_t error = 0) {
    auto reply = std::make_unique<JDWPMessage>();
    reply->id = id;
    reply->flags = kReplyFlag;
    reply->errorCode = error;
    return reply;
}

// Many commands wait at once, their replies come in another order: each waiter gets its own reply, none is
// missed, and nothing is left expected afterwards.
TEST(ReplyTable, EachWaiterGetsItsOwnReplyWhateverTheOrder) {
    ReplyTable table;
    std::atomic<bool> connected{true};
    constexpr int kWaiters = 64;
    std::vector<ReplyTable::Slot> slots(kWaiters);
    for (int id = 0; id < kWaiters; ++id) table.Expect(id, &slots[id]);
    std::vector<std::future<int32_t>> waits;
    for (int id = 0; id < kWaiters; ++id)
        waits.push_back(std::async(std::launch::async, [&, id] {
            std::unique_ptr<JDWPMessage> reply;
            const int32_t result = table.Wait(&slots[id], connected, &reply);
            return reply && reply->id == id ? result : -1;
        }));
    for (int id = kWaiters - 1; id >= 0; --id) table.File(ReplyTo(id, static_cast<int16_t>(id % 3)));
    for (int id = 0; id < kWaiters; ++id) {
        ASSERT_EQ(waits[id].wait_for(kBound), std::future_status::ready);
        EXPECT_EQ(waits[id].get(), id % 3);
    }
    EXPECT_EQ(table.Size(), 0u);
}

// Only an expected reply is filed: one nobody waits for, and a second one for the same command, are dropped.
TEST(ReplyTable, UnexpectedAndSecondRepliesAreDropped) {
    ReplyTable table;
    std::atomic<bool> connected{true};
    table.File(ReplyTo(7));
    ReplyTable::Slot slot;
    table.Expect(7, &slot);
    table.File(ReplyTo(7, 41));
    table.File(ReplyTo(7, 99));
    std::unique_ptr<JDWPMessage> reply;
    EXPECT_EQ(table.Wait(&slot, connected, &reply), 41);
    table.File(ReplyTo(7));
    EXPECT_EQ(table.Size(), 0u);
}

// A lost connection ends every wait with VM_DEAD, but a reply filed before the loss is still handed out.
TEST(ReplyTable, ALostConnectionEndsTheWaitsButKeepsWhatCame) {
    ReplyTable table;
    std::atomic<bool> connected{true};
    ReplyTable::Slot answered;
    ReplyTable::Slot waiting;
    table.Expect(1, &answered);
    table.Expect(2, &waiting);
    table.File(ReplyTo(1));
    auto wait = std::async(std::launch::async, [&] {
        std::unique_ptr<JDWPMessage> reply;
        return table.Wait(&waiting, connected, &reply);
    });
    connected = false;
    table.WakeAll();
    ASSERT_EQ(wait.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(wait.get(), JDWPError::VM_DEAD);
    std::unique_ptr<JDWPMessage> reply;
    EXPECT_EQ(table.Wait(&answered, connected, &reply), JResult::SUCCESS);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(table.Size(), 0u);
}

// The command that finds nobody reading reads until its own reply is in, filing the others' on the way; the
// commands that found it reading never read, and once it lets go the role is free (the receiver may take
// it) even while another command still waits: the role never passes from one waiting command to another.
TEST(ReplyTable, OnlyTheCommandThatFoundNobodyReadingReads) {
    ReplyTable table;
    std::atomic<bool> connected{true};
    std::vector<bool> watched;
    table.SetReceiverWatch([&](bool watching) { watched.push_back(watching); });
    ReplyTable::Slot reader, first, second;
    table.Expect(1, &reader);
    table.Expect(2, &first);
    table.Expect(3, &second);
    EXPECT_EQ(watched, std::vector<bool>{false});  // the receiver is not told of what the command reads
    EXPECT_FALSE(table.TryBeginReading());
    EXPECT_FALSE(table.TryBeginEventReading());
    std::atomic<int> othersRead{0};
    const auto waitFor = [&](ReplyTable::Slot* slot) {
        return std::async(std::launch::async, [&, slot] {
            std::unique_ptr<JDWPMessage> reply;
            const int32_t result = table.Wait(slot, connected, &reply, [&](bool) {
                ++othersRead;
                return true;
            });
            return reply ? reply->id : -result;
        });
    };
    auto firstWait = waitFor(&first);
    auto secondWait = waitFor(&second);
    // What arrives while the command reads: the second's reply, then its own; the first's comes later.
    std::vector<int32_t> arriving = {3, 1};
    size_t reads = 0;
    std::unique_ptr<JDWPMessage> reply;
    EXPECT_EQ(table.Wait(&reader, connected, &reply,
                         [&](bool wait) {
                             EXPECT_TRUE(wait);
                             table.File(ReplyTo(arriving.at(reads++)));
                             return true;
                         }),
              JResult::SUCCESS);
    EXPECT_EQ(reads, 2u);
    ASSERT_EQ(secondWait.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(secondWait.get(), 3);
    EXPECT_EQ(watched, (std::vector<bool>{false, true}));
    EXPECT_TRUE(table.TryBeginReading());  // free, though the first still waits
    table.File(ReplyTo(2));
    table.EndReading();
    ASSERT_EQ(firstWait.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(firstWait.get(), 2);
    EXPECT_EQ(othersRead, 0);
    EXPECT_EQ(table.Size(), 0u);
}

// A command whose reply is taken apart as it arrives, finding another thread reading, is handed the role
// when that thread lets go and reads its reply itself; one such heir at a time, later ones wait as any.
TEST(ReplyTable, ACommandThatReadsItsReplyItselfIsHandedTheRole) {
    ReplyTable table;
    std::atomic<bool> connected{true};
    ReplyTable::Slot reader, heir, later;
    table.Expect(1, &reader);
    table.Expect(2, &heir, true);
    table.Expect(3, &later, true);
    std::atomic<int> heirReads{0}, laterReads{0};
    const auto waitFor = [&](ReplyTable::Slot* slot, std::atomic<int>* reads, int32_t own) {
        return std::async(std::launch::async, [&, slot, reads, own] {
            std::unique_ptr<JDWPMessage> reply;
            const int32_t result = table.Wait(slot, connected, &reply, [&, reads, own](bool) {
                ++*reads;
                table.File(ReplyTo(own));
                return true;
            });
            return reply ? reply->id : -result;
        });
    };
    auto heirWait = waitFor(&heir, &heirReads, 2);
    auto laterWait = waitFor(&later, &laterReads, 3);
    std::unique_ptr<JDWPMessage> reply;
    EXPECT_EQ(table.Wait(&reader, connected, &reply,
                         [&](bool) {
                             table.File(ReplyTo(1));
                             return true;
                         }),
              JResult::SUCCESS);
    ASSERT_EQ(heirWait.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(heirWait.get(), 2);
    EXPECT_EQ(heirReads, 1);
    EXPECT_TRUE(table.TryBeginReading());  // the heir let go: the role is free, the later one still waits
    table.File(ReplyTo(3));
    table.EndReading();
    ASSERT_EQ(laterWait.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(laterWait.get(), 3);
    EXPECT_EQ(laterReads, 0);
    EXPECT_EQ(table.Size(), 0u);
}

// A command that finds a host thread waiting for events reading calls it out and, once that thread lets go,
// reads its own reply: the waiter does not read it for the command only to wake it.
TEST(ReplyTable, ACommandCallsOutAnEventWaiterAndReadsItsOwnReply) {
    ReplyTable table;
    std::atomic<bool> connected{true};
    ASSERT_TRUE(table.TryBeginEventReading());
    ReplyTable::Slot slot;
    table.Expect(5, &slot);
    std::atomic<int> reads{0};
    auto waited = std::async(std::launch::async, [&] {
        std::unique_ptr<JDWPMessage> reply;
        const int32_t result = table.Wait(&slot, connected, &reply, [&](bool) {
            ++reads;
            table.File(ReplyTo(5));
            return true;
        });
        return reply ? reply->id : -result;
    });
    table.EndEventReading();  // what the waiter does once called out
    const bool ready = waited.wait_for(kBound) == std::future_status::ready;
    if (!ready) table.File(ReplyTo(5));  // nobody reads for it: the test fails instead of hanging
    EXPECT_TRUE(ready) << "the command was not handed the role";
    EXPECT_EQ(waited.get(), 5);
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(table.TryBeginReading()) << "the command let the role go";
    table.EndReading();
    EXPECT_EQ(table.Size(), 0u);
}

// An event waiter called out before it takes the role does not take it that time; one that holds it keeps
// the receiver out, and calls while it reads do not keep a later waiter from reading.
TEST(ReplyTable, AnEventWaiterCalledOutFirstDoesNotRead) {
    ReplyTable table;
    table.NudgeEventReader();
    EXPECT_FALSE(table.TryBeginEventReading());
    ASSERT_TRUE(table.TryBeginEventReading());
    EXPECT_FALSE(table.TryBeginReading());
    table.NudgeEventReader();
    table.NudgeEventReader();
    table.EndEventReading();
    ASSERT_TRUE(table.TryBeginEventReading());
    table.EndEventReading();
    EXPECT_TRUE(table.TryBeginReading());
    table.EndReading();
}

}  // namespace
}  // namespace zjdwp
