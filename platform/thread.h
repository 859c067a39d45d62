// Threads with a bounded join.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace zjdwp::platform {

class ManualResetEvent;

// A thread that can be waited for with a time limit. A thread that does not end in time is let go: it
// keeps running on whatever shared state its function holds, and ends on its own.
class Thread {
  public:
    Thread() = default;
    explicit Thread(std::function<void()> body);
    ~Thread();
    Thread(Thread&&) = default;
    // Lets go of a thread already held, then takes the other.
    Thread& operator=(Thread&& other);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Started() const { return m_thread.joinable(); }
    bool IsCurrent() const { return m_id == std::this_thread::get_id(); }
    // True when the thread ended within the limit (it is then joined); false lets it go.
    bool JoinFor(std::chrono::milliseconds limit);

  private:
    std::thread m_thread;
    std::thread::id m_id;
    std::shared_ptr<ManualResetEvent> m_ended;
};

}  // namespace zjdwp::platform
