// Taking event sets off a connected virtual machine's queue in tests, within a bound.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

constexpr auto kEventBound = std::chrono::seconds(10);

// The next set, or null with a failure recorded. A set that never comes gives the connection up, which ends
// the wait, so that the test fails instead of hanging.
inline EventSetPtr TakeSet(JVirtualMachine* vm) {
    auto waiting =
        std::async(std::launch::async, [queue = vm->m_eventQueue] { return queue->WaitForVMEvent(); });
    if (waiting.wait_for(kEventBound) != std::future_status::ready) {
        vm->Invalidate();
        waiting.get();
        ADD_FAILURE() << "no event set within " << kEventBound.count() << " s";
        return nullptr;
    }
    if (const int32_t result = waiting.get()) {
        ADD_FAILURE() << "the event queue ended (" << result << ")";
        return nullptr;
    }
    JEventSet* set = nullptr;
    EXPECT_EQ(vm->m_eventQueue->RemoveNoWait(&set), JResult::SUCCESS);
    return EventSetPtr(set);
}

// The events of the set in order; the set keeps them.
inline std::vector<JEvent*> EventsOf(JEventSet& set) {
    std::vector<JEvent*> events;
    JEventIterator* iterator = nullptr;
    EXPECT_EQ(set.EventIterator(&iterator), JResult::SUCCESS);
    if (!iterator) return events;
    for (JEvent* event = nullptr; iterator->NextEvent(&event) == JResult::SUCCESS;) events.push_back(event);
    iterator->Dispose();
    return events;
}

}  // namespace zjdwp::test
