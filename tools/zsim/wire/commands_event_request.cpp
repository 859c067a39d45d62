// EventRequest: what the debugger wants to hear of. A request is refused, as a JVM's agent refuses it, when a
// modifier names what the debuggee does not have, or when its kind lacks the modifier that says where
// (a breakpoint's location, a step's thread, a watch's field).
#include <algorithm>
#include <iterator>

#include "tools/zsim/wire/command_support.h"
#include "tools/zsim/wire/commands.h"
#include "zjdwp/constants.h"

namespace zsim {
namespace {

// CLASS_UNLOAD is accepted, though a unit is never unloaded.
constexpr uint8_t kServedKinds[] = {
    JEventKind::SINGLE_STEP,  JEventKind::BREAKPOINT,   JEventKind::EXCEPTION,
    JEventKind::THREAD_START, JEventKind::THREAD_DEATH, JEventKind::CLASS_PREPARE,
    JEventKind::CLASS_UNLOAD, JEventKind::FIELD_ACCESS, JEventKind::FIELD_MODIFICATION,
    JEventKind::METHOD_ENTRY, JEventKind::METHOD_EXIT,  JEventKind::VM_DEATH,
};

bool Served(uint8_t kind) {
    return std::find(std::begin(kServedKinds), std::end(kServedKinds), kind) != std::end(kServedKinds);
}

// The modifier a kind cannot do without, 0 for none.
uint8_t NeededModifier(uint8_t kind) {
    switch (kind) {
        case JEventKind::BREAKPOINT:
            return JModifierKind::LocationOnly;
        case JEventKind::SINGLE_STEP:
            return JModifierKind::Step;
        case JEventKind::FIELD_ACCESS:
        case JEventKind::FIELD_MODIFICATION:
            return JModifierKind::FieldOnly;
        default:
            return 0;
    }
}

// A location in a method of a class: at one of the method's code indexes.
int32_t CheckLocation(Debuggee& debuggee, const WireLocation& location) {
    if (location.typeTag != JTypeTag::CLASS && location.typeTag != JTypeTag::INTERFACE)
        return JDWPError::ILLEGAL_ARGUMENT;
    int32_t error = JResult::SUCCESS;
    const TypeInfo* type = LoadedType(debuggee, location.type, &error);
    if (!type) return error;
    const Method* method = MethodOf(*type, location.method, &error);
    if (!method) return error;
    if (location.index < method->StartIndex() || location.index > method->EndIndex())
        return JDWPError::INVALID_LOCATION;
    return JResult::SUCCESS;
}

// A step of a session: lines or less (zsim steps by line either way), into, over or out. It starts from the
// session's depth now.
int32_t CheckStep(Debuggee& debuggee, Modifier& step) {
    int32_t error = JResult::SUCCESS;
    const auto session = ThreadOf(debuggee, step.id, &error);
    if (!session) return error;
    if (step.stepSize != JStepSize::MIN && step.stepSize != JStepSize::LINE)
        return JDWPError::ILLEGAL_ARGUMENT;
    if (step.stepDepth < JStepDepth::STEP_INTO || step.stepDepth > JStepDepth::STEP_OUT)
        return JDWPError::ILLEGAL_ARGUMENT;
    if (debuggee.Requests().HasStep(step.id)) return JDWPError::JDUPLICATE;  // one step at a time per thread
    step.stepFrom = session->Depth();
    return JResult::SUCCESS;
}

// Whether what the modifier names is there: SUCCESS, or the error the debugger is answered.
int32_t CheckModifier(Debuggee& debuggee, Modifier& modifier) {
    int32_t error = JResult::SUCCESS;
    switch (modifier.kind) {
        case JModifierKind::ThreadOnly:
            return ThreadOf(debuggee, modifier.id, &error) ? JResult::SUCCESS : error;
        case JModifierKind::ClassOnly:
            return LoadedType(debuggee, modifier.id, &error) ? JResult::SUCCESS : error;
        case JModifierKind::InstanceOnly:
            return debuggee.Objects().Find(modifier.id) ? JResult::SUCCESS : JDWPError::INVALID_OBJECT;
        case JModifierKind::LocationOnly:
            return CheckLocation(debuggee, modifier.location);
        case JModifierKind::ExceptionOnly:  // 0: any exception
            return modifier.id == 0 || LoadedType(debuggee, modifier.id, &error) ? JResult::SUCCESS : error;
        case JModifierKind::FieldOnly: {
            const TypeInfo* type = LoadedType(debuggee, modifier.id, &error);
            if (!type) return error;
            return HasField(*type, modifier.field) ? JResult::SUCCESS : JDWPError::INVALID_FIELDID;
        }
        case JModifierKind::Step:
            return CheckStep(debuggee, modifier);
        default:
            return JResult::SUCCESS;
    }
}

}  // namespace

int32_t RequestSet(Debuggee& debuggee, In& in, Out& out) {
    EventRequest request;
    request.kind = in.Byte();
    request.policy = in.Byte();
    const int32_t result = ReadModifiers(in, &request);
    if (!in.Ok() || result) return result;
    if (!Served(request.kind)) return JDWPError::INVALID_EVENT_TYPE;
    if (request.policy > JSuspendPolicy::ALL) return JDWPError::ILLEGAL_ARGUMENT;
    for (Modifier& modifier : request.modifiers)
        if (int32_t error = CheckModifier(debuggee, modifier)) return error;
    const uint8_t needed = NeededModifier(request.kind);
    const bool found = std::any_of(request.modifiers.begin(), request.modifiers.end(),
                                   [needed](const Modifier& modifier) { return modifier.kind == needed; });
    if (needed && !found) return JDWPError::ILLEGAL_ARGUMENT;
    out.Int(debuggee.Requests().Add(std::move(request)));
    return JResult::SUCCESS;
}

int32_t RequestClear(Debuggee& debuggee, In& in, Out&) {
    const uint8_t kind = in.Byte();
    const int32_t id = in.Int();
    // A request already gone (a count filter ran out, say) is no error, as on a JVM.
    if (in.Ok()) debuggee.Requests().Clear(kind, id);
    return JResult::SUCCESS;
}

int32_t RequestClearAllBreakpoints(Debuggee& debuggee, In&, Out&) {
    debuggee.Requests().ClearBreakpoints();
    return JResult::SUCCESS;
}

}  // namespace zsim
