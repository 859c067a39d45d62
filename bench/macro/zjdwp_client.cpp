// The zjdwp client. It attaches to the debuggee's listening agent through the library's attaching connector;
// everything is the library's own path (its three threads, queues, framing and reply matching) behind the
// public interface, but for the transport-only round trips, which use the command class and the reader.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/macro/measure.h"
#include "core/command.h"
#include "core/packet_reader.h"
#include "tests/support/event_sets.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace {

using zjdwp::test::EventSetPtr;
using zjdwp::test::ValuePtr;

constexpr int kThreads = 8;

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

bool RoundTrips(const Target& target, int64_t count, std::vector<int64_t>* samples) {
    const auto& object = static_cast<const JObjectReference&>(*target.object);
    samples->reserve(samples->size() + static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t before = bench::NowNs();
        JValue* value = nullptr;
        if (object.GetValue(target.field, &value) != JResult::SUCCESS || !value) return false;
        value->Dispose();
        samples->push_back(bench::NowNs() - before);
    }
    return true;
}

bool RoundTrip(JVirtualMachine& vm, int64_t count, std::vector<int64_t>* samples, bench::Report* report) {
    Target target;
    if (!FindTarget(vm, &target)) return false;
    const int64_t start = bench::NowNs();
    if (!RoundTrips(target, count, samples)) return false;
    report->Set("wall_ns", bench::NowNs() - start);
    return true;
}

// The same packet as a round trip, sent with the library's command class and read with its reader, without
// the value layer: what the transport alone (threads, queues, framing, reply matching) costs.
bool TransportTrips(JVirtualMachine& vm, int64_t count, std::vector<int64_t>* samples,
                    bench::Report* report) {
    Target target;
    if (!FindTarget(vm, &target)) return false;
    const JValue& object = *target.object;
    samples->reserve(static_cast<size_t>(count));
    const int64_t start = bench::NowNs();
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
        samples->push_back(bench::NowNs() - before);
    }
    report->Set("wall_ns", bench::NowNs() - start);
    return true;
}

// Eight host threads, each an eighth of the round trips, all on one connection.
bool Concurrency(JVirtualMachine& vm, int64_t count, std::vector<int64_t>* samples, bench::Report* report) {
    Target target;
    if (!FindTarget(vm, &target)) return false;
    std::vector<std::vector<int64_t>> perThread(kThreads);
    std::vector<char> ok(kThreads, 0);
    std::vector<std::thread> threads;
    const int64_t start = bench::NowNs();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const int64_t share = count / kThreads + (t < count % kThreads ? 1 : 0);
            ok[t] = RoundTrips(target, share, &perThread[t]);
        });
    for (std::thread& thread : threads) thread.join();
    report->Set("wall_ns", bench::NowNs() - start);
    for (int t = 0; t < kThreads; ++t) {
        if (!ok[t]) return false;
        samples->insert(samples->end(), perThread[t].begin(), perThread[t].end());
    }
    return true;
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

bool EventCycle(JVirtualMachine& vm, int64_t count, int32_t line, std::vector<int64_t>* samples) {
    JBreakpointRequest* request = SetBreakpoint(vm, line);
    if (!request) return false;
    int64_t previous = 0;
    for (int64_t i = 0; i < count; ++i) {
        JBreakpointEvent* hit = nullptr;
        EventSetPtr set = NextHit(vm, *request, &hit);
        if (!set) return false;
        const int64_t now = bench::NowNs();
        if (i > 0) samples->push_back(now - previous);
        previous = now;
        if (!Resume(vm, *set, request, i + 1 == count)) return false;
    }
    return true;
}

// What a front end shows at a stop: the thread's frames, the top frame's visible variables and their values.
bool Refresh(const JBreakpointEvent& hit) {
    JThreadReference* thread = nullptr;
    if (hit.Thread(&thread) != JResult::SUCCESS) return false;
    JStackFrameList* frames = nullptr;
    const bool framed = thread->Frames(&frames) == JResult::SUCCESS && frames && !frames->empty();
    thread->Dispose();
    if (!framed) {
        delete frames;
        return false;
    }
    JLocalVariableList* variables = nullptr;
    JValueList* values = nullptr;
    bool ok = (*frames)[0]->VisibleVariables(&variables) == JResult::SUCCESS &&
              (*frames)[0]->GetValues(variables, &values) == JResult::SUCCESS && values &&
              values->size() == variables->size();
    if (values)
        for (JValue* value : *values) value->Dispose();
    delete values;
    delete variables;
    for (JStackFrame* frame : *frames) frame->Dispose();
    delete frames;
    return ok;
}

bool StopRefresh(JVirtualMachine& vm, int64_t count, int32_t line, std::vector<int64_t>* samples) {
    JBreakpointRequest* request = SetBreakpoint(vm, line);
    if (!request) return false;
    for (int64_t i = 0; i < count; ++i) {
        JBreakpointEvent* hit = nullptr;
        EventSetPtr set = NextHit(vm, *request, &hit);
        if (!set) return false;
        const int64_t before = bench::NowNs();
        if (!Refresh(*hit)) return false;
        samples->push_back(bench::NowNs() - before);
        if (!Resume(vm, *set, request, i + 1 == count)) return false;
    }
    return true;
}

// AllClasses on a connection of its own each time.
bool Bulk(uint16_t port, int64_t count, std::vector<int64_t>* samples, bench::Report* report) {
    for (int64_t i = 0; i < count; ++i) {
        VmPtr vm = Attach(port);
        if (!vm) return false;
        const int64_t before = bench::NowNs();
        JReferenceTypeList* listed = nullptr;
        if (vm->AllClasses(&listed) != JResult::SUCCESS || !listed) return false;
        samples->push_back(bench::NowNs() - before);
        report->Set("classes", static_cast<int64_t>(listed->size()));
        delete listed;
    }
    return true;
}

// The resident size before and after `count` round trips, after a tenth of them to warm up.
bool Growth(JVirtualMachine& vm, int64_t count, bench::Report* report) {
    Target target;
    if (!FindTarget(vm, &target)) return false;
    std::vector<int64_t> samples;
    if (!RoundTrips(target, std::max<int64_t>(count / 10, 1), &samples)) return false;
    samples = std::vector<int64_t>();
    report->Set("rss_before_kb", bench::StatusKb("VmRSS"));
    const auto& object = static_cast<const JObjectReference&>(*target.object);
    for (int64_t i = 0; i < count; ++i) {
        JValue* value = nullptr;
        if (object.GetValue(target.field, &value) != JResult::SUCCESS || !value) return false;
        value->Dispose();
    }
    report->Set("rss_after_kb", bench::StatusKb("VmRSS"));
    return true;
}

// CPU time of the whole process while connected and idle for `count` milliseconds.
void Idle(int64_t count, bench::Report* report) {
    const int64_t before = bench::ProcessCpuNs();
    std::this_thread::sleep_for(std::chrono::milliseconds(count));
    report->Set("idle_cpu_ns", bench::ProcessCpuNs() - before);
    report->Set("idle_ms", count);
}

bool Run(const bench::ClientArgs& args, std::vector<int64_t>* samples, bench::Report* report) {
    if (args.workload == "bulk") return Bulk(args.port, args.count, samples, report);
    VmPtr vm = Attach(args.port);
    if (!vm) return false;
    if (args.workload == "roundtrip") return RoundTrip(*vm, args.count, samples, report);
    if (args.workload == "transport") return TransportTrips(*vm, args.count, samples, report);
    if (args.workload == "concurrency") return Concurrency(*vm, args.count, samples, report);
    if (args.workload == "stoprefresh") return StopRefresh(*vm, args.count, args.line, samples);
    if (args.workload == "eventcycle") return EventCycle(*vm, args.count, args.line, samples);
    if (args.workload == "growth") return Growth(*vm, args.count, report);
    if (args.workload == "idle") {
        Idle(args.count, report);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::ClientMain(argc, argv, "zjdwp", Run);
}
