// The drainer: one host thread that takes every event set off the virtual machine's queue as it comes,
// counts its events, drops the sets that suspended nothing and hands the others to the scenario.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "tests/soak/verdict.h"
#include "tests/support/event_sets.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::soak {

using test::EventSetPtr;
using test::FirstOfKind;

class EventDrain {
  public:
    EventDrain(JVirtualMachine* vm, Counters* counters);
    // Joins the thread: the queue must have ended (the connection given up) by then.
    ~EventDrain();
    EventDrain(const EventDrain&) = delete;
    EventDrain& operator=(const EventDrain&) = delete;

    // The next set that suspended the debuggee or tells of its end, oldest first. Null when none comes within
    // the limit or the queue has ended (*ended then holds the queue's answer).
    EventSetPtr WaitForNext(std::chrono::milliseconds limit, int32_t* ended);
    // Waits for the queue to end once the connection is given up; false when it does not within the limit.
    bool WaitForEnd(std::chrono::milliseconds limit);

  private:
    void Run();

    JVirtualMachine* m_vm;
    Counters* m_counters;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<EventSetPtr> m_sets;  // guarded by m_lock
    bool m_ended = false;            // guarded by m_lock
    int32_t m_endResult = 0;         // guarded by m_lock
    std::thread m_thread;
};

}  // namespace zjdwp::soak
