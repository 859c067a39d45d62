/*
 * Puts a time bound on the queue waits and turns a missing set into a recorded test failure. Both
 * other waits go through the first WaitForSet, which owns the watchdog.
 */
#include "tests/support/event_waits.h"

#include <algorithm>

#include "tests/support/watchdog.h"

namespace zjdwp::test {

using std::chrono::milliseconds;

EventSetPtr WaitForSet(JVirtualMachine* vm, milliseconds bound) {
    Watchdog watchdog(vm, bound);
    EventSetPtr set;
    const int32_t result = RemoveNextSet(vm, &set);
    // Asked before the result is judged: running out of time ends the wait too, and would
    // otherwise be reported as a queue that ended by itself.
    if (watchdog.Dismiss()) {
        ADD_FAILURE() << "no event set within " << bound.count() << " ms";
        return nullptr;
    }
    if (result != JResult::SUCCESS) {
        ADD_FAILURE() << "the event queue ended (" << result << ")";
        return nullptr;
    }
    return set;
}

bool WaitForSet(JVirtualMachine* vm, SeenSet* seen, milliseconds bound) {
    const EventSetPtr set = WaitForSet(vm, bound);
    if (!set) return false;
    *seen = SeenSet::Of(*set);
    return true;
}

EventSetPtr WaitForSetOf(JVirtualMachine* vm, uint8_t kind, milliseconds bound) {
    // One deadline covers all the sets taken: if others use up 4000 of 10000 ms, the next wait
    // gets about 6000.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        EventSetPtr set = WaitForSet(vm, std::max(left, milliseconds(0)));
        if (!set) {
            // WaitForSet has already recorded why its last wait failed; this adds the kind and the
            // whole bound.
            ADD_FAILURE() << "no event set with an event of kind " << int{kind} << " within " << bound.count()
                          << " ms";
            return nullptr;
        }
        if (FirstOfKind(*set, kind)) return set;
    }
}

std::vector<JEvent*> EventsOf(JEventSet& set) {
    std::vector<JEvent*> events;
    JEventIterator* iterator = nullptr;
    EXPECT_EQ(set.EventIterator(&iterator), JResult::SUCCESS);
    // EXPECT_EQ does not return on failure, so a null iterator must be caught here.
    if (!iterator) return events;
    for (JEvent* event = nullptr; iterator->NextEvent(&event) == JResult::SUCCESS;) events.push_back(event);
    iterator->Dispose();
    return events;
}

std::vector<uint8_t> EventKinds(JEventSet& set) {
    std::vector<uint8_t> kinds;
    for (const JEvent* event : EventsOf(set)) kinds.push_back(event->EventKind());
    return kinds;
}

}  // namespace zjdwp::test
