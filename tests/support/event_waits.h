// Bounded waits for event sets in tests: a set that does not come within the bound gives the connection up,
// which ends the wait, so that the test fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "tests/support/event_sets.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

// Generous bound for a set the fake debuggee sends.
constexpr std::chrono::milliseconds kEventBound{10000};

// The next set, taken as a host takes it; null, with a failure recorded, when none comes within the bound
// or the queue has ended.
EventSetPtr WaitForSet(JVirtualMachine* vm, std::chrono::milliseconds bound = kEventBound);
// The same, the set seen and disposed of; false, with a failure recorded, when none comes.
bool WaitForSet(JVirtualMachine* vm, SeenSet* seen, std::chrono::milliseconds bound = kEventBound);
// Takes sets until one holds an event of the kind and hands that one over, disposing of those before it.
// Null, with a failure recorded, when none comes within the bound or the queue ends.
EventSetPtr WaitForSetOf(JVirtualMachine* vm, uint8_t kind, std::chrono::milliseconds bound = kEventBound);

// The events of the set in order; the set keeps them.
std::vector<JEvent*> EventsOf(JEventSet& set);
// Their kinds, in packet order.
std::vector<uint8_t> EventKinds(JEventSet& set);

// The first event of the set that is an Event (and passes the test); null when it holds none.
template <class Event, class Test>
Event* FindEvent(JEventSet& set, Test test) {
    for (JEvent* event : EventsOf(set))
        if (auto* found = dynamic_cast<Event*>(event); found && test(*found)) return found;
    return nullptr;
}

template <class Event>
Event* FindEvent(JEventSet& set) {
    return FindEvent<Event>(set, [](const Event&) { return true; });
}

}  // namespace zjdwp::test
