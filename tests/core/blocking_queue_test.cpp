/*
 * Exercises the blocking queue through a fixture that shares one stop event with the queue under
 * test, then a reference-counted packet queue built on the same kind of event. Elements of the
 * first are pointers to ints the tests own, so comparing addresses tells which element came out.
 * Setting the event makes the queue answer VM_DEAD and releases threads already waiting. Tests
 * that need a blocked consumer run it through std::async and put a time limit on its future.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "core/blocking_queue.h"
#include "core/message_queue.h"
#include "zjdwp/constants.h"

namespace zjdwp {
namespace {

using Queue = JBlockingQueue<int*>;

class BlockingQueueTest : public ::testing::Test {
  protected:
    // Declared before the queue because members are initialised in declaration order and the
    // queue's initialiser takes this event.
    std::shared_ptr<platform::ManualResetEvent> stop = std::make_shared<platform::ManualResetEvent>();
    Queue queue{L"Event Set", stop};
    int a = 1, b = 2;
};

TEST_F(BlockingQueueTest, FirstInFirstOut) {
    int* pa = &a;
    int* pb = &b;
    ASSERT_EQ(queue.Push(std::move(pa)), JResult::SUCCESS);
    ASSERT_EQ(queue.Push(std::move(pb)), JResult::SUCCESS);
    int* out = nullptr;
    EXPECT_EQ(queue.WaitNotEmpty(), JResult::SUCCESS);  // leaves the element queued
    ASSERT_EQ(queue.Pop(&out), JResult::SUCCESS);
    EXPECT_EQ(out, &a);
    // Pop and TryPop draw from the same front, so mixing them keeps the order.
    ASSERT_EQ(queue.TryPop(&out), JResult::SUCCESS);
    EXPECT_EQ(out, &b);
    EXPECT_STREQ(queue.Name(), L"Event Set");
}

TEST_F(BlockingQueueTest, TryPopOnEmptyLeavesTheOutputAlone) {
    // Starts at a real address, so even a write of null on the empty path would show.
    int* out = &a;
    EXPECT_EQ(queue.TryPop(&out), JDWPError::NOT_FOUND);
    EXPECT_EQ(out, &a);
}

TEST_F(BlockingQueueTest, StopWinsOverQueuedElements) {
    int* pa = &a;
    ASSERT_EQ(queue.Push(std::move(pa)), JResult::SUCCESS);
    stop->Set();
    int* out = nullptr;
    int* pb = &b;
    EXPECT_EQ(queue.Push(std::move(pb)), JDWPError::VM_DEAD);
    EXPECT_EQ(pb, &b);  // a refused element stays with the caller
    EXPECT_EQ(queue.Pop(&out), JDWPError::VM_DEAD);
    EXPECT_EQ(queue.TryPop(&out), JDWPError::VM_DEAD);
    EXPECT_EQ(queue.WaitNotEmpty(), JDWPError::VM_DEAD);
    // The owner's teardown still gets what was queued.
    auto all = queue.TakeAll();
    // TakeAll is not refused after the stop. It returns &a alone, because the push of &b was
    // turned down.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front(), &a);
}

TEST_F(BlockingQueueTest, BlockedConsumerGetsWhatIsPushedAndTheRestStays) {
    // The consumer may reach Pop before or after the pushes. Either way it must get &a, as nothing
    // else pops until its future is ready.
    auto popped = std::async(std::launch::async, [&] {
        int* out = nullptr;
        const int32_t result = queue.Pop(&out);
        return std::make_pair(result, out);
    });
    int* pa = &a;
    int* pb = &b;
    queue.Push(std::move(pa));
    queue.Push(std::move(pb));
    ASSERT_EQ(popped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(popped.get(), std::make_pair(JResult::SUCCESS, &a));
    int* out = nullptr;
    EXPECT_EQ(queue.Pop(&out), JResult::SUCCESS);
    EXPECT_EQ(out, &b);
}

TEST_F(BlockingQueueTest, BlockedWaitsEndWithTheStopEvent) {
    auto popped = std::async(std::launch::async, [&] {
        int* out = nullptr;
        return queue.Pop(&out);
    });
    auto waited = std::async(std::launch::async, [&] { return queue.WaitNotEmpty(); });
    // One Set serves both waits, and it may come before either thread has started waiting: a
    // manual-reset event stays set.
    stop->Set();
    ASSERT_EQ(popped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(popped.get(), JDWPError::VM_DEAD);
    EXPECT_EQ(waited.get(), JDWPError::VM_DEAD);
}

TEST_F(BlockingQueueTest, ManyProducersOneConsumerLoseNothing) {
    constexpr int kProducers = 4, kEach = 5000;
    std::vector<int> values(kProducers * kEach);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i) {
                // Each producer has its own slice of the vector: producer 2 at i = 7 pushes the
                // address of slot 10007. The vector is never resized, so the addresses stay valid.
                int* element = &values[static_cast<size_t>(p * kEach + i)];
                ASSERT_EQ(queue.Push(std::move(element)), JResult::SUCCESS);
            }
        });
    // Starting at -1 lets position 0 pass the strict comparison below, which a repeated or
    // overtaken element would fail.
    std::vector<int> lastSeen(kProducers, -1);
    for (int n = 0; n < kProducers * kEach; ++n) {
        int* out = nullptr;
        ASSERT_EQ(queue.Pop(&out), JResult::SUCCESS);
        // The slot comes back from the address alone: 10007 / 5000 is producer 2, and 10007 % 5000
        // is position 7.
        const auto index = static_cast<int>(out - values.data());
        const int producer = index / kEach;
        EXPECT_GT(index % kEach, lastSeen[producer]);  // each producer's order is kept
        lastSeen[producer] = index % kEach;
    }
    for (auto& producer : producers) producer.join();
}

TEST(MessageQueue, OwnsQueuedPacketsAndLivesUntilTheLastReference) {
    auto stop = std::make_shared<platform::ManualResetEvent>();
    Ref<JMessageQueue> held(new JMessageQueue(L"Receive Queue", stop));
    EXPECT_TRUE(held->Running());
    ASSERT_EQ(held->Push(std::make_unique<JDWPMessage>(1, 1, 1, 64)), JResult::SUCCESS);
    Ref<JMessageQueue> second = held;
    // The two Refs hold a count of 2, so AddRef answers 3. It must be paired with Release, or the
    // last Ref would not free the queue.
    EXPECT_EQ(held->AddRef(), 3);
    EXPECT_EQ(held->Release(), 2);
    held.Reset();
    second->StopRunning();
    EXPECT_FALSE(second->Running());
    // The last reference goes here, with a packet still queued: AddressSanitizer checks it is freed.
}

}  // namespace
}  // namespace zjdwp
