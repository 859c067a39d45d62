// Events: the queue the host drains, the sets the debuggee sends and the events in them.
//
// One pass of the host: WaitForVMEvent, RemoveNoWait, EventIterator, NextEvent until NOT_FOUND (41), the
// events' own operations, Resume, DisposeAllEvents, Dispose. Objects that events hand out (locations,
// threads, values) belong to the host and end with their Dispose; types, fields and methods belong to the
// type registry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zjdwp/event_requests.h"
#include "zjdwp/export.h"
#include "zjdwp/locations.h"
#include "zjdwp/mirror.h"
#include "zjdwp/protocol.h"
#include "zjdwp/wire.h"

class JEvent;
class JEventIterator;
class JEventRequest;
class JEventSet;
class JField;
class JMethod;
class JObjectReference;
class JReferenceType;
class JThreadReference;
class JValue;

namespace zjdwp {
class EventDecoder;
class EventSetQueue;
struct Transport;
struct WireValue;
namespace platform {
class ManualResetEvent;
}
}  // namespace zjdwp

// The virtual machine's single queue of event sets, oldest first. Read it from JVirtualMachine::m_eventQueue.
// Once the connection is given up (Invalidate, JDispose, Exit, Dispose) every wait answers VM_DEAD (112),
// even with sets still queued. A lost connection alone does not end it: its VM_DISCONNECTED set can be
// taken out. Any number of host threads may wait at once; a thread waiting when Dispose is called returns
// VM_DEAD before Dispose returns.
class ZJDWP_API JEventQueue : public JMirror {
  public:
    JEventQueue(const JEventQueue&) = delete;
    JEventQueue& operator=(const JEventQueue&) = delete;

    // Blocks until a set is queued (0); removes nothing. VM_DEAD once the connection is given up.
    int32_t WaitForVMEvent();
    // The oldest set, which then belongs to the caller; NOT_FOUND (41) and null when none is queued.
    int32_t RemoveNoWait(JEventSet** set);
    // Waits for the oldest set and takes it out: at most timeout milliseconds (0 or below: no limit), then
    // NOT_FOUND (41) and null; VM_DEAD once the connection is given up.
    int32_t Remove(int64_t timeout, JEventSet** set);

  private:
    friend class JVirtualMachine;
    friend struct zjdwp::Transport;

    JEventQueue(JVirtualMachine* vm, std::shared_ptr<zjdwp::EventSetQueue> queue);
    ~JEventQueue() override;

    // The decoder's: queues the set, or answers VM_DEAD and leaves it with the caller.
    int32_t Add(JEventSet* set);
    // Disposes of every queued set and its events, whether or not the connection was given up.
    void DisposeAllEvents();

    // Held by every waiting thread as well: Dispose destroys this object, never the queue under a wait.
    std::shared_ptr<zjdwp::EventSetQueue> m_queue;
};

// One composite event packet: its events in packet order. Belongs to the host once taken from the queue.
class ZJDWP_API JEventSet : public JMirror {
  public:
    // The debuggee sends every set as one Event.Composite command.
    ZJDWP_COMMAND_SET(Event, ZJDWP_EVENT_COMMANDS)

    JEventSet(const JEventSet&) = delete;
    JEventSet& operator=(const JEventSet&) = delete;

    // A new iterator over the events present now; release it with JEventIterator::Dispose.
    int32_t EventIterator(JEventIterator** iterator);
    // Resumes the whole debuggee (VirtualMachine.Resume), whatever the set's suspend policy.
    int32_t Resume();
    // Disposes of every event of the set and empties it.
    void DisposeAllEvents();
    // Deletes the set; events still in it are not disposed of, so call DisposeAllEvents first.
    void Dispose();

    // The JSuspendPolicy the debuggee applied for the packet.
    int32_t SuspendPolicy() const { return m_suspendPolicy; }

  private:
    friend class JVirtualMachine;
    friend class JEventQueue;
    friend class zjdwp::EventDecoder;

    JEventSet(JVirtualMachine* vm, int32_t suspendPolicy);
    ~JEventSet() override;
    // Takes the event over, also when it cannot be appended.
    int32_t AddTail(JEvent* event);

    std::vector<JEvent*> m_events;
    int32_t m_suspendPolicy;
};

// Walks the events of a set once; the events stay the set's.
class ZJDWP_API JEventIterator {
  public:
    JEventIterator(const JEventIterator&) = delete;
    JEventIterator& operator=(const JEventIterator&) = delete;

    // The next event, or NOT_FOUND (41) with null past the last, as often as asked.
    int32_t NextEvent(JEvent** event);
    // Deletes the iterator, not the events.
    void Dispose();

  private:
    friend class JEventSet;
    explicit JEventIterator(const std::vector<JEvent*>& events);
    ~JEventIterator() = default;

    std::vector<JEvent*> m_events;
    size_t m_next = 0;
};

// --- Events: only the decoder makes them; the host tells them apart by their class ---

class ZJDWP_API JEvent : public JMirror {
  public:
    JEvent(const JEvent&) = delete;
    JEvent& operator=(const JEvent&) = delete;

    // The request the event answers, which belongs to the request manager; null (and SUCCESS) when none is
    // registered under the event's request ID, as for events the debuggee sends unasked.
    int32_t Request(JEventRequest** request) const;
    // Deletes the event and what it owns.
    virtual void Dispose() = 0;

    uint8_t EventKind() const { return m_eventKind; }
    int32_t RequestID() const { return m_requestID; }

    struct FreeText {
        void operator()(wchar_t* text) const;
    };
    // A malloc'd text that an event owns.
    using OwnedText = std::unique_ptr<wchar_t, FreeText>;

  protected:
    JEvent(JVirtualMachine* vm, uint8_t kind, int32_t requestID)
        : JMirror(vm), m_eventKind(kind), m_requestID(requestID) {}
    ~JEvent() override = default;

    // A new mirror of the thread, for the events that name one.
    int32_t MakeThread(const uint8_t* threadID, JThreadReference** thread) const;

    uint8_t m_eventKind;
    int32_t m_requestID;
};

// An event at a code location, in a thread.
class ZJDWP_API JLocatableEvent : public JEvent, public JILocatable {
  public:
    // A new location holding its own copy of the event's location; the caller disposes of it.
    int32_t Location(JLocation** location) override;
    // A new mirror of the event's thread, one per call; the caller disposes of it.
    int32_t Thread(JThreadReference** thread) const;

    const JDWPLocation& LocationRecord() const { return *m_location; }
    const uint8_t* ThreadID() const { return m_threadID; }

  protected:
    JLocatableEvent(JVirtualMachine* vm, uint8_t kind, int32_t requestID, const uint8_t* threadID,
                    std::unique_ptr<JDWPLocation> location);
    ~JLocatableEvent() override;

    // The method at the event's location, from the registry's mirror of its type.
    int32_t MethodAtLocation(JMethod** method) const;

    std::unique_ptr<JDWPLocation> m_location;
    uint8_t m_threadID[8] = {};
};

class ZJDWP_API JBreakpointEvent : public JLocatableEvent {
  public:
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JBreakpointEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                     std::unique_ptr<JDWPLocation> location);
    ~JBreakpointEvent() override = default;
};

class ZJDWP_API JStepEvent : public JLocatableEvent {
  public:
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JStepEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
               std::unique_ptr<JDWPLocation> location);
    ~JStepEvent() override = default;
};

class ZJDWP_API JMethodEntryEvent : public JLocatableEvent {
  public:
    // The method entered; it belongs to its type.
    int32_t Method(JMethod** method) const;
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JMethodEntryEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                      std::unique_ptr<JDWPLocation> location);
    ~JMethodEntryEvent() override = default;
};

class ZJDWP_API JMethodExitEvent : public JLocatableEvent {
  public:
    // The method left; it belongs to its type.
    int32_t Method(JMethod** method) const;
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JMethodExitEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                     std::unique_ptr<JDWPLocation> location);
    ~JMethodExitEvent() override = default;
};

// An exception thrown at the event's location.
class ZJDWP_API JExceptionEvent : public JLocatableEvent {
  public:
    // A new value for the exception object, which the caller disposes of.
    int32_t Exception(JObjectReference** exception) const;
    // A new location of the handler that catches it; INVALID_LOCATION (24) for an uncaught exception.
    int32_t CatchLocation(JLocation** location) const;
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    // A null catch location stands for an uncaught exception.
    JExceptionEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                    std::unique_ptr<JDWPLocation> location, uint8_t exceptionTag, const uint8_t* exceptionID,
                    std::unique_ptr<JDWPLocation> catchLocation);
    ~JExceptionEvent() override;

    std::unique_ptr<JDWPLocation> m_catchLocation;
    uint8_t m_exceptionTag;
    uint8_t m_exceptionID[8] = {};
};

// A watched field was read or written, in an object or (object ID 0) in its type.
class ZJDWP_API JFieldEvent : public JLocatableEvent {
  public:
    // The field; it belongs to its declaring type.
    int32_t Field(JField** field) const;
    // A new value for the object whose field it is; NULL_POINTER (100) for a static field.
    int32_t Object(JObjectReference** object) const;
    // A new value read from the debuggee now: the field's value in the object, or in its type.
    int32_t ValueCurrent(JValue** value) const;

  protected:
    JFieldEvent(JVirtualMachine* vm, uint8_t kind, int32_t requestID, const uint8_t* threadID,
                std::unique_ptr<JDWPLocation> location, uint8_t typeTag, const uint8_t* typeID,
                const uint8_t* fieldID, uint8_t objectTag, const uint8_t* objectID);
    ~JFieldEvent() override = default;

    // The declaring type and the field in it.
    int32_t Resolve(JReferenceType** type, JField** field) const;

    uint8_t m_typeTag;
    uint8_t m_typeID[8] = {};
    uint8_t m_fieldID[8] = {};
    uint8_t m_objectTag;
    uint8_t m_objectID[8] = {};
    bool m_objectIsNull;
};

class ZJDWP_API JFieldAccessEvent : public JFieldEvent {
  public:
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JFieldAccessEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                      std::unique_ptr<JDWPLocation> location, uint8_t typeTag, const uint8_t* typeID,
                      const uint8_t* fieldID, uint8_t objectTag, const uint8_t* objectID);
    ~JFieldAccessEvent() override = default;
};

class ZJDWP_API JFieldModificationEvent : public JFieldEvent {
  public:
    // A new value for what the field is set to, which the caller disposes of; NOT_IMPLEMENTED (99) for a
    // primitive value, which is no object.
    int32_t ValueToBe(JValue** value) const;
    void Dispose() override;

    uint8_t ValueTag() const { return m_valueTag; }

  private:
    friend class zjdwp::EventDecoder;
    JFieldModificationEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                            std::unique_ptr<JDWPLocation> location, uint8_t typeTag, const uint8_t* typeID,
                            const uint8_t* fieldID, uint8_t objectTag, const uint8_t* objectID,
                            const zjdwp::WireValue& value);
    ~JFieldModificationEvent() override = default;

    uint8_t m_valueTag;
    uint8_t m_value[8] = {};   // the object ID of an object value
    uint64_t m_valueBits = 0;  // a primitive value's bits
};

// A type was prepared; the decoder registered it unless it is an interface or a built-in kind.
class ZJDWP_API JClassPrepareEvent : public JEvent {
  public:
    // The registry's mirror of the type, registered anew if it was removed since; NOT_IMPLEMENTED (99) for an
    // interface and INVALID_CLASS (21) for a built-in kind's pseudo-class, which are no reference types.
    int32_t ReferenceType(JReferenceType** type) const;
    // A new mirror of the thread that prepared it; the caller disposes of it.
    int32_t Thread(JThreadReference** thread) const;
    void Dispose() override;

    const wchar_t* Signature() const { return m_signature.get(); }
    uint8_t TypeTag() const { return m_typeTag; }
    int32_t ClassStatus() const { return m_status; }

  private:
    friend class zjdwp::EventDecoder;
    JClassPrepareEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID, uint8_t typeTag,
                       const uint8_t* typeID, OwnedText signature, int32_t status);
    ~JClassPrepareEvent() override = default;

    uint8_t m_threadID[8] = {};
    uint8_t m_typeTag;
    uint8_t m_typeID[8] = {};
    OwnedText m_signature;
    int32_t m_status;  // JClassStatus bits
};

// A type was unloaded; its mirror is gone from the registry's look-ups (it lives on, IsUnloaded, until the
// virtual machine is disposed).
class ZJDWP_API JClassUnloadEvent : public JEvent {
  public:
    void Dispose() override;

    const wchar_t* Signature() const { return m_signature.get(); }
    // The display name of the signature (APP.PKG_A).
    const wchar_t* TypeName() const { return m_typeName.get(); }

  private:
    friend class zjdwp::EventDecoder;
    JClassUnloadEvent(JVirtualMachine* vm, int32_t requestID, OwnedText signature, OwnedText typeName);
    ~JClassUnloadEvent() override = default;

    OwnedText m_signature;
    OwnedText m_typeName;
};

class ZJDWP_API JThreadStartEvent : public JEvent {
  public:
    // A new mirror of the thread; the caller disposes of it.
    int32_t Thread(JThreadReference** thread) const;
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JThreadStartEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID);
    ~JThreadStartEvent() override = default;

    uint8_t m_threadID[8] = {};
};

class ZJDWP_API JThreadDeathEvent : public JEvent {
  public:
    // A new mirror of the thread; the caller disposes of it.
    int32_t Thread(JThreadReference** thread) const;
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JThreadDeathEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID);
    ~JThreadDeathEvent() override = default;

    uint8_t m_threadID[8] = {};
};

// The debuggee started; the first event of every connection.
class ZJDWP_API JVMStartEvent : public JEvent {
  public:
    // A new mirror of the debuggee's initial thread; the caller disposes of it.
    int32_t Thread(JThreadReference** thread) const;
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JVMStartEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID);
    ~JVMStartEvent() override = default;

    uint8_t m_threadID[8] = {};
};

// The debuggee ended; the connection counts as lost from this event on.
class ZJDWP_API JVMDeathEvent : public JEvent {
  public:
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JVMDeathEvent(JVirtualMachine* vm, int32_t requestID);
    ~JVMDeathEvent() override = default;
};

// The connection to the debuggee was lost (kind 100); the library makes this event itself.
class ZJDWP_API JVMDisconnectEvent : public JEvent {
  public:
    void Dispose() override;

  private:
    friend class zjdwp::EventDecoder;
    JVMDisconnectEvent(JVirtualMachine* vm, int32_t requestID);
    ~JVMDisconnectEvent() override = default;
};
