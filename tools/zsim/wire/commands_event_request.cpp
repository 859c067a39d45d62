// EventRequest: what the debugger wants to hear of.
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

}  // namespace

int32_t RequestSet(Debuggee& debuggee, In& in, Out& out) {
    EventRequest request;
    request.kind = in.Byte();
    request.policy = in.Byte();
    const int32_t result = ReadModifiers(
        in, &request, [&](uint64_t thread, int32_t* error) { return debuggee.DepthOf(thread, error); });
    if (!in.Ok() || result) return result;
    if (!Served(request.kind)) return JDWPError::INVALID_EVENT_TYPE;
    if (request.policy > JSuspendPolicy::ALL) return JDWPError::ILLEGAL_ARGUMENT;
    for (const Modifier& modifier : request.modifiers) {
        if (modifier.kind == JModifierKind::Step && debuggee.Requests().HasStep(modifier.id))
            return JDWPError::JDUPLICATE;  // one step at a time per thread, as a JVM has it
    }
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
