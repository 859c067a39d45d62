/*
 * Gives a thread a join with a time limit by having it set an event after its body returns;
 * JoinFor waits for that event.
 */
#include "platform/thread.h"

#include "platform/sync.h"

namespace zjdwp::platform {

Thread::Thread(std::function<void()> body) : m_ended(std::make_shared<ManualResetEvent>()) {
    // The lambda shares m_ended, so a detached thread can still set it after the Thread object is
    // gone.
    m_thread = std::thread([ended = m_ended, body = std::move(body)] {
        body();
        ended->Set();
    });
    m_id = m_thread.get_id();
}

Thread& Thread::operator=(Thread&& other) {
    if (this != &other) {
        if (m_thread.joinable()) m_thread.detach();
        m_thread = std::move(other.m_thread);
        m_id = other.m_id;
        m_ended = std::move(other.m_ended);
    }
    return *this;
}

Thread::~Thread() {
    if (m_thread.joinable()) m_thread.detach();
}

bool Thread::JoinFor(std::chrono::milliseconds limit) {
    if (!m_thread.joinable()) return true;
    if (IsCurrent()) return false;
    if (!m_ended->WaitFor(limit)) {
        m_thread.detach();
        return false;
    }
    m_thread.join();
    return true;
}

}  // namespace zjdwp::platform
