#include "core/event_set_queue.h"

#include "zjdwp/constants.h"

namespace zjdwp {

EventSetQueue::EventSetQueue(std::shared_ptr<platform::ManualResetEvent> stop) : m_stop(std::move(stop)) {}

int32_t EventSetQueue::Push(JEventSet* set) {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (Ended()) return JDWPError::VM_DEAD;
        m_sets.push_back(set);
        // A waiter reading the connection learns of a set that another thread decoded from here, not from
        // its wait on the socket.
        if (m_reading && m_readingThread != std::this_thread::get_id()) m_reader->Interrupt();
    }
    m_changed.notify_all();
    return JResult::SUCCESS;
}

void EventSetQueue::SetReader(Reader* reader) {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_closed) m_reader = reader;
}

int32_t EventSetQueue::Wait(std::optional<std::chrono::milliseconds> limit) {
    platform::StopListener listening(*m_stop, *this);
    std::unique_lock<std::mutex> hold(m_mutex);
    ++m_waiters;
    const auto ready = [this] { return Ended() || !m_sets.empty(); };
    const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
    bool woken = true;
    // One waiting thread at a time reads the connection while nobody else does; the others, and that one
    // once a command wants to read, wait for the set to be queued.
    bool mayRead = true;
    while (!ready()) {
        std::optional<std::chrono::milliseconds> left;
        if (limit) {
            left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                         std::chrono::steady_clock::now());
            if (left->count() <= 0) {
                woken = false;
                break;
            }
        }
        if (mayRead && m_reader && !m_reading) {
            Reader* reader = m_reader;
            m_reading = true;
            m_readingThread = std::this_thread::get_id();
            hold.unlock();
            const Reader::Outcome outcome = reader->ReadFor(left);
            hold.lock();
            m_reading = false;
            mayRead = outcome == Reader::kRead;
            continue;
        }
        if (limit) {
            woken = m_changed.wait_until(hold, deadline, ready);
            break;
        }
        m_changed.wait(hold, ready);
    }
    const int32_t result = Ended() ? JDWPError::VM_DEAD : woken ? JResult::SUCCESS : JDWPError::NOT_FOUND;
    // The last waiter to leave lets a closing Dispose go on.
    if (--m_waiters == 0 && m_closed) m_changed.notify_all();
    return result;
}

int32_t EventSetQueue::PopLocked(JEventSet** set) {
    if (Ended()) return JDWPError::VM_DEAD;
    if (m_sets.empty()) return JDWPError::NOT_FOUND;
    *set = m_sets.front();
    m_sets.pop_front();
    return JResult::SUCCESS;
}

int32_t EventSetQueue::TryPop(JEventSet** set) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return PopLocked(set);
}

int32_t EventSetQueue::Pop(std::optional<std::chrono::milliseconds> limit, JEventSet** set) {
    const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
    for (;;) {
        std::optional<std::chrono::milliseconds> left;
        if (limit) {
            left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                         std::chrono::steady_clock::now());
            if (left->count() < 0) left = std::chrono::milliseconds(0);
        }
        if (int32_t result = Wait(left)) return result;
        // Another host thread may have taken the set meanwhile: then wait on.
        std::lock_guard<std::mutex> hold(m_mutex);
        const int32_t taken = PopLocked(set);
        if (taken != JDWPError::NOT_FOUND) return taken;
    }
}

std::deque<JEventSet*> EventSetQueue::TakeAll() {
    std::lock_guard<std::mutex> hold(m_mutex);
    std::deque<JEventSet*> all;
    all.swap(m_sets);
    return all;
}

int EventSetQueue::Waiters() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_waiters;
}

void EventSetQueue::Close() {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_closed = true;
    m_changed.notify_all();
    // A waiter reading the connection is called out of its wait on the socket; the reader is not used again.
    if (m_reading) m_reader->Interrupt();
    m_changed.wait(hold, [this] { return m_waiters == 0; });
    m_reader = nullptr;
}

}  // namespace zjdwp
