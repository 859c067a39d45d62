// Acts once a bound passes before it is dismissed: gives a connection up, so that every wait on its queue or
// on a reply ends and the test fails instead of hanging, or ends a run that stopped answering. Needs no test
// framework, so that the soak run uses it too.
#pragma once

#include <chrono>
#include <condition_variable>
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
            if (m_changed.wait_for(lock, bound, [this] { return m_dismissed; })) return;
            m_fired = true;
        }
        if (m_onExpiry) m_onExpiry();
    }

    std::function<void()> m_onExpiry;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_dismissed = false;  // guarded by m_mutex
    bool m_fired = false;      // written by the watchdog's thread before Dismiss joins it
    std::thread m_thread;      // last: it starts once everything above is made
};

}  // namespace zjdwp::test
