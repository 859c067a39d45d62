#include "bench/macro/zjdwp_step.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/macro/zemlo_display.h"
#include "core/utf8.h"
#include "tests/support/event_sets.h"
#include "tests/support/host_objects.h"

namespace bench {

namespace {

using zjdwp::test::EventSetPtr;
using zjdwp::test::FramesPtr;
using zjdwp::test::LocationPtr;
using zjdwp::test::TextPtr;
using zjdwp::test::ThreadPtr;
using zjdwp::test::ValuesPtr;

constexpr const wchar_t* kUnitSignature = L"L$Ruvano/Block/APP/STEPS;";
constexpr const wchar_t* kUnitClass = L"$Ruvano.Block.APP.STEPS";
// As the adapter steps: from line to line of the units, never into a built-in kind's pseudo-class.
constexpr const wchar_t* kUnitClasses = L"$Ruvano.*";
constexpr const wchar_t* kBuiltInClasses = L"$Ruvano.Builtin.*";

std::string Utf8(const wchar_t* text) {
    return text ? zjdwp::EncodeUtf8(text, std::wcslen(text)) : std::string();
}

JReferenceType* FindUnit(JVirtualMachine& vm) {
    JReferenceTypeList* found = nullptr;
    if (vm.ClassesBySignature(kUnitSignature, &found) != JResult::SUCCESS || !found) return nullptr;
    std::unique_ptr<JReferenceTypeList> types(found);
    return types->empty() ? nullptr : (*types)[0];
}

// The next set that holds an event of the kind, with that event; the sets before it are resumed.
EventSetPtr NextOfKind(JVirtualMachine& vm, uint8_t kind, JEvent** event) {
    for (;;) {
        EventSetPtr set;
        if (zjdwp::test::RemoveNextSet(&vm, &set) != JResult::SUCCESS || !set) return nullptr;
        if ((*event = zjdwp::test::FirstOfKind(*set, kind))) return set;
        if (set->Resume() != JResult::SUCCESS) return nullptr;
    }
}

// The unit, prepared: the debuggee's start let go, and its session held at the unit's preparation while the
// breakpoint goes in, as the adapter holds it. The set that holds the session in *held (none when the unit
// was prepared before).
JReferenceType* PreparedUnit(JVirtualMachine& vm, EventSetPtr* held) {
    JEventRequestManager* manager = vm.m_eventRequestManager;
    JReferenceType* unit = FindUnit(vm);
    JClassPrepareRequest* prepare = nullptr;
    if (!unit && (manager->CreateClassPrepareRequest(&prepare) != JResult::SUCCESS ||
                  prepare->AddClassFilter(kUnitClass) != JResult::SUCCESS ||
                  prepare->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD) != JResult::SUCCESS ||
                  prepare->Enable() != JResult::SUCCESS))
        return nullptr;
    JEvent* event = nullptr;
    EventSetPtr start = NextOfKind(vm, JEventKind::VM_START, &event);
    if (!start || start->Resume() != JResult::SUCCESS) return nullptr;
    if (unit) return unit;
    *held = NextOfKind(vm, JEventKind::CLASS_PREPARE, &event);
    JReferenceType* prepared = nullptr;
    if (!*held || static_cast<JClassPrepareEvent*>(event)->ReferenceType(&prepared) != JResult::SUCCESS)
        return nullptr;
    return manager->DeleteEventRequest(prepare) == JResult::SUCCESS ? prepared : nullptr;
}

// Stopped at the line, the breakpoint gone: the set that holds the thread, and the thread.
EventSetPtr StopAtLine(JVirtualMachine& vm, int32_t line, ThreadPtr* thread) {
    JEventRequestManager* manager = vm.m_eventRequestManager;
    EventSetPtr held;
    JReferenceType* unit = PreparedUnit(vm, &held);
    JLocation* location = nullptr;
    JBreakpointRequest* request = nullptr;
    if (!unit || unit->LocationsOfLine(line, &location) != JResult::SUCCESS || !location ||
        manager->CreateBreakpointRequest(location, &request) != JResult::SUCCESS ||
        request->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD) != JResult::SUCCESS ||
        request->Enable() != JResult::SUCCESS)
        return nullptr;
    if (held && held->Resume() != JResult::SUCCESS) return nullptr;
    JEvent* event = nullptr;
    EventSetPtr hit = NextOfKind(vm, JEventKind::BREAKPOINT, &event);
    JThreadReference* stopped = nullptr;
    if (!hit || static_cast<JBreakpointEvent*>(event)->Thread(&stopped) != JResult::SUCCESS) return nullptr;
    thread->reset(stopped);
    return manager->DeleteEventRequest(request) == JResult::SUCCESS ? std::move(hit) : nullptr;
}

// A line step over, as the adapter asks for one.
JStepRequest* RequestStep(JEventRequestManager& manager, const JThreadReference& thread) {
    JStepRequest* step = nullptr;
    if (manager.CreateStepRequest(&thread, JStepSize::LINE, JStepDepth::STEP_OVER, &step) != JResult::SUCCESS)
        return nullptr;
    if (step->AddClassFilter(kUnitClasses) != JResult::SUCCESS ||
        step->AddClassExclusionFilter(kBuiltInClasses) != JResult::SUCCESS ||
        step->AddCountFilter(1) != JResult::SUCCESS ||
        step->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD) != JResult::SUCCESS ||
        step->Enable() != JResult::SUCCESS) {
        manager.DeleteEventRequest(step);
        return nullptr;
    }
    return step;
}

// Where each frame stands, as the stack is shown: its unit, routine and line.
bool Places(const JStackFrameList& frames) {
    for (JStackFrame* frame : frames) {
        LocationPtr location(new JLocation(frame->VirtualMachine(), frame->LocationRecord(), false));
        JReferenceType* type = nullptr;
        JMethod* method = nullptr;
        int32_t line = -1;
        if (location->DeclaringType(&type) != JResult::SUCCESS ||
            location->Method(&method) != JResult::SUCCESS || location->LineNumber(&line) != JResult::SUCCESS)
            return false;
    }
    return true;
}

// The stack, then the top frame's visible variables, each value as text with its type's name.
bool Show(const JThreadReference& thread, std::vector<std::string>* display) {
    JStackFrameList* listed = nullptr;
    const int32_t framed = thread.Frames(&listed);
    const FramesPtr frames(listed);
    if (framed != JResult::SUCCESS || !frames || frames->empty() || !Places(*frames)) return false;
    JStackFrame& top = *(*frames)[0];
    JLocalVariableList* found = nullptr;
    const int32_t seen = top.VisibleVariables(&found);
    const zjdwp::BorrowedList<JLocalVariable> variables(found);
    JValueList* read = nullptr;
    if (seen != JResult::SUCCESS || !found || top.GetValues(found, &read) != JResult::SUCCESS) return false;
    const ValuesPtr values(read);
    if (!values || values->size() != found->size()) return false;
    display->clear();
    for (size_t i = 0; i < values->size(); ++i) {
        auto* zemlo = dynamic_cast<JZemloValue*>((*values)[i]);
        if (!zemlo) return false;
        // The text first: it brings the attributes the type name shows.
        wchar_t* text = nullptr;
        const int32_t got = zemlo->GetValue(&text);
        const TextPtr heldText(text);
        wchar_t* type = nullptr;
        const int32_t named = zemlo->ValueTypeName(&type);
        const TextPtr heldType(type);
        if ((got != JResult::SUCCESS && got != JResult::VALUE_NOT_INITIALIZED) || named != JResult::SUCCESS)
            return false;
        display->push_back(DisplayLine(Utf8((*found)[i]->m_name), Utf8(type),
                                       Utf8(got == JResult::SUCCESS ? text : JValue::Null)));
    }
    return true;
}

// One step: the request, the resume of the stop before, the step's event and the request deleted, then
// what the stop shows; *stopNs from the request to the event.
bool Cycle(JVirtualMachine& vm, const JThreadReference& thread, EventSetPtr* held, int64_t* stopNs,
           std::vector<std::string>* display) {
    const int64_t before = NowNs();
    JStepRequest* step = RequestStep(*vm.m_eventRequestManager, thread);
    if (!step || (*held)->Resume() != JResult::SUCCESS) return false;
    held->reset();
    JEvent* event = nullptr;
    *held = NextOfKind(vm, JEventKind::SINGLE_STEP, &event);
    *stopNs = NowNs() - before;
    return *held && vm.m_eventRequestManager->DeleteEventRequest(step) == JResult::SUCCESS &&
           Show(thread, display);
}

}  // namespace

bool StepCycles(JVirtualMachine& vm, const ClientArgs& args, Results* results) {
    ThreadPtr thread;
    EventSetPtr held = StopAtLine(vm, args.line, &thread);
    if (!held) return false;
    int64_t stopNs = 0;
    for (int64_t i = 0; i < args.warmup; ++i)
        if (!Cycle(vm, *thread, &held, &stopNs, &results->display)) return false;
    std::vector<int64_t> stops;
    results->cpu.Start();
    for (int64_t i = 0; i < args.count; ++i) {
        const int64_t before = NowNs();
        if (!Cycle(vm, *thread, &held, &stopNs, &results->display)) return false;
        results->windows.push_back({before, NowNs()});
        stops.push_back(stopNs);
    }
    results->cpu.Stop();
    std::sort(stops.begin(), stops.end());
    results->report.Set("stop_ns", stops[stops.size() / 2]);
    return held->Resume() == JResult::SUCCESS;
}

}  // namespace bench
