#include "zjdwp/virtual_machine.h"

#include <cstdlib>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/text.h"
#include "core/transport.h"
#include "core/type_registry.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/events.h"

using namespace zjdwp;

JVirtualMachine::JVirtualMachine(JVMAcceptConnector* connection)
    : JMirror(this),
      m_transport(std::make_unique<Transport>(connection)),
      m_registry(std::make_unique<TypeRegistry>(this, &m_transport->link->idSizes)) {}

JVirtualMachine::~JVirtualMachine() {
    std::free(m_vmName);
    std::free(m_description);
    std::free(m_vmVersion);
    if (m_eventQueue) {
        m_eventQueue->DisposeAllEvents();
        delete m_eventQueue;
    }
    delete m_eventRequestManager;
    m_registry.reset();
}

int32_t JVirtualMachine::Initialize() {
    return Guarded([&] {
        m_eventQueue = new JEventQueue(this, m_transport->link->eventSets);
        m_eventRequestManager = new JEventRequestManager(this);
        m_transport->Start(this);
        return JResult::SUCCESS;
    });
}

void JVirtualMachine::AnnouncedIDSizes(int32_t* field, int32_t* method, int32_t* object, int32_t* refType,
                                       int32_t* frame) const {
    *field = FieldIDSize();
    *method = MethodIDSize();
    *object = ObjectIDSize();
    *refType = RefTypIDSize();
    *frame = FrameIDSize();
}

int64_t JVirtualMachine::DroppedCommands() const {
    return m_transport->link->droppedCommands.load(std::memory_order_relaxed);
}

int64_t JVirtualMachine::DroppedEventSets() const {
    return m_transport->link->droppedEventSets.load(std::memory_order_relaxed);
}

bool JVirtualMachine::IsConnected() const {
    return m_transport->link->Accepting();
}

int32_t JVirtualMachine::InitVM() {
    int32_t result = IDSizes();
    if (result == JResult::SUCCESS) result = Version();
    if (result == JResult::SUCCESS) result = Capabilities();
    if (result != JResult::SUCCESS && m_transport->connection) m_transport->connection->Close();
    return result;
}

int32_t JVirtualMachine::IDSizes() {
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_IDSizes);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        int32_t sizes[5] = {-1, -1, 4, -1, -1};
        JDWPReader in(this, reply.get());
        for (int32_t& size : sizes) in.ReadInt(&size);
        if (in.Result()) return in.Result();
        // IDs are kept in 8 bytes: a debuggee announcing other widths cannot be served.
        for (int32_t size : sizes)
            if (!IsUsableIdSize(size)) return JDWPError::INTERNAL;
        m_transport->AnnounceSizes(sizes);
        return JResult::SUCCESS;
    });
}

int32_t JVirtualMachine::Version() {
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_Version);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        wchar_t* read[3] = {};
        in.ReadString(&read[0]);
        OwnedText description(read[0]);
        in.SkipInt();  // JDWP major version
        in.SkipInt();  // JDWP minor version
        in.ReadString(&read[1]);
        OwnedText vmVersion(read[1]);
        in.ReadString(&read[2]);
        OwnedText vmName(read[2]);
        // A reply cut short is no answer: the texts stay as they were.
        if (int32_t result = in.Result()) return result;
        std::free(m_description);
        std::free(m_vmVersion);
        std::free(m_vmName);
        m_description = description.release();
        m_vmVersion = vmVersion.release();
        m_vmName = vmName.release();
        return JResult::SUCCESS;
    });
}

int32_t JVirtualMachine::Capabilities() {
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_Capabilities);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        bool* capabilities[] = {&m_canWatchFieldModification, &m_canWatchFieldAccess,
                                &m_canGetBytecodes,           &m_canGetSyntheticAttribute,
                                &m_canGetOwnedMonitorInfo,    &m_canGetCurrentContendedMonitor,
                                &m_canGetMonitorInfo};
        bool read[7] = {};
        for (bool& capability : read) in.ReadBoolean(&capability);
        // A reply cut short claims nothing.
        if (int32_t result = in.Result()) return result;
        for (size_t i = 0; i < 7; ++i) *capabilities[i] = read[i];
        return JResult::SUCCESS;
    });
}

int32_t JVirtualMachine::Invalidate() {
    m_transport->GiveUp();
    return JResult::SUCCESS;
}

int32_t JVirtualMachine::JDispose() {
    const int32_t result = Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_Dispose);
        return command.Execute();
    });
    m_transport->GiveUp();
    return result;
}

// Host threads may still wait in the library: they all return VM_DEAD, and nothing they touch is freed under
// them. Commands hold the link; event-queue waits hold the queue and are let go before the queue goes; a
// fetch under way ends (failing, the connection being lost) before the mirrors go, and one that starts later
// finds the connection disposed.
void JVirtualMachine::Dispose() {
    const std::shared_ptr<VMLink> link = m_transport->link;
    // First: the set of a connection closing under the host (its VM_DISCONNECTED) must not reach a waiter.
    link->eventSets->Close();
    m_transport->Shutdown();
    std::lock_guard<std::recursive_mutex> hold(link->sharedMirrorLock);
    link->disposed = true;
    delete this;
}

// --- The request manager's request-ID map; a virtual machine that was never initialised has no manager and
// so no requests ---

int32_t JVirtualMachine::AddToEvtReqMap(int32_t id, JEventRequest* request) const {
    if (!m_eventRequestManager) return JDWPError::INTERNAL;
    return m_eventRequestManager->AddToReqIDMap(id, request);
}

bool JVirtualMachine::FindFromEvtReqMap(int32_t id, JEventRequest** request) const {
    if (!m_eventRequestManager) {
        *request = nullptr;
        return false;
    }
    return m_eventRequestManager->FindRequestFromIDMap(id, request);
}

int32_t JVirtualMachine::RemoveFromEvtReqMap(int32_t id) const {
    if (!m_eventRequestManager) return JResult::SUCCESS;
    return m_eventRequestManager->RemoveRequestFromIDMap(id);
}
