/*
 * Sets up thread start and death requests that suspend all threads and add no modifier of their
 * own.
 */
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"

JThreadStartRequest::JThreadStartRequest(JVirtualMachine* vm)
    : JEventRequest(vm, JEventKind::THREAD_START, JSuspendPolicy::ALL) {}

JThreadDeathRequest::JThreadDeathRequest(JVirtualMachine* vm)
    : JEventRequest(vm, JEventKind::THREAD_DEATH, JSuspendPolicy::ALL) {}
