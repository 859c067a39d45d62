// The event sets of one connection between the dispatcher, which queues them, and any number of host threads,
// which wait for them and take them. Shared: a host thread waiting in it holds it, so that Dispose of the
// virtual machine never frees it under the wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

#include "platform/sync.h"

class JEventSet;

namespace zjdwp {

class EventSetQueue : public platform::Waitable {
  public:
    // Reads the connection for a host thread that waits here, so that a set can reach it straight from the
    // socket.
    class Reader {
      public:
        enum Outcome {
            kRead,   // read, or waited out the limit: look again
            kBusy,   // another thread reads, or wants to: wait for the set to be queued
            kEnded,  // the connection can be read no more
        };
        // Reads what arrives for at most `limit` (none: no limit), until an event set is decoded, the limit
        // passes or a command wants to read.
        virtual Outcome ReadFor(std::optional<std::chrono::milliseconds> limit) = 0;
        // Calls the thread inside ReadFor out of it.
        virtual void Interrupt() = 0;

      protected:
        ~Reader() = default;
    };

    explicit EventSetQueue(std::shared_ptr<platform::ManualResetEvent> stop);

    // Lets waiting host threads read the connection through `reader` until Close.
    void SetReader(Reader* reader);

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
    Reader* m_reader = nullptr;
    bool m_reading = false;  // a waiting thread is inside the reader
    std::thread::id m_readingThread;
};

}  // namespace zjdwp
