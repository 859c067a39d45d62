/*
 * Suspends and resumes session threads by a count for each. A thread that calls Park blocks while
 * its count is above zero; the other methods change counts or flags under m_mutex and wake waiters
 * through m_changed. Park, WaitParked and HoldAtDeath wait on that one condition variable for
 * different things, hence notify_all. Once ReleaseAll has run, suspending has no effect and Park
 * returns at once.
 */
#include "tools/zsim/wire/thread_control.h"

namespace zsim {

ThreadControl::ThreadControl(int sessions, bool suspended) : m_threads(static_cast<size_t>(sessions)) {
    for (ThreadState& thread : m_threads) thread.count = suspended ? 1 : 0;
}

void ThreadControl::Park(int session) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!Valid(session)) return;
    ThreadState& thread = At(session);
    if (thread.count == 0 || m_released) return;
    thread.parked = true;
    // Wakes WaitParked, which may be waiting for the flag just set.
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return thread.count == 0 || m_released; });
    thread.parked = false;
}

// True means there is nothing left to wait for, not that the thread is parked: it may have ended,
// been resumed or been released. False means the time ran out or the session is not valid.
bool ThreadControl::WaitParked(int session, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!Valid(session)) return false;
    const ThreadState& thread = At(session);
    return m_changed.wait_for(
        lock, limit, [&] { return thread.parked || thread.ended || thread.count == 0 || m_released; });
}

void ThreadControl::Suspend(int session) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only raises the count; the thread runs on until it next calls Park, so a caller that needs
    // it stopped must also use WaitParked. Two suspends take two resumes.
    if (Valid(session) && !m_released) ++At(session).count;
}

void ThreadControl::Resume(int session) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stopping at 0 keeps a surplus resume from cancelling a later suspend.
        if (Valid(session) && At(session).count > 0) --At(session).count;
    }
    m_changed.notify_all();
}

void ThreadControl::SuspendAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_released) return;
    for (ThreadState& thread : m_threads) {
        if (!thread.ended) ++thread.count;
    }
}

void ThreadControl::ResumeAll() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted even when no thread is suspended, because HoldAtDeath waits for this number to
        // change.
        ++m_resumes;
        for (ThreadState& thread : m_threads) {
            if (thread.count > 0) --thread.count;
        }
    }
    m_changed.notify_all();
}

int ThreadControl::Count(int session) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Valid(session) ? At(session).count : 0;
}

bool ThreadControl::Parked(int session) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Valid(session) && At(session).parked;
}

void ThreadControl::MarkEnded(int session) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Valid(session)) return;
        At(session).ended = true;
        At(session).count = 0;
    }
    m_changed.notify_all();
}

bool ThreadControl::Ended(int session) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Valid(session) && At(session).ended;
}

void ThreadControl::ReleaseAll() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Zero counts alone would free parked threads but not HoldAtDeath, and a later Suspend
        // could stop a thread again; the flag covers both.
        m_released = true;
        for (ThreadState& thread : m_threads) thread.count = 0;
    }
    m_changed.notify_all();
}

bool ThreadControl::Released() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_released;
}

void ThreadControl::HoldAtDeath() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Read under the lock, so only a ResumeAll that comes after this point ends the wait, for
    // example by taking 3 to 4. Resuming a single session does not.
    const int resumes = m_resumes;
    m_changed.wait(lock, [&] { return m_resumes != resumes || m_released; });
}

}  // namespace zsim
