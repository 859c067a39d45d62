// The event sets of one connection between the dispatcher, which queues them, and any number of host threads,
// which wait for them and take them. Shared: a host thread waiting in it holds it, so that Dispose of the
// virtual machine never frees it under the wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "platform/sync.h"

class JEventSet;

namespace zjdwp {

class EventSetQueue : public platform::Waitable {
  public:
    explicit EventSetQueue(std::shared_ptr<platform::ManualResetEvent> stop);

    // Queues the set, or answers VM_DEAD once the connection is given up and leaves it with the caller.
    int32_t Push(JEventSet* set);
    // Waits until a set is queued (SUCCESS, nothing removed), the limit passes (NOT_FOUND; none: no limit)
    // or the connection is given up (VM_DEAD, also with sets still queued).
    int32_t Wait(std::optional<std::chrono::milliseconds> limit);
    // The oldest set, taken out; NOT_FOUND at once when none is queued, VM_DEAD once the connection is given
    // up.
    int32_t TryPop(JEventSet** set);
    // Wait, then TryPop.
    int32_t Pop(std::optional<std::chrono::milliseconds> limit, JEventSet** set);
    // Every queued set, oldest first, whether or not the connection is given up: for the owner's teardown.
    std::deque<JEventSet*> TakeAll();
    // For Dispose: every wait ends with VM_DEAD from now on and nothing more is queued; this returns when no
    // thread is inside a wait any more.
    void Close();
    // How many threads wait in it now.
    int Waiters();

  private:
    bool Ended() const { return m_closed || m_stop->IsSet(); }
    int32_t PopLocked(JEventSet** set);

    std::shared_ptr<platform::ManualResetEvent> m_stop;
    // Guarded by the waitable's mutex.
    std::deque<JEventSet*> m_sets;
    int m_waiters = 0;
    bool m_closed = false;
};

}  // namespace zjdwp
