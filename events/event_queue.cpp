/*
 * Passes event sets from the dispatcher to the host through a shared queue. Sets still queued when
 * this object is destroyed are disposed of with their events.
 */
#include <chrono>
#include <optional>

#include "core/event_set_queue.h"
#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"

using namespace zjdwp;

JEventQueue::JEventQueue(JVirtualMachine* vm, std::shared_ptr<EventSetQueue> queue)
    : JMirror(vm), m_queue(std::move(queue)) {}

JEventQueue::~JEventQueue() {
    DisposeAllEvents();
}

// On a failure the set remains the caller's; only a successful Push takes it over.
int32_t JEventQueue::Add(JEventSet* set) {
    return Guarded([&] { return m_queue->Push(set); });
}

// Every wait holds the queue itself: Dispose may destroy this object meanwhile.
int32_t JEventQueue::WaitForVMEvent() {
    const std::shared_ptr<EventSetQueue> queue = m_queue;
    return queue->Wait(std::nullopt);
}

int32_t JEventQueue::RemoveNoWait(JEventSet** set) {
    if (!set) return JDWPError::ILLEGAL_ARGUMENT;
    *set = nullptr;
    return m_queue->TryPop(set);
}

int32_t JEventQueue::Remove(int64_t timeout, JEventSet** set) {
    if (!set) return JDWPError::ILLEGAL_ARGUMENT;
    *set = nullptr;
    const std::shared_ptr<EventSetQueue> queue = m_queue;
    std::optional<std::chrono::milliseconds> limit;
    // Only a positive timeout sets a limit: 250 gives 250 milliseconds, 0 or -1 none.
    if (timeout > 0) limit = std::chrono::milliseconds(timeout);
    return queue->Pop(limit, set);
}

void JEventQueue::DisposeAllEvents() {
    // TakeAll hands over the queued sets, and each set's events go before the set itself.
    for (JEventSet* set : m_queue->TakeAll()) {
        set->DisposeAllEvents();
        set->Dispose();
    }
}
