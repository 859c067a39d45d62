// The zjdwp client. It attaches to the debuggee's listening agent through the library's attaching connector;
// everything is the library's own path (its three threads, queues, framing and reply matching) behind the
// public interface, but for the transport-only round trips, which use the command class and the reader.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/macro/measure.h"
#include "bench/macro/zemlo_display.h"
#include "bench/macro/zjdwp_step.h"
#include "core/command.h"
#include "core/packet_reader.h"
#include "core/utf8.h"
#include "tests/support/event_sets.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace {

using zjdwp::test::EventSetPtr;
using zjdwp::test::FramesPtr;
using zjdwp::test::ValuePtr;
using zjdwp::test::ValuesPtr;

// Host threads of the concurrency workloads: round trips 8 in flight, and 32 at once.
constexpr int kInFlight = 8;
constexpr int kManyThreads = 32;

struct Detach {
    void operator()(JVirtualMachine* vm) const {
        vm->JDispose();
        vm->Dispose();
    }
};
using VmPtr = std::unique_ptr<JVirtualMachine, Detach>;

// Attached, started and past InitVM; null when any step fails.
VmPtr Attach(uint16_t port) {
    JVirtualMachineManager* manager = nullptr;
    if (JBootstrap::VirtualMachineManager(&manager) != JResult::SUCCESS) return nullptr;
    JAttachingConnector* attacher = (*manager->m_attachingConnectors)[0];
    const int64_t limit = std::chrono::duration_cast<std::chrono::milliseconds>(bench::kConnectLimit).count();
    JVirtualMachine* vm = nullptr;
    if (attacher->Attach(L"127.0.0.1", port, limit, limit, &vm) != JResult::SUCCESS) return nullptr;
    VmPtr attached(vm);
    if (attached->InitVM() != JResult::SUCCESS) return nullptr;
    return attached;
}

JReferenceType* Server(JVirtualMachine& vm) {
    JReferenceTypeList* found = nullptr;
    if (vm.ClassesBySignature(L"LBenchServer;", &found) != JResult::SUCCESS || !found) return nullptr;
    std::unique_ptr<JReferenceTypeList> types(found);
    return types->empty() ? nullptr : (*types)[0];
}

struct Target {
    ValuePtr object;
    JField* field = nullptr;
};

// BenchServer.TARGET and the field of it that the round trips read.
bool FindTarget(JVirtualMachine& vm, Target* target) {
    JReferenceType* server = Server(vm);
    JField* staticField = nullptr;
    JValue* value = nullptr;
    if (!server || server->FieldByName(L"TARGET", &staticField) != JResult::SUCCESS ||
        server->GetValue(staticField, &value) != JResult::SUCCESS || !value)
        return false;
    target->object.reset(value);
    auto* object = dynamic_cast<JObjectReference*>(value);
    JReferenceType* holder = nullptr;
    return object && object->ReferenceType(&holder) == JResult::SUCCESS &&
           holder->FieldByName(L"value", &target->field) == JResult::SUCCESS;
}

bool RoundTrips(const Target& target, int64_t count, std::vector<bench::Window>* windows) {
    const auto& object = static_cast<const JObjectReference&>(*target.object);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t before = bench::NowNs();
        JValue* value = nullptr;
        if (object.GetValue(target.field, &value) != JResult::SUCCESS || !value) return false;
        value->Dispose();
        if (windows) windows->push_back({before, bench::NowNs()});
    }
    return true;
}

// The same packet as a round trip, sent with the library's command class and read with its reader, without
// the value layer: what the transport alone (threads, queues, framing, reply matching) costs.
bool TransportTrips(const Target& target, int64_t count, std::vector<bench::Window>* windows) {
    const JValue& object = *target.object;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t before = bench::NowNs();
        JDWPCommand command(&object, JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
        JDWPWriter* out = command.Writer();
        out->WriteObjectID(object.ObjectID());
        out->WriteInt(1);
        out->WriteFieldID(target.field->FieldID());
        std::unique_ptr<JDWPMessage> reply;
        if (command.ExecuteWithReply(&reply) != JResult::SUCCESS) return false;
        JDWPReader in(&object, reply.get());
        int32_t values = 0;
        uint8_t tag = 0;
        uint8_t id[8] = {};
        in.ReadInt(&values);
        in.ReadTaggedObjectID(&tag, id);
        if (in.Result() != JResult::SUCCESS || values != 1) return false;
        if (windows) windows->push_back({before, bench::NowNs()});
    }
    return true;
}

// `threads` host threads, each its share of the round trips, all on one connection.
bool ConcurrentTrips(int threadCount, const Target& target, int64_t count,
                     std::vector<bench::Window>* windows) {
    std::vector<std::vector<bench::Window>> perThread(threadCount);
    std::vector<char> ok(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            const int64_t share = count / threadCount + (t < count % threadCount ? 1 : 0);
            perThread[t].reserve(static_cast<size_t>(share));
            ok[t] = RoundTrips(target, share, windows ? &perThread[t] : nullptr);
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < threadCount; ++t) {
        if (!ok[t]) return false;
        if (windows) windows->insert(windows->end(), perThread[t].begin(), perThread[t].end());
    }
    return true;
}

bool InFlightTrips(const Target& target, int64_t count, std::vector<bench::Window>* windows) {
    return ConcurrentTrips(kInFlight, target, count, windows);
}

bool ManyThreadTrips(const Target& target, int64_t count, std::vector<bench::Window>* windows) {
    return ConcurrentTrips(kManyThreads, target, count, windows);
}

// Round trips of one of the kinds above on BenchServer.TARGET.
using Trips = bool (*)(const Target&, int64_t, std::vector<bench::Window>*);

bool TimedTrips(JVirtualMachine& vm, const bench::ClientArgs& args, bench::Results* results, Trips trips) {
    Target target;
    if (!FindTarget(vm, &target)) return false;
    return bench::WarmThenTime(args, results, [&](int64_t count, std::vector<bench::Window>* windows) {
        return trips(target, count, windows);
    });
}

JBreakpointRequest* SetBreakpoint(JVirtualMachine& vm, int32_t line) {
    JReferenceType* server = Server(vm);
    JLocation* location = nullptr;
    if (!server || server->LocationsOfLine(line, &location) != JResult::SUCCESS || !location) return nullptr;
    JBreakpointRequest* request = nullptr;
    if (vm.m_eventRequestManager->CreateBreakpointRequest(location, &request) != JResult::SUCCESS)
        return nullptr;
    if (request->SetSuspendPolicy(JSuspendPolicy::ALL) != JResult::SUCCESS ||
        request->Enable() != JResult::SUCCESS)
        return nullptr;
    return request;
}

// The next set holding a hit of the breakpoint, with that hit.
EventSetPtr NextHit(JVirtualMachine& vm, const JBreakpointRequest& request, JBreakpointEvent** hit) {
    for (;;) {
        EventSetPtr set;
        if (zjdwp::test::RemoveNextSet(&vm, &set) != JResult::SUCCESS) return nullptr;
        JEventIterator* iterator = nullptr;
        if (set->EventIterator(&iterator) != JResult::SUCCESS) return nullptr;
        JEvent* event = nullptr;
        *hit = nullptr;
        while (!*hit && iterator->NextEvent(&event) == JResult::SUCCESS)
            if (event->EventKind() == JEventKind::BREAKPOINT && event->RequestID() == request.RequestID())
                *hit = static_cast<JBreakpointEvent*>(event);
        iterator->Dispose();
        if (*hit) return set;
    }
}

// Resumes the debuggee; the last time, the breakpoint goes first.
bool Resume(JVirtualMachine& vm, JEventSet& set, JBreakpointRequest* request, bool last) {
    if (last && vm.m_eventRequestManager->DeleteEventRequest(request) != JResult::SUCCESS) return false;
    return set.Resume() == JResult::SUCCESS;
}

// `warmup` hits taken and resumed, then `count` timed cycles, each from one hit to the next.
bool EventCycle(JVirtualMachine& vm, const bench::ClientArgs& args, bench::Results* results) {
    JBreakpointRequest* request = SetBreakpoint(vm, args.line);
    if (!request) return false;
    const int64_t hits = args.warmup + args.count + 1;
    int64_t previous = 0;
    for (int64_t i = 0; i < hits; ++i) {
        JBreakpointEvent* hit = nullptr;
        EventSetPtr set = NextHit(vm, *request, &hit);
        if (!set) return false;
        const int64_t now = bench::NowNs();
        if (i == args.warmup) results->cpu.Start();
        if (i > args.warmup) results->windows.push_back({previous, now});
        if (i + 1 == hits) results->cpu.Stop();
        previous = now;
        if (!Resume(vm, *set, request, i + 1 == hits)) return false;
    }
    return true;
}

struct FreeText {
    void operator()(wchar_t* text) const { std::free(text); }
};
using TextPtr = std::unique_ptr<wchar_t, FreeText>;

std::string Utf8(const wchar_t* text) {
    return text ? zjdwp::EncodeUtf8(text, std::wcslen(text)) : std::string();
}

// A Zemlo value as a front end shows it: its text and the name of its type, through the public interface.
bool ShowValue(const JLocalVariable& variable, JValue* value, std::string* line) {
    if (!value || !value->IsZemlo()) return false;
    auto* zemlo = static_cast<JZemloValue*>(value);
    wchar_t* text = nullptr;
    const int32_t read = zemlo->GetValue(&text);
    const TextPtr heldText(text);
    if (read != JResult::SUCCESS && read != JResult::VALUE_NOT_INITIALIZED) return false;
    wchar_t* type = nullptr;
    const int32_t named = zemlo->ValueTypeName(&type);
    const TextPtr heldType(type);
    if (named != JResult::SUCCESS) return false;
    *line = bench::DisplayLine(Utf8(variable.m_name), Utf8(type),
                               Utf8(read == JResult::SUCCESS ? text : JValue::Null));
    return true;
}

// What a front end shows at a stop: the thread's frames, the top frame's visible variables and their values,
// each value as text with its type's name.
bool Refresh(const JBreakpointEvent& hit, std::vector<std::string>* display) {
    JThreadReference* thread = nullptr;
    if (hit.Thread(&thread) != JResult::SUCCESS) return false;
    JStackFrameList* listed = nullptr;
    const int32_t framed = thread->Frames(&listed);
    thread->Dispose();
    const FramesPtr frames(listed);
    if (framed != JResult::SUCCESS || !frames || frames->empty()) return false;
    JLocalVariableList* found = nullptr;
    const int32_t seen = (*frames)[0]->VisibleVariables(&found);
    const std::unique_ptr<JLocalVariableList> variables(found);
    if (seen != JResult::SUCCESS || !variables) return false;
    JValueList* read = nullptr;
    const int32_t got = (*frames)[0]->GetValues(variables.get(), &read);
    const ValuesPtr values(read);
    if (got != JResult::SUCCESS || !values || values->size() != variables->size()) return false;
    display->clear();
    for (size_t i = 0; i < values->size(); ++i) {
        std::string line;
        if (!ShowValue(*(*variables)[i], (*values)[i], &line)) return false;
        display->push_back(std::move(line));
    }
    return true;
}

// `warmup` stops shown untimed, then `count` timed; only the showing is timed, not the resume.
bool StopRefresh(JVirtualMachine& vm, const bench::ClientArgs& args, bench::Results* results) {
    JBreakpointRequest* request = SetBreakpoint(vm, args.line);
    if (!request) return false;
    const int64_t stops = args.warmup + args.count;
    for (int64_t i = 0; i < stops; ++i) {
        JBreakpointEvent* hit = nullptr;
        EventSetPtr set = NextHit(vm, *request, &hit);
        if (!set) return false;
        const bool timed = i >= args.warmup;
        if (timed) results->cpu.Start();
        const int64_t before = bench::NowNs();
        if (!Refresh(*hit, &results->display)) return false;
        if (timed) {
            results->windows.push_back({before, bench::NowNs()});
            results->cpu.Stop();
        }
        if (!Resume(vm, *set, request, i + 1 == stops)) return false;
    }
    return true;
}

// AllClasses, then the connection disposed: the registry's teardown is part of what a listing costs.
bool ListAndDisconnect(VmPtr vm, size_t* classes) {
    JReferenceTypeList* listed = nullptr;
    if (vm->AllClasses(&listed) != JResult::SUCCESS || !listed) return false;
    *classes = listed->size();
    delete listed;
    vm.reset();
    return true;
}

// A listing on a connection of its own each time.
bool Bulk(const bench::ClientArgs& args, bench::Results* results) {
    size_t classes = 0;
    for (int64_t i = 0; i < args.warmup + args.count; ++i) {
        VmPtr vm = Attach(args.port);
        if (!vm) return false;
        const bool timed = i >= args.warmup;
        if (timed) results->cpu.Start();
        const int64_t before = bench::NowNs();
        if (!ListAndDisconnect(std::move(vm), &classes)) return false;
        if (timed) {
            results->windows.push_back({before, bench::NowNs()});
            results->cpu.Stop();
        }
    }
    results->report.Set("classes", static_cast<int64_t>(classes));
    return true;
}

// The resident size before and after `count` round trips, after `warmup` of them.
bool Growth(JVirtualMachine& vm, const bench::ClientArgs& args, bench::Results* results) {
    Target target;
    if (!FindTarget(vm, &target) || !RoundTrips(target, args.warmup, nullptr)) return false;
    results->report.Set("rss_before_kb", bench::StatusKb("VmRSS"));
    if (!RoundTrips(target, args.count, nullptr)) return false;
    results->report.Set("rss_after_kb", bench::StatusKb("VmRSS"));
    return true;
}

// CPU time of the whole process while connected and idle for `count` milliseconds.
void Idle(const bench::ClientArgs& args, bench::Results* results) {
    results->cpu.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(args.count));
    results->cpu.Stop();
    results->report.Set("idle_ms", args.count);
}

bool Run(const bench::ClientArgs& args, bench::Results* results) {
    if (args.workload == "bulk") return Bulk(args, results);
    VmPtr vm = Attach(args.port);
    if (!vm) return false;
    if (args.workload == "roundtrip") return TimedTrips(*vm, args, results, RoundTrips);
    if (args.workload == "transport") return TimedTrips(*vm, args, results, TransportTrips);
    if (args.workload == "concurrency") return TimedTrips(*vm, args, results, InFlightTrips);
    if (args.workload == "threads") return TimedTrips(*vm, args, results, ManyThreadTrips);
    if (args.workload == "stoprefresh") return StopRefresh(*vm, args, results);
    if (args.workload == "eventcycle") return EventCycle(*vm, args, results);
    if (args.workload == "growth") return Growth(*vm, args, results);
    if (args.workload == "step") return bench::StepCycles(*vm, args, results);
    if (args.workload == "idle") {
        Idle(args, results);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::ClientMain(argc, argv, "zjdwp", Run);
}
