// The floor client: each workload done with one thread and blocking calls, parsing only what it needs.
// Concurrency is the same total of round trips done one after another.
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/macro/measure.h"
#include "bench/macro/raw_client.h"
#include "zjdwp/zjdwp.h"

using bench::RawClient;
using bench::RawPacket;
using bench::RawReader;
using bench::RawWriter;

namespace {

constexpr char kServerSignature[] = "LBenchServer;";

bool FindClass(RawClient& client, const std::string& signature, uint64_t* id) {
    std::vector<uint8_t> reply;
    if (!client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature,
                     RawWriter().String(signature), &reply))
        return false;
    RawReader in(reply);
    if (in.U32() < 1) return false;
    in.U8();
    *id = in.Id();
    return in.Ok();
}

// The ID of the member of that name, from ReferenceType.Fields or ReferenceType.Methods.
bool FindMember(RawClient& client, uint8_t command, uint64_t type, const std::string& name, uint64_t* id) {
    std::vector<uint8_t> reply;
    if (!client.Call(JReferenceType::CmdSet, command, RawWriter().Id(type), &reply)) return false;
    RawReader in(reply);
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        const uint64_t member = in.Id();
        const std::string memberName = in.String();
        in.String();  // signature
        in.U32();     // modifiers
        if (in.Ok() && memberName == name) {
            *id = member;
            return true;
        }
    }
    return false;
}

bool CodeIndexOfLine(RawClient& client, uint64_t type, uint64_t method, uint32_t line, uint64_t* index) {
    std::vector<uint8_t> reply;
    if (!client.Call(JMethod::CmdSet, JMethod::Cmd_LineTable, RawWriter().Id(type).Id(method), &reply))
        return false;
    RawReader in(reply);
    in.U64();
    in.U64();
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        const uint64_t codeIndex = in.U64();
        if (in.U32() == line && in.Ok()) {
            *index = codeIndex;
            return true;
        }
    }
    return false;
}

struct Target {
    uint64_t object = 0;
    uint64_t field = 0;
};

// BenchServer.TARGET and the field of it that the round trips read.
bool FindTarget(RawClient& client, Target* target) {
    uint64_t server = 0, staticField = 0, holder = 0;
    if (!FindClass(client, kServerSignature, &server) ||
        !FindMember(client, JReferenceType::Cmd_Fields, server, "TARGET", &staticField))
        return false;
    std::vector<uint8_t> reply;
    if (!client.Call(JReferenceType::CmdSet, JReferenceType::Cmd_GetValues,
                     RawWriter().Id(server).U32(1).Id(staticField), &reply))
        return false;
    RawReader values(reply);
    values.U32();
    values.U8();
    target->object = values.Id();
    if (!values.Ok() || !client.Call(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType,
                                     RawWriter().Id(target->object), &reply))
        return false;
    RawReader type(reply);
    type.U8();
    holder = type.Id();
    return type.Ok() && FindMember(client, JReferenceType::Cmd_Fields, holder, "value", &target->field);
}

// One ObjectReference.GetValues of one field, its value parsed.
bool RoundTrip(RawClient& client, const RawWriter& request, std::vector<uint8_t>* reply) {
    if (!client.Call(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues, request, reply)) return false;
    RawReader in(*reply);
    in.U32();
    in.U8();
    in.Id();
    return in.Ok();
}

bool RoundTrips(RawClient& client, int64_t count, std::vector<int64_t>* samples, bench::Report* report) {
    Target target;
    if (!FindTarget(client, &target)) return false;
    RawWriter request;
    request.Id(target.object).U32(1).Id(target.field);
    std::vector<uint8_t> reply;
    samples->reserve(static_cast<size_t>(count));
    const int64_t start = bench::NowNs();
    for (int64_t i = 0; i < count; ++i) {
        const int64_t before = bench::NowNs();
        if (!RoundTrip(client, request, &reply)) return false;
        samples->push_back(bench::NowNs() - before);
    }
    report->Set("wall_ns", bench::NowNs() - start);
    return true;
}

struct Breakpoint {
    uint32_t request = 0;
};

bool SetBreakpoint(RawClient& client, uint32_t line, Breakpoint* breakpoint) {
    uint64_t server = 0, method = 0, index = 0;
    if (!FindClass(client, kServerSignature, &server) ||
        !FindMember(client, JReferenceType::Cmd_Methods, server, "stop", &method) ||
        !CodeIndexOfLine(client, server, method, line, &index))
        return false;
    RawWriter set;
    set.U8(JEventKind::BREAKPOINT).U8(JSuspendPolicy::ALL).U32(1);
    set.U8(JModifierKind::LocationOnly).U8(JTypeTag::CLASS).Id(server).Id(method).U64(index);
    std::vector<uint8_t> reply;
    if (!client.Call(JEventRequest::CmdSet, JEventRequest::Cmd_Set, set, &reply)) return false;
    RawReader in(reply);
    breakpoint->request = in.U32();
    return in.Ok();
}

// The next hit of the breakpoint: its thread.
bool NextHit(RawClient& client, const Breakpoint& breakpoint, uint64_t* thread) {
    RawPacket event;
    for (;;) {
        if (!client.NextEvent(&event)) return false;
        if (event.commandSet != JEventSet::CmdSet || event.command != JEventSet::Cmd_Composite) continue;
        RawReader in(event.data);
        in.U8();
        const uint32_t count = in.U32();
        if (count < 1 || in.U8() != JEventKind::BREAKPOINT || in.U32() != breakpoint.request) continue;
        *thread = in.Id();
        return in.Ok();
    }
}

// Resumes the debuggee; the last time, the breakpoint goes first.
bool Resume(RawClient& client, const Breakpoint& breakpoint, bool last) {
    std::vector<uint8_t> reply;
    if (last && !client.Call(JEventRequest::CmdSet, JEventRequest::Cmd_Clear,
                             RawWriter().U8(JEventKind::BREAKPOINT).U32(breakpoint.request), &reply))
        return false;
    return client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume, RawWriter(), &reply);
}

bool EventCycle(RawClient& client, int64_t count, int32_t line, std::vector<int64_t>* samples) {
    Breakpoint breakpoint;
    if (!SetBreakpoint(client, static_cast<uint32_t>(line), &breakpoint)) return false;
    int64_t previous = 0;
    for (int64_t i = 0; i < count; ++i) {
        uint64_t thread = 0;
        if (!NextHit(client, breakpoint, &thread)) return false;
        const int64_t now = bench::NowNs();
        if (i > 0) samples->push_back(now - previous);
        previous = now;
        if (!Resume(client, breakpoint, i + 1 == count)) return false;
    }
    return true;
}

struct Variable {
    uint64_t codeIndex = 0;
    uint32_t length = 0;
    uint32_t slot = 0;
};

// Method.VariableTable, asked once per method as any client keeps it.
class VariableTables {
  public:
    const std::vector<Variable>* Of(RawClient& client, uint64_t type, uint64_t method) {
        auto found = m_tables.find(method);
        if (found != m_tables.end()) return &found->second;
        std::vector<uint8_t> reply;
        if (!client.Call(JMethod::CmdSet, JMethod::Cmd_VariableTable, RawWriter().Id(type).Id(method),
                         &reply))
            return nullptr;
        RawReader in(reply);
        in.U32();  // argument count
        const uint32_t count = in.U32();
        std::vector<Variable> table;
        for (uint32_t i = 0; i < count && in.Ok(); ++i) {
            Variable variable;
            variable.codeIndex = in.U64();
            in.String();
            in.String();
            variable.length = in.U32();
            variable.slot = in.U32();
            table.push_back(variable);
        }
        if (!in.Ok()) return nullptr;
        return &m_tables.emplace(method, std::move(table)).first->second;
    }

  private:
    std::map<uint64_t, std::vector<Variable>> m_tables;
};

struct Frame {
    uint64_t id = 0;
    uint64_t type = 0;
    uint64_t method = 0;
    uint64_t index = 0;
};

// What a front end shows at a stop: the thread's frames, the top frame's visible variables and their values.
bool Refresh(RawClient& client, uint64_t thread, VariableTables& tables, std::vector<uint64_t>* values) {
    std::vector<uint8_t> reply;
    if (!client.Call(JThreadReference::CmdSet, JThreadReference::Cmd_Frames,
                     RawWriter().Id(thread).U32(0).U32(0xFFFFFFFF), &reply))
        return false;
    RawReader in(reply);
    const uint32_t count = in.U32();
    std::vector<Frame> frames;
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        Frame frame;
        frame.id = in.Id();
        in.U8();
        frame.type = in.Id();
        frame.method = in.Id();
        frame.index = in.U64();
        frames.push_back(frame);
    }
    if (!in.Ok() || frames.empty()) return false;
    const Frame& top = frames.front();
    const std::vector<Variable>* table = tables.Of(client, top.type, top.method);
    if (!table) return false;
    RawWriter get;
    std::vector<const Variable*> visible;
    for (const Variable& variable : *table)
        if (variable.codeIndex <= top.index && top.index < variable.codeIndex + variable.length)
            visible.push_back(&variable);
    get.Id(thread).Id(top.id).U32(static_cast<uint32_t>(visible.size()));
    for (const Variable* variable : visible) get.U32(variable->slot).U8(JTag::OBJECT);
    if (!client.Call(JStackFrame::CmdSet, JStackFrame::Cmd_GetValues, get, &reply)) return false;
    RawReader got(reply);
    const uint32_t valueCount = got.U32();
    values->clear();
    for (uint32_t i = 0; i < valueCount && got.Ok(); ++i) {
        got.U8();
        values->push_back(got.Id());
    }
    return got.Ok() && values->size() == visible.size();
}

bool StopRefresh(RawClient& client, int64_t count, int32_t line, std::vector<int64_t>* samples) {
    Breakpoint breakpoint;
    if (!SetBreakpoint(client, static_cast<uint32_t>(line), &breakpoint)) return false;
    VariableTables tables;
    std::vector<uint64_t> values;
    for (int64_t i = 0; i < count; ++i) {
        uint64_t thread = 0;
        if (!NextHit(client, breakpoint, &thread)) return false;
        const int64_t before = bench::NowNs();
        if (!Refresh(client, thread, tables, &values)) return false;
        samples->push_back(bench::NowNs() - before);
        if (!Resume(client, breakpoint, i + 1 == count)) return false;
    }
    return true;
}

// VirtualMachine.AllClasses on a connection of its own each time, every entry read.
bool Bulk(uint16_t port, int64_t count, std::vector<int64_t>* samples, bench::Report* report) {
    size_t classes = 0;
    for (int64_t i = 0; i < count; ++i) {
        RawClient client;
        if (!client.Connect(port)) return false;
        const int64_t before = bench::NowNs();
        std::vector<uint8_t> reply;
        if (!client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllClasses, RawWriter(), &reply))
            return false;
        RawReader in(reply);
        const uint32_t entries = in.U32();
        std::vector<std::pair<uint64_t, std::string>> listed;
        listed.reserve(entries);
        for (uint32_t e = 0; e < entries && in.Ok(); ++e) {
            in.U8();
            const uint64_t id = in.Id();
            listed.emplace_back(id, in.String());
            in.U32();
        }
        if (!in.Ok()) return false;
        samples->push_back(bench::NowNs() - before);
        classes = listed.size();
        client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Dispose, RawWriter(), &reply);
    }
    report->Set("classes", static_cast<int64_t>(classes));
    return true;
}

bool Run(const bench::ClientArgs& args, std::vector<int64_t>* samples, bench::Report* report) {
    if (args.workload == "bulk") return Bulk(args.port, args.count, samples, report);
    RawClient client;
    if (!client.Connect(args.port)) return false;
    bool ok = false;
    if (args.workload == "roundtrip" || args.workload == "concurrency")
        ok = RoundTrips(client, args.count, samples, report);
    else if (args.workload == "stoprefresh")
        ok = StopRefresh(client, args.count, args.line, samples);
    else if (args.workload == "eventcycle")
        ok = EventCycle(client, args.count, args.line, samples);
    std::vector<uint8_t> reply;
    if (ok) ok = client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Dispose, RawWriter(), &reply);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::ClientMain(argc, argv, "floor", Run);
}
