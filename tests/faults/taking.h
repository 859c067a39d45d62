// Taking event sets off a virtual machine's queue in the fault tests, within a bound.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

constexpr auto kFaultBound = std::chrono::seconds(30);

// Under the sanitizers, and on Windows (the tests run under Wine, whose every wait on a lock or an event goes
// through its server process), the load tests run a smaller load: the same paths, at a cost CI can bear.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
constexpr bool kSmallLoad = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kSmallLoad = true;
#else
constexpr bool kSmallLoad = false;
#endif
#else
constexpr bool kSmallLoad = false;
#endif

// Gives the connection up when the bound passes before it is dismissed, so that every wait on the queue or
// on a reply ends and the test fails instead of hanging.
class Watchdog {
  public:
    Watchdog(JVirtualMachine* vm, std::chrono::seconds bound)
        : m_thread([this, vm, bound] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_changed.wait_for(lock, bound, [this] { return m_dismissed; })) {
                  m_fired = true;
                  vm->Invalidate();
              }
          }) {}
    ~Watchdog() { Dismiss(); }

    // True when the bound had passed.
    bool Dismiss() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dismissed = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
        return m_fired;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_dismissed = false;
    bool m_fired = false;
    std::thread m_thread;
};

// One set as seen: its policy and each event's kind and request ID.
struct SeenSet {
    int32_t suspendPolicy = -1;
    std::vector<std::pair<uint8_t, int32_t>> events;

    bool IsDisconnection() const {
        return suspendPolicy == JSuspendPolicy::NONE && events.size() == 1 &&
               events[0] == std::make_pair(JEventKind::VM_DISCONNECTED, int32_t{0});
    }
};

// Waits for the next set (the caller bounds the wait with a Watchdog), reads it and disposes of it.
inline bool TakeSet(JVirtualMachine* vm, SeenSet* seen) {
    if (vm->m_eventQueue->WaitForVMEvent() != JResult::SUCCESS) return false;
    JEventSet* set = nullptr;
    if (vm->m_eventQueue->RemoveNoWait(&set) != JResult::SUCCESS) return false;
    seen->suspendPolicy = set->SuspendPolicy();
    JEventIterator* iterator = nullptr;
    set->EventIterator(&iterator);
    for (JEvent* event = nullptr; iterator->NextEvent(&event) == JResult::SUCCESS;)
        seen->events.emplace_back(event->EventKind(), event->RequestID());
    iterator->Dispose();
    set->DisposeAllEvents();
    set->Dispose();
    return true;
}

// Whether a set is queued now.
inline bool AnySetQueued(JVirtualMachine* vm) {
    JEventSet* set = nullptr;
    if (vm->m_eventQueue->RemoveNoWait(&set) != JResult::SUCCESS) return false;
    set->DisposeAllEvents();
    set->Dispose();
    return true;
}

}  // namespace zjdwp::test
