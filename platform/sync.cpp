/*
 * Builds events and semaphores on one mutex and condition variable per object, and lets a thread
 * wait for a stop event and a semaphore together. Such a wait sleeps on the semaphore's condition
 * variable; a StopListener registers the semaphore with the stop event, whose Set then calls Wake
 * on it. The stop event is looked at first, so it wins when both are ready.
 */
#include "platform/sync.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace zjdwp::platform {

void Waitable::Wake() {
    // Taking the waiter's mutex orders the wake after its predicate check, so no wake is lost.
    { std::lock_guard<std::mutex> hold(m_mutex); }
    m_changed.notify_all();
}

void ManualResetEvent::Set() {
    std::vector<Waitable*> listeners;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_set.store(true, std::memory_order_release);
        listeners = m_listeners;
    }
    m_changed.notify_all();
    for (Waitable* listener : listeners) listener->Wake();
}

void ManualResetEvent::Reset() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_set.store(false, std::memory_order_release);
}

void ManualResetEvent::Wait() {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait(hold, [this] { return IsSet(); });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, limit, [this] { return IsSet(); });
}

StopListener::StopListener(ManualResetEvent& stop, Waitable& listener) : m_stop(stop), m_listener(listener) {
    std::lock_guard<std::mutex> hold(m_stop.m_mutex);
    m_stop.m_listeners.push_back(&m_listener);
}

StopListener::~StopListener() {
    std::lock_guard<std::mutex> hold(m_stop.m_mutex);
    auto& listeners = m_stop.m_listeners;
    // One semaphore may be listed several times, once per waiting thread; erasing a single entry
    // leaves the other waits registered.
    listeners.erase(std::find(listeners.begin(), listeners.end(), &m_listener));
}

void Semaphore::Release() {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_available = true;
    }
    m_changed.notify_one();
}

bool Semaphore::TryAcquire() {
    std::lock_guard<std::mutex> hold(m_mutex);
    const bool was = m_available;
    m_available = false;
    return was;
}

// No spinning first: a hand-off that yields while it waits costs the processor more than it saves once the
// other side is not already running.
WaitResult WaitForStopOr(ManualResetEvent& stop, Semaphore& signal) {
    if (stop.IsSet()) return WaitResult::Stopped;
    if (signal.TryAcquire()) return WaitResult::Acquired;
    // Registered before the predicate is checked, so a Set since the first look is not missed.
    // Declared before hold, it is destroyed after it, so the stop event's mutex is not taken here
    // while the semaphore's is held.
    StopListener listening(stop, signal);
    std::unique_lock<std::mutex> hold(signal.m_mutex);
    signal.m_changed.wait(hold, [&] { return stop.IsSet() || signal.m_available; });
    if (stop.IsSet()) return WaitResult::Stopped;
    signal.m_available = false;
    return WaitResult::Acquired;
}

WaitResult WaitForStopOr(ManualResetEvent& stop, std::mutex& lock) {
    if (stop.IsSet()) return WaitResult::Stopped;
    // The stop event cannot end this wait, so it is looked at again once the lock is held. On
    // Acquired the caller has to unlock.
    lock.lock();
    if (stop.IsSet()) {
        lock.unlock();
        return WaitResult::Stopped;
    }
    return WaitResult::Acquired;
}

std::recursive_mutex& NamedMutex(const char* name) {
    static std::mutex registryLock;
    static auto* registry =
        new std::map<std::string, std::unique_ptr<std::recursive_mutex>>();  // never freed
    std::lock_guard<std::mutex> hold(registryLock);
    // Entries are never removed, so the returned reference stays valid after registryLock is
    // released.
    auto& slot = (*registry)[name];
    if (!slot) slot = std::make_unique<std::recursive_mutex>();
    return *slot;
}

}  // namespace zjdwp::platform
