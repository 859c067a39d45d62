// The request-ID map, reached from any mirror through its virtual machine's request manager.
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/virtual_machine.h"

int32_t JMirror::AddToEvtReqMap(int32_t id, JEventRequest* request) const {
    return m_vm->AddToEvtReqMap(id, request);
}

bool JMirror::FindFromEvtReqMap(int32_t id, JEventRequest** request) const {
    return m_vm->FindFromEvtReqMap(id, request);
}

int32_t JMirror::RemoveFromEvtReqMap(int32_t id) const {
    return m_vm->RemoveFromEvtReqMap(id);
}

// A virtual machine that was never initialised has no manager and so no requests.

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
