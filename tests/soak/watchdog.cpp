/*
 * Runs a thread that sleeps on a condition variable until the destructor calls it off or the limit
 * passes; on expiry it reports the phase, runs the callback and exits with kExpired.
 */
#include "tests/soak/watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zjdwp::soak {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::function<void()> onExpiry)
    : m_onExpiry(std::move(onExpiry)) {
    m_thread = std::thread([this, limit] {
        std::unique_lock<std::mutex> hold(m_lock);
        // The predicate sends a spurious wake-up back to waiting and catches a call-off made
        // before the wait began.
        if (m_changed.wait_for(hold, limit, [this] { return m_called; })) return;
        std::fprintf(stderr, "soak FAILED: the run did not end within %lld s; it was %s\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()),
                     m_phase.load(std::memory_order_acquire));
        std::fflush(stderr);
        if (m_onExpiry) m_onExpiry();
        std::_Exit(kExpired);
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_called = true;
        m_changed.notify_all();
    }
    m_thread.join();
}

}  // namespace zjdwp::soak
