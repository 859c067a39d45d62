// JVirtualMachine: one connection to one debuggee.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/export.h"
#include "zjdwp/mirror.h"
#include "zjdwp/protocol.h"
#include "zjdwp/threads.h"
#include "zjdwp/types.h"

class JEventQueue;
class JEventRequest;
class JEventRequestManager;
class JStringReference;
class JVMAcceptConnector;

namespace zjdwp {
struct Transport;
class TypeRegistry;
}  // namespace zjdwp

// Made by JListeningConnector::Accept with its transport threads already running. Call InitVM once before
// any other command; end with JDispose (or Exit) and then Dispose, which destroys the object.
class ZJDWP_API JVirtualMachine : public JMirror {
  public:
    ZJDWP_COMMAND_SET(VirtualMachine, ZJDWP_VIRTUAL_MACHINE_COMMANDS)

    // Takes a reference to the connection (when there is one).
    explicit JVirtualMachine(JVMAcceptConnector* connection);
    JVirtualMachine(const JVirtualMachine&) = delete;
    JVirtualMachine& operator=(const JVirtualMachine&) = delete;

    // --- Life of the connection ---

    // The start-up exchange: IDSizes, Version, Capabilities. On failure the connection is closed.
    int32_t InitVM();
    // Gives the connection up: every waiting command returns, every queue wait ends with VM_DEAD.
    int32_t Invalidate();
    // Sends VirtualMachine.Dispose, waits for its reply, then gives the connection up.
    int32_t JDispose();
    // Closes the connection, waits up to 1000 ms for each transport thread and destroys this object. Host
    // threads waiting in the library meanwhile return VM_DEAD first (see connection.h).
    void Dispose();

    // --- The debuggee as a whole ---

    // Suspend and resume every thread of the debuggee.
    int32_t Suspend();
    int32_t Resume();
    // Ends the debuggee with the exit code; the connection is given up afterwards whatever the answer.
    int32_t Exit(int32_t exitCode);
    // A new string in the debuggee, whose mirror the caller disposes of; *string is left alone on failure.
    int32_t CreateString(const wchar_t* text, JStringReference** string);
    // A new list of new mirrors of the debuggee's threads: the caller disposes of each and deletes the list.
    int32_t AllThreads(JThreadReferenceList** threads);
    // The Zemlo program units the debuggee has loaded, in its order. Every unit and built-in kind is
    // registered; the built-in kinds are not listed. The caller deletes the list only: the mirrors belong
    // to the registry.
    int32_t AllClasses(JReferenceTypeList** types);
    // The loaded types of that signature; the caller deletes the list only.
    int32_t ClassesBySignature(const wchar_t* signature, JReferenceTypeList** types);

    // --- What the debuggee announced (read directly) ---

    // The widths of field, method, object, reference type and frame IDs in bytes (-1 before InitVM; object
    // IDs default to 4).
    void AnnouncedIDSizes(int32_t* field, int32_t* method, int32_t* object, int32_t* refType,
                          int32_t* frame) const;

    // --- What the library dropped of what the debuggee sent, counted since the connection began ---

    // Commands other than the event sets a debuggee sends (Event.Composite): never taken for events.
    int64_t DroppedCommands() const;
    // Event sets that could not be decoded (an unknown event kind, a packet cut short); the library resumed
    // what each had suspended, by its suspend policy.
    int64_t DroppedEventSets() const;

    bool m_canWatchFieldModification = false;
    bool m_canWatchFieldAccess = false;
    bool m_canGetBytecodes = false;
    bool m_canGetSyntheticAttribute = false;
    bool m_canGetOwnedMonitorInfo = false;
    bool m_canGetCurrentContendedMonitor = false;
    bool m_canGetMonitorInfo = false;
    wchar_t* m_vmName = nullptr;
    wchar_t* m_description = nullptr;
    wchar_t* m_vmVersion = nullptr;

    // --- Events ---

    JEventQueue* m_eventQueue = nullptr;
    JEventRequestManager* m_eventRequestManager = nullptr;

  private:
    friend class JMirror;
    friend struct zjdwp::Transport;
    friend class zjdwp::TypeRegistry;

    ~JVirtualMachine() override;

    int32_t Initialize();
    int32_t IDSizes();
    int32_t Version();
    int32_t Capabilities();
    bool IsConnected() const;
    // The first loaded type of that signature, asked of the debuggee on every call; ILLEGAL_ARGUMENT when
    // none is loaded.
    int32_t TypeBySignature(const wchar_t* signature, JType** type);

    // Decodes an event packet into an event set and queues it; runs on the dispatcher thread.
    static int32_t HandleEvent(JVirtualMachine* vm, std::unique_ptr<JDWPMessage> packet);

    // Forward to the request manager's request-ID map.
    int32_t AddToEvtReqMap(int32_t id, JEventRequest* request) const;
    bool FindFromEvtReqMap(int32_t id, JEventRequest** request) const;
    int32_t RemoveFromEvtReqMap(int32_t id) const;

    std::unique_ptr<zjdwp::Transport> m_transport;
    // The type mirrors of this connection; destroyed before the transport.
    std::unique_ptr<zjdwp::TypeRegistry> m_registry;
};
