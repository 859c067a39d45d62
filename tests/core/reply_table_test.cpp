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
            const int32_t result = table.Wait(id, &slots[id], connected, &reply);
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
    EXPECT_EQ(table.Wait(7, &slot, connected, &reply), 41);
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
        return table.Wait(2, &waiting, connected, &reply);
    });
    connected = false;
    table.WakeAll();
    ASSERT_EQ(wait.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(wait.get(), JDWPError::VM_DEAD);
    std::unique_ptr<JDWPMessage> reply;
    EXPECT_EQ(table.Wait(1, &answered, connected, &reply), JResult::SUCCESS);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(table.Size(), 0u);
}

}  // namespace
}  // namespace zjdwp
