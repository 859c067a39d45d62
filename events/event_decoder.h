// Turns one composite event packet into one event set. Runs on the dispatcher thread, which alone files
// replies: it never sends a command, so every registry operation it uses answers from what is at hand.
#pragma once

#include <cstdint>
#include <memory>

#include "core/packet.h"
#include "core/packet_reader.h"
#include "core/type_registry.h"
#include "zjdwp/events.h"
#include "zjdwp/owners.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

using EventSetPtr = OwnedEventSet;

class EventDecoder {
  public:
    // Every event of the packet in one set, or the first failure and nothing: the events of a packet are
    // delivered all together or not at all. On the way the type registry follows class prepare and unload,
    // and a VM_DEATH counts the connection lost.
    static int32_t Decode(JVirtualMachine* vm, const JDWPMessage& packet, EventSetPtr* set);
    // Resumes what an event set that cannot be decoded suspended: nothing for NONE, the thread of its first
    // readable event for EVENT_THREAD (the whole debuggee when none can be read), the debuggee for ALL.
    // Nothing waits for the reply: this runs on the dispatcher.
    static void ResumeDropped(JVirtualMachine* vm, const JDWPMessage& packet);

  private:
    struct EventDisposer {
        void operator()(JEvent* event) const { event->Dispose(); }
    };
    using EventPtr = std::unique_ptr<JEvent, EventDisposer>;

    EventDecoder(JVirtualMachine* vm, const JDWPMessage& packet)
        : m_vm(vm), m_registry(TypeRegistry::Of(*vm)), m_in(vm, &packet) {}

    int32_t ReadEvents(JEventSet* set);
    // The thread of the packet's first event, after the suspend policy; false when it cannot be read.
    static bool ReadFirstThread(JDWPReader& in, uint8_t* threadID);
    int32_t ReadEvent(EventPtr* event);
    // The payload of one kind; INVALID_EVENT_TYPE (102) for a kind that cannot be decoded.
    int32_t ReadPayload(uint8_t kind, int32_t requestID, EventPtr* event);

    // --- One reader per payload layout ---
    template <class Event>
    int32_t ReadThreadEvent(int32_t requestID, EventPtr* event);
    template <class Event>
    int32_t ReadLocatedEvent(int32_t requestID, EventPtr* event);
    int32_t ReadException(int32_t requestID, EventPtr* event);
    int32_t ReadFieldAccess(int32_t requestID, EventPtr* event);
    int32_t ReadFieldModification(int32_t requestID, EventPtr* event);
    int32_t ReadClassPrepare(int32_t requestID, EventPtr* event);
    int32_t ReadClassUnload(int32_t requestID, EventPtr* event);

    // What field access and field modification share: thread, location, field and object.
    struct FieldPayload {
        uint8_t threadID[8] = {};
        std::unique_ptr<JDWPLocation> location;
        uint8_t typeTag = 0;
        uint8_t typeID[8] = {};
        uint8_t fieldID[8] = {};
        uint8_t objectTag = 0;
        uint8_t objectID[8] = {};
    };
    int32_t ReadFieldPayload(FieldPayload* payload);

    // --- Keeping the registry in step ---
    // Registers a prepared type unless it is known already. A built-in kind's mirror reads its
    // pseudo-class's fields, which cannot be asked for here: it is left alone.
    int32_t RegisterPrepared(uint8_t typeTag, const uint8_t* typeID, const wchar_t* signature,
                             int32_t status);
    // Takes the mirror registered under the signature, if any, out of the look-ups.
    void ForgetUnloaded(const wchar_t* signature);

    JVirtualMachine* m_vm;
    TypeRegistry& m_registry;
    JDWPReader m_in;
    bool m_vmDied = false;
};

}  // namespace zjdwp
