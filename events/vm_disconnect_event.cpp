/*
 * Represents the end of the connection, carrying only a request ID.
 */
#include "zjdwp/constants.h"
#include "zjdwp/events.h"

JVMDisconnectEvent::JVMDisconnectEvent(JVirtualMachine* vm, int32_t requestID)
    : JEvent(vm, JEventKind::VM_DISCONNECTED, requestID) {}

void JVMDisconnectEvent::Dispose() {
    delete this;
}
