/*
 * Sets up method entry and exit requests that suspend all threads and add no modifier of their
 * own.
 */
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"

JMethodEntryRequest::JMethodEntryRequest(JVirtualMachine* vm)
    : JEventRequest(vm, JEventKind::METHOD_ENTRY, JSuspendPolicy::ALL) {}

JMethodExitRequest::JMethodExitRequest(JVirtualMachine* vm)
    : JEventRequest(vm, JEventKind::METHOD_EXIT, JSuspendPolicy::ALL) {}
