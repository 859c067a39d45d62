/*
 * Empties the machine's event queue on a thread of its own and passes on the sets somebody has to
 * act on. The thread counts a set, then drops it or queues it under the lock; waiting callers take
 * sets from the front. The end of the queue is recorded under the same lock.
 */
#include "tests/soak/event_drain.h"

#include <utility>

namespace zjdwp::soak {

namespace {

// A set whose iterator cannot be had counts as zero events.
int64_t EventCount(JEventSet& set) {
    JEventIterator* iterator = nullptr;
    if (set.EventIterator(&iterator) != JResult::SUCCESS) return 0;
    JEvent* event = nullptr;
    int64_t count = 0;
    while (iterator->NextEvent(&event) == JResult::SUCCESS) ++count;
    iterator->Dispose();
    return count;
}

}  // namespace

// The thread starts inside the initialiser list, so m_thread must stay the last member declared:
// Run() uses the lock and the queue at once.
EventDrain::EventDrain(JVirtualMachine* vm, Counters* counters)
    : m_vm(vm), m_counters(counters), m_thread([this] { Run(); }) {}

EventDrain::~EventDrain() {
    m_thread.join();
}

void EventDrain::Run() {
    for (;;) {
        EventSetPtr set;
        const int32_t result = test::RemoveNextSet(m_vm, &set);
        if (result != JResult::SUCCESS) {
            std::lock_guard<std::mutex> hold(m_lock);
            m_ended = true;
            m_endResult = result;
            m_changed.notify_all();
            return;
        }
        ++m_counters->eventSets;
        m_counters->events += EventCount(*set);
        // A lost connection ends the queue's news: nothing follows its VM_DISCONNECTED set.
        const bool last = FirstOfKind(*set, JEventKind::VM_DISCONNECTED) != nullptr;
        // The disconnect set is kept even if it suspended nothing.
        if (set->SuspendPolicy() == JSuspendPolicy::NONE && !last) continue;
        std::lock_guard<std::mutex> hold(m_lock);
        m_sets.push_back(std::move(set));
        if (last) {
            m_ended = true;
            m_endResult = JDWPError::VM_DEAD;
        }
        m_changed.notify_all();
        if (last) return;
    }
}

EventSetPtr EventDrain::WaitForNext(std::chrono::milliseconds limit, int32_t* ended) {
    std::unique_lock<std::mutex> hold(m_lock);
    *ended = JResult::SUCCESS;
    m_changed.wait_for(hold, limit, [this] { return !m_sets.empty() || m_ended; });
    // Queued sets go out before the end is reported. A null with *ended still SUCCESS means the
    // time ran out.
    if (m_sets.empty()) {
        if (m_ended) *ended = m_endResult;
        return nullptr;
    }
    EventSetPtr set = std::move(m_sets.front());
    m_sets.pop_front();
    return set;
}

bool EventDrain::WaitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, limit, [this] { return m_ended; });
}

}  // namespace zjdwp::soak
