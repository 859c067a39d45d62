// The debuggee's start and end, and the end of the connection.
#include "zjdwp/constants.h"
#include "zjdwp/events.h"

// Of the events here only this one keeps a thread, whose ID is copied from the caller's buffer.
JVMStartEvent::JVMStartEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID)
    : JEvent(vm, JEventKind::VM_START, requestID) {
    CopyThreadID(m_threadID, threadID);
}

// Makes the thread mirror from the stored ID on request.
int32_t JVMStartEvent::Thread(JThreadReference** thread) const {
    return MakeThread(m_threadID, thread);
}

void JVMStartEvent::Dispose() {
    delete this;
}

// Carries no thread, so the request ID is all there is to read.
JVMDeathEvent::JVMDeathEvent(JVirtualMachine* vm, int32_t requestID)
    : JEvent(vm, JEventKind::VM_DEATH, requestID) {}

void JVMDeathEvent::Dispose() {
    delete this;
}

JVMDisconnectEvent::JVMDisconnectEvent(JVirtualMachine* vm, int32_t requestID)
    : JEvent(vm, JEventKind::VM_DISCONNECTED, requestID) {}

void JVMDisconnectEvent::Dispose() {
    delete this;
}
