// The last resort of a run that stops answering: once its limit passes, the watchdog says where the run
// stood, lets the owner end what it started and ends the process, so that a soak fails rather than hangs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zjdwp::soak {

class Watchdog {
  public:
    Watchdog(std::chrono::milliseconds limit, std::function<void()> onExpiry);
    // Called off, when the run ended in time.
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // What the run is doing now, for the message; the text must outlive the run.
    void Phase(const char* phase) { m_phase.store(phase, std::memory_order_release); }

    // The exit code of a run that the watchdog ended.
    static constexpr int kExpired = 4;

  private:
    std::function<void()> m_onExpiry;
    std::atomic<const char*> m_phase{"starting"};
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_called = false;  // guarded by m_lock
    std::thread m_thread;
};

}  // namespace zjdwp::soak
