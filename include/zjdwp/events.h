// Events: the queue the host drains, the sets the debuggee sends and the events in them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zjdwp/export.h"
#include "zjdwp/mirror.h"

class JEvent;
class JEventIterator;
class JEventSet;

namespace zjdwp {
template <class T>
class JBlockingQueue;
struct Transport;
namespace platform {
class ManualResetEvent;
}
}  // namespace zjdwp

// The virtual machine's single queue of event sets, oldest first. Read it from JVirtualMachine::m_eventQueue.
// Once the connection is given up (Invalidate, JDispose, Exit, Dispose) every wait answers VM_DEAD (112).
class ZJDWP_API JEventQueue : public JMirror {
  public:
    JEventQueue(const JEventQueue&) = delete;
    JEventQueue& operator=(const JEventQueue&) = delete;

    // Blocks until a set is queued (0); removes nothing. VM_DEAD once the connection is given up.
    int32_t WaitForVMEvent();
    // The oldest set, which then belongs to the caller; NOT_FOUND (41) when none is queued.
    int32_t RemoveNoWait(JEventSet** set);

  private:
    friend class JVirtualMachine;
    friend struct zjdwp::Transport;

    JEventQueue(JVirtualMachine* vm, std::shared_ptr<zjdwp::platform::ManualResetEvent> stopEvent);
    ~JEventQueue() override;

    // The decoder's: queues the set, or answers VM_DEAD and leaves it with the caller.
    int32_t Add(JEventSet* set);
    // Disposes of every queued set and its events, whether or not the connection was given up.
    void DisposeAllEvents();

    std::unique_ptr<zjdwp::JBlockingQueue<JEventSet*>> m_queue;
};

// One composite event packet: its events in packet order. Belongs to the host once taken from the queue.
class ZJDWP_API JEventSet : public JMirror {
  public:
    JEventSet(const JEventSet&) = delete;
    JEventSet& operator=(const JEventSet&) = delete;

    // A new iterator over the events present now; release it with JEventIterator::Dispose.
    int32_t EventIterator(JEventIterator** iterator);
    // Disposes of every event of the set and empties it.
    void DisposeAllEvents();
    // Deletes the set; call DisposeAllEvents first.
    void Dispose();

    int32_t SuspendPolicy() const { return m_suspendPolicy; }

  private:
    friend class JVirtualMachine;
    friend class JEventQueue;

    JEventSet(JVirtualMachine* vm, int32_t suspendPolicy);
    ~JEventSet() override;
    int32_t AddTail(JEvent* event);

    std::vector<JEvent*> m_events;
    int32_t m_suspendPolicy;
};

// Walks the events of a set once.
class ZJDWP_API JEventIterator {
  public:
    JEventIterator(const JEventIterator&) = delete;
    JEventIterator& operator=(const JEventIterator&) = delete;

    // The next event (it stays the set's), or NOT_FOUND (41) with null past the last.
    int32_t NextEvent(JEvent** event);
    void Dispose();

  private:
    friend class JEventSet;
    explicit JEventIterator(const std::vector<JEvent*>& events);
    ~JEventIterator() = default;

    std::vector<JEvent*> m_events;
    size_t m_next = 0;
};

// Base of all events; the host tells them apart by their class.
class ZJDWP_API JEvent : public JMirror {
  public:
    JEvent(const JEvent&) = delete;
    JEvent& operator=(const JEvent&) = delete;

    uint8_t EventKind() const { return m_eventKind; }
    int32_t RequestID() const { return m_requestID; }
    virtual void Dispose() = 0;

  protected:
    JEvent(JVirtualMachine* vm, uint8_t kind, int32_t requestID)
        : JMirror(vm), m_eventKind(kind), m_requestID(requestID) {}
    ~JEvent() override = default;

    uint8_t m_eventKind;
    int32_t m_requestID;
};

// The connection to the debuggee was lost (kind 100); the library makes this event itself.
class ZJDWP_API JVMDisconnectEvent : public JEvent {
  public:
    void Dispose() override;

  private:
    friend class JVirtualMachine;
    JVMDisconnectEvent(JVirtualMachine* vm, int32_t requestID);
    ~JVMDisconnectEvent() override = default;
};

// Placeholder of the request manager: requests arrive with the events work.
class ZJDWP_API JEventRequestManager : public JMirror {
  private:
    friend class JVirtualMachine;
    explicit JEventRequestManager(JVirtualMachine* vm) : JMirror(vm) {}
    ~JEventRequestManager() override = default;
};
