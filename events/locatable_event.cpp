// Events at a code location: breakpoints, steps, method entry and exit.
#include <memory>
#include <utility>

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/locations.h"

using namespace zjdwp;

namespace {

// Lets a unique_ptr end a location mirror through Dispose instead of delete.
struct DisposeLocation {
    void operator()(JLocation* location) const { location->Dispose(); }
};

}  // namespace

// Takes ownership of the location, which must not be null: Location and MethodAtLocation
// dereference it unchecked. The thread ID is copied, so the caller's buffer may go afterwards.
JLocatableEvent::JLocatableEvent(JVirtualMachine* vm, uint8_t kind, int32_t requestID,
                                 const uint8_t* threadID, std::unique_ptr<JDWPLocation> location)
    : JEvent(vm, kind, requestID), m_location(std::move(location)) {
    CopyThreadID(m_threadID, threadID);
}

JLocatableEvent::~JLocatableEvent() = default;

// Each call makes a new mirror from the stored location, so two calls give two separate objects.
// The output stays null if making it throws.
int32_t JLocatableEvent::Location(JLocation** location) {
    *location = nullptr;
    return Guarded([&] {
        *location = new JLocation(m_vm, *m_location, false);
        return JResult::SUCCESS;
    });
}

// Only the ID is stored; the thread mirror is made on request.
int32_t JLocatableEvent::Thread(JThreadReference** thread) const {
    return MakeThread(m_threadID, thread);
}

// Shared by the method entry and exit events. It makes a location mirror just to ask it for its
// method.
int32_t JLocatableEvent::MethodAtLocation(JMethod** method) const {
    *method = nullptr;
    return Guarded([&] {
        // The location is disposed when the lambda returns, so the method handed out must not
        // depend on it.
        std::unique_ptr<JLocation, DisposeLocation> at(new JLocation(m_vm, *m_location, false));
        return at->Method(method);
    });
}

JBreakpointEvent::JBreakpointEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                                   std::unique_ptr<JDWPLocation> location)
    : JLocatableEvent(vm, JEventKind::BREAKPOINT, requestID, threadID, std::move(location)) {}

// The event must have been made with new, and no member may be used after this call.
void JBreakpointEvent::Dispose() {
    delete this;
}

JStepEvent::JStepEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                       std::unique_ptr<JDWPLocation> location)
    : JLocatableEvent(vm, JEventKind::SINGLE_STEP, requestID, threadID, std::move(location)) {}

void JStepEvent::Dispose() {
    delete this;
}

JMethodEntryEvent::JMethodEntryEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                                     std::unique_ptr<JDWPLocation> location)
    : JLocatableEvent(vm, JEventKind::METHOD_ENTRY, requestID, threadID, std::move(location)) {}

int32_t JMethodEntryEvent::Method(JMethod** method) const {
    return MethodAtLocation(method);
}

void JMethodEntryEvent::Dispose() {
    delete this;
}

JMethodExitEvent::JMethodExitEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                                   std::unique_ptr<JDWPLocation> location)
    : JLocatableEvent(vm, JEventKind::METHOD_EXIT, requestID, threadID, std::move(location)) {}

int32_t JMethodExitEvent::Method(JMethod** method) const {
    return MethodAtLocation(method);
}

void JMethodExitEvent::Dispose() {
    delete this;
}
