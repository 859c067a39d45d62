/*
 * Ties a breakpoint request to one code location: the constructor keeps the location's record and
 * adds it as a LocationOnly modifier, and Location makes a new JLocation from that record on each
 * call.
 */
#include <memory>

#include "core/guarded.h"
#include "events/event_request_modifier.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"

using namespace zjdwp;

JBreakpointRequest::JBreakpointRequest(JVirtualMachine* vm, const JLocation* location)
    : JEventRequest(vm, JEventKind::BREAKPOINT, JSuspendPolicy::ALL), m_location(location->Record()) {
    AddModifier(std::make_unique<ModifierInfo>(ModKind::LocationOnly, LocationModifier{m_location}));
}

int32_t JBreakpointRequest::Location(JLocation** location) {
    if (!location) return JDWPError::ILLEGAL_ARGUMENT;
    *location = nullptr;
    return Guarded([&] {
        *location = new JLocation(m_vm, m_location, false);
        return JResult::SUCCESS;
    });
}
