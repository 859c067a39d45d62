/*
 * Builds the requests for class prepare and class unload events, which suspend the whole debuggee
 * by default.
 */
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"

JClassPrepareRequest::JClassPrepareRequest(JVirtualMachine* vm)
    : JEventRequest(vm, JEventKind::CLASS_PREPARE, JSuspendPolicy::ALL) {}

JClassUnloadRequest::JClassUnloadRequest(JVirtualMachine* vm)
    : JEventRequest(vm, JEventKind::CLASS_UNLOAD, JSuspendPolicy::ALL) {}
