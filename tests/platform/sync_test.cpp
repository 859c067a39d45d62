/*
 * Checks which signal a wait reports when two are ready, how far releases add up, how long an
 * event stays set, and what a bounded join answers. Each test builds its own primitives, and
 * readiness is set up through them rather than by sleeping.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/sync.h"
#include "platform/thread.h"

namespace zjdwp::platform {
namespace {

TEST(WaitForStopOr, StopWinsWhenBothAreReady) {
    ManualResetEvent stop;
    Semaphore signal;
    // Both are ready before the wait starts, so the answer shows precedence and not a race.
    signal.Release();
    stop.Set();
    EXPECT_EQ(WaitForStopOr(stop, signal), WaitResult::Stopped);
    std::mutex lock;
    EXPECT_EQ(WaitForStopOr(stop, lock), WaitResult::Stopped);
    EXPECT_TRUE(lock.try_lock());  // not left taken
    lock.unlock();
}

TEST(WaitForStopOr, SemaphoreCountNeverExceedsOne) {
    ManualResetEvent stop;
    Semaphore signal;
    signal.Release();
    // The count is already 1, so this release adds nothing: the wait takes the one and TryAcquire
    // finds none.
    signal.Release();
    EXPECT_EQ(WaitForStopOr(stop, signal), WaitResult::Acquired);
    EXPECT_FALSE(signal.TryAcquire());
}

TEST(WaitForStopOr, BlockedWaiterWakesOnEitherSignal) {
    ManualResetEvent stop;
    Semaphore signal;
    auto acquired = std::async(std::launch::async, [&] { return WaitForStopOr(stop, signal); });
    // If this runs before the waiter blocks, the count keeps the release, so the result is the
    // same.
    signal.Release();
    ASSERT_EQ(acquired.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(acquired.get(), WaitResult::Acquired);

    auto stopped = std::async(std::launch::async, [&] { return WaitForStopOr(stop, signal); });
    stop.Set();
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(stopped.get(), WaitResult::Stopped);
}

TEST(ManualResetEvent, StaysSetUntilReset) {
    ManualResetEvent event;
    EXPECT_FALSE(event.WaitFor(std::chrono::milliseconds(1)));
    event.Set();
    EXPECT_TRUE(event.WaitFor(std::chrono::milliseconds(1)));
    event.Wait();
    event.Reset();
    EXPECT_FALSE(event.IsSet());
}

TEST(Thread, BoundedJoinLetsALingeringThreadGo) {
    // Shared with the thread, which may still be using the event after this test has returned.
    auto release = std::make_shared<ManualResetEvent>();
    Thread quick([] {});
    EXPECT_TRUE(quick.JoinFor(std::chrono::seconds(10)));
    Thread slow([release] { release->Wait(); });
    EXPECT_FALSE(slow.JoinFor(std::chrono::milliseconds(10)));
    release->Set();  // it ends on its own, holding only what it shares
}

TEST(Thread, JoinFromItselfDoesNotWait) {
    std::promise<bool> joined;
    Thread* self = nullptr;
    ManualResetEvent ready;
    Thread thread([&] {
        // self is assigned after the constructor returns, so the thread must wait for that before
        // it reads the pointer.
        ready.Wait();
        joined.set_value(self->JoinFor(std::chrono::seconds(10)));
    });
    self = &thread;
    ready.Set();
    auto answer = joined.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(answer.get());
    EXPECT_TRUE(thread.JoinFor(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace zjdwp::platform
