// Event sets as a host takes them off a virtual machine's queue: WaitForVMEvent, then RemoveNoWait. These
// waits have no bound of their own; a Watchdog bounds them (tests/support/event_waits.h does for the tests).
// Needs no test framework, so that the soak run and the benchmarks take their sets the same way.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

// One set as seen: its policy and each event's kind and request ID.
struct SeenSet {
    int32_t suspendPolicy = -1;
    std::vector<std::pair<uint8_t, int32_t>> events;

    static SeenSet Of(JEventSet& set) {
        SeenSet seen;
        seen.suspendPolicy = set.SuspendPolicy();
        JEventIterator* iterator = nullptr;
        if (set.EventIterator(&iterator) != JResult::SUCCESS) return seen;
        for (JEvent* event = nullptr; iterator->NextEvent(&event) == JResult::SUCCESS;)
            seen.events.emplace_back(event->EventKind(), event->RequestID());
        iterator->Dispose();
        return seen;
    }
    // The set the library makes itself when the connection is lost.
    bool IsDisconnection() const {
        return suspendPolicy == JSuspendPolicy::NONE && events.size() == 1 &&
               events[0] == std::make_pair(JEventKind::VM_DISCONNECTED, int32_t{0});
    }
};

// Waits for the next set and removes it from the queue; the queue's answer (not SUCCESS once it has ended).
inline int32_t RemoveNextSet(JVirtualMachine* vm, EventSetPtr* set) {
    set->reset();
    int32_t result = vm->m_eventQueue->WaitForVMEvent();
    JEventSet* taken = nullptr;
    if (result == JResult::SUCCESS) result = vm->m_eventQueue->RemoveNoWait(&taken);
    set->reset(taken);
    return result;
}
// The same, the set seen and disposed of; false once the queue has ended.
inline bool RemoveNextSet(JVirtualMachine* vm, SeenSet* seen) {
    EventSetPtr set;
    if (RemoveNextSet(vm, &set) != JResult::SUCCESS || !set) return false;
    *seen = SeenSet::Of(*set);
    return true;
}

// Whether a set is queued now; one that is, is removed and disposed of.
inline bool AnySetQueued(JVirtualMachine* vm) {
    JEventSet* set = nullptr;
    if (vm->m_eventQueue->RemoveNoWait(&set) != JResult::SUCCESS) return false;
    EventSetPtr disposed(set);
    return true;
}

// The first event of that kind in the set; null when it holds none.
inline JEvent* FirstOfKind(JEventSet& set, uint8_t kind) {
    JEventIterator* iterator = nullptr;
    if (set.EventIterator(&iterator) != JResult::SUCCESS) return nullptr;
    JEvent* event = nullptr;
    JEvent* found = nullptr;
    while (!found && iterator->NextEvent(&event) == JResult::SUCCESS)
        if (event->EventKind() == kind) found = event;
    iterator->Dispose();
    return found;
}

}  // namespace zjdwp::test
