// Acts once a bound passes before it is dismissed: gives a connection up, so that every wait on its queue or
// on a reply ends and the test fails instead of hanging, or ends a run that stopped answering. A run of much
// work tells its progress, and the bound is then one without progress: a machine under load takes longer for
// the whole, and only a run that stopped moving is given up. Needs no test framework, so that the soak run
// uses it too.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

class Watchdog {
  public:
    // onExpiry runs on the watchdog's own thread, once, when the bound passes first.
    Watchdog(std::chrono::milliseconds bound, std::function<void()> onExpiry)
        : m_onExpiry(std::move(onExpiry)), m_thread([this, bound] { Watch(bound); }) {}
    // Gives the virtual machine's connection up when the bound passes.
    Watchdog(JVirtualMachine* vm, std::chrono::milliseconds bound)
        : Watchdog(bound, [vm] { vm->Invalidate(); }) {}
    ~Watchdog() { Dismiss(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The run moved on: the bound starts again (it passes once a whole bound went by with no progress told,
    // which the watchdog sees within two bounds). Cheap enough for every command of a load.
    void Progress() { m_progress.fetch_add(1, std::memory_order_relaxed); }

    // Calls the watchdog off; true when the bound had passed, and the expiry has then run.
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
    void Watch(std::chrono::milliseconds bound) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            uint64_t seen = m_progress.load(std::memory_order_relaxed);
            for (;;) {
                if (m_changed.wait_for(lock, bound, [this] { return m_dismissed; })) return;
                const uint64_t now = m_progress.load(std::memory_order_relaxed);
                if (now == seen) break;
                seen = now;
            }
            m_fired = true;
        }
        if (m_onExpiry) m_onExpiry();
    }

    std::function<void()> m_onExpiry;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_dismissed = false;  // guarded by m_mutex
    bool m_fired = false;      // written by the watchdog's thread before Dismiss joins it
    std::atomic<uint64_t> m_progress{0};
    std::thread m_thread;  // last: it starts once everything above is made
};

}  // namespace zjdwp::test
