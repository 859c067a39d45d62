// Events, semaphores, named process-wide mutexes and the stop-aware waits that the transport is built on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zjdwp::platform {

class ManualResetEvent;
class Semaphore;

enum class WaitResult { Stopped, Acquired, Failed };
WaitResult WaitForStopOr(ManualResetEvent& stop, Semaphore& signal);

// Something a thread can block on together with a stop event: Set of the stop event wakes it.
class Waitable {
  public:
    Waitable() = default;
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

  protected:
    friend class ManualResetEvent;
    void Wake();
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Stays signalled from Set until Reset; every waiter wakes on Set.
class ManualResetEvent : public Waitable {
  public:
    void Set();
    void Reset();
    bool IsSet() const { return m_set.load(std::memory_order_acquire); }
    void Wait();
    // True when the event was set within the time.
    bool WaitFor(std::chrono::milliseconds limit);

  private:
    friend class StopListener;
    std::atomic<bool> m_set{false};
    std::vector<Waitable*> m_listeners;  // guarded by m_mutex
};

// Registers a waitable with a stop event for the duration of one wait: Set of the stop event then wakes it.
class StopListener {
  public:
    StopListener(ManualResetEvent& stop, Waitable& listener);
    ~StopListener();
    StopListener(const StopListener&) = delete;
    StopListener& operator=(const StopListener&) = delete;

  private:
    ManualResetEvent& m_stop;
    Waitable& m_listener;
};

// A semaphore whose count never exceeds 1.
class Semaphore : public Waitable {
  public:
    // Raises the count to 1 (a second release before an acquire changes nothing).
    void Release();
    bool TryAcquire();

  private:
    friend WaitResult WaitForStopOr(ManualResetEvent& stop, Semaphore& signal);
    bool m_available = false;  // guarded by m_mutex
};

// Blocks until the stop event is set or the semaphore can be taken; the stop event wins when both are
// ready. Acquired means the semaphore was taken.
WaitResult WaitForStopOr(ManualResetEvent& stop, Semaphore& signal);

// Takes the lock unless the stop event is set; the stop event wins when both are ready. The locks this is
// used with are only ever held for a few instructions, so the wait for them is bounded.
WaitResult WaitForStopOr(ManualResetEvent& stop, std::mutex& lock);

// A process-wide recursive mutex known by name: every caller asking for the same name gets the same lock.
std::recursive_mutex& NamedMutex(const char* name);

}  // namespace zjdwp::platform
