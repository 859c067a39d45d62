// The floor client: each workload done with one thread and blocking calls, parsing only what it needs.
// Concurrency keeps as many round trips in flight on its one socket as the other clients have threads.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/macro/floor_refresh.h"
#include "bench/macro/measure.h"
#include "bench/macro/raw_client.h"
#include "zjdwp/zjdwp.h"

using bench::RawClient;
using bench::RawPacket;
using bench::RawReader;
using bench::RawWriter;

namespace {

constexpr char kServerSignature[] = "LBenchServer;";
// Round trips kept in flight by the concurrency workloads: as many as the other clients have threads.
constexpr int64_t kInFlight = 8;
constexpr int64_t kManyInFlight = 32;

// JDWP can answer with several classes of one signature, one per class loader. The first is taken,
// and no match is a failure.
bool FindClass(RawClient& client, const std::string& signature, uint64_t* id) {
    std::vector<uint8_t> reply;
    if (!client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature,
                     RawWriter().String(signature), &reply))
        return false;
    RawReader in(reply);
    if (in.U32() < 1) return false;
    in.U8();
    *id = in.Id();
    // The ID is stored before this check, so the caller may use it only when the result is true.
    return in.Ok();
}

// The ID of the member of that name, from ReferenceType.Fields (4) or ReferenceType.Methods (5).
bool FindMember(RawClient& client, uint8_t command, uint64_t type, const std::string& name, uint64_t* id) {
    std::vector<uint8_t> reply;
    if (!client.Call(JReferenceType::CmdSet, command, RawWriter().Id(type), &reply)) return false;
    RawReader in(reply);
    const uint32_t count = in.U32();
    // Ok() is part of the condition so that a count larger than the reply can fill ends the loop
    // at the first failed read.
    for (uint32_t i = 0; i < count && in.Ok(); ++i) {
        // An entry has to be read whole and in this order, even the parts that are not needed,
        // because the next one starts right after it.
        const uint64_t member = in.Id();
        const std::string memberName = in.String();
        in.String();  // signature
        in.U32();     // modifiers
        // The first member of that name wins, so for an overloaded method the result depends on
        // the order of the reply.
        if (in.Ok() && memberName == name) {
            *id = member;
            return true;
        }
    }
    return false;
}

// The line table starts with the method's lowest and highest code index, which are skipped,
// followed by pairs of code index and line. A line can have several pairs, and the first one is
// used. The result is false when the method has no code at that line.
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

// Both IDs are looked up once before the round trips start, so the timed requests hold nothing but
// the read of the field.
struct Target {
    uint64_t object = 0;
    uint64_t field = 0;
};

// BenchServer.TARGET and the field of it that the round trips read.
bool FindTarget(RawClient& client, Target* target) {
    // Goes from the class to its static field TARGET, from there to the object it holds, then to
    // that object's own type and finally to the field `value` in it.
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
    // Copied out here because the next call reuses `reply` for its own answer.
    target->object = values.Id();
    if (!values.Ok() || !client.Call(JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType,
                                     RawWriter().Id(target->object), &reply))
        return false;
    RawReader type(reply);
    type.U8();
    holder = type.Id();
    // ReferenceType.Fields leaves out inherited fields, so `value` must be declared by the
    // object's own class and not by a superclass.
    return type.Ok() && FindMember(client, JReferenceType::Cmd_Fields, holder, "value", &target->field);
}

// One ObjectReference.GetValues of one field, its value parsed.
bool RoundTrip(RawClient& client, const RawWriter& request, std::vector<uint8_t>* reply) {
    if (!client.Call(JObjectReference::CmdSet, JObjectReference::Cmd_GetValues, request, reply)) return false;
    // The reply holds a count, a type tag and the value. The value is read as an ID, so the field
    // must be of a type as wide as one.
    RawReader in(*reply);
    in.U32();
    in.U8();
    in.Id();
    return in.Ok();
}

bool RoundTrips(RawClient& client, const RawWriter& request, int64_t count,
                std::vector<bench::Window>* windows) {
    std::vector<uint8_t> reply;
    for (int64_t i = 0; i < count; ++i) {
        // The window covers sending the request, waiting and parsing the reply. With `windows`
        // null the same work is done and nothing is recorded.
        const int64_t before = bench::NowNs();
        if (!RoundTrip(client, request, &reply)) return false;
        if (windows) windows->push_back({before, bench::NowNs()});
    }
    return true;
}

// `count` round trips with `inFlight` of them outstanding while any are left: the replies are read as they
// come, each matched to its command by ID, and the commands that take the place of those answered are
// written together once the replies received so far are read.
bool Pipelined(RawClient& client, const RawWriter& request, int64_t inFlight, int64_t count,
               std::vector<bench::Window>* windows) {
    std::unordered_map<uint32_t, int64_t> sentAt;
    int64_t sent = 0, answered = 0;
    const auto queue = [&] {
        sentAt[client.Queue(9, 2, request)] = bench::NowNs();
        ++sent;
    };
    while (sent < count && sent < inFlight) queue();
    if (!client.Flush()) return false;
    RawPacket reply;
    while (answered < count) {
        if (!client.ReadPacket(&reply)) return false;
        if (!(reply.flags & 0x80)) continue;  // no events are asked for
        const auto found = sentAt.find(reply.id);
        if (found == sentAt.end() || reply.errorCode != 0) return false;
        RawReader in(reply.data);
        in.U32();
        in.U8();
        in.Id();
        if (!in.Ok()) return false;
        if (windows) windows->push_back({found->second, bench::NowNs()});
        sentAt.erase(found);
        ++answered;
        if (sent < count) queue();
        if (!client.HasPacket() && !client.Flush()) return false;
    }
    return true;
}

// Round trips one after another (`inFlight` 1), or that many at a time.
bool TimedTrips(RawClient& client, const bench::ClientArgs& args, bench::Results* results, int64_t inFlight) {
    Target target;
    if (!FindTarget(client, &target)) return false;
    RawWriter request;
    request.Id(target.object).U32(1).Id(target.field);
    return bench::WarmThenTime(args, results, [&](int64_t count, std::vector<bench::Window>* windows) {
        return inFlight > 1 ? Pipelined(client, request, inFlight, count, windows)
                            : RoundTrips(client, request, count, windows);
    });
}

// Keeps the ID the debuggee gave the event request: NextHit recognises hits by it and Resume
// clears the breakpoint with it.
struct Breakpoint {
    uint32_t request = 0;
};

// Only the line table of BenchServer.stop is searched, so `line` must be a line of that method
// that has code.
bool SetBreakpoint(RawClient& client, uint32_t line, Breakpoint* breakpoint) {
    uint64_t server = 0, method = 0, index = 0;
    if (!FindClass(client, kServerSignature, &server) ||
        !FindMember(client, JReferenceType::Cmd_Methods, server, "stop", &method) ||
        !CodeIndexOfLine(client, server, method, line, &index))
        return false;
    RawWriter set;
    // The order is fixed by JDWP: event kind, suspend policy, number of modifiers, then the one
    // modifier with its location. With the policy ALL a hit suspends every thread, so Resume has
    // to resume the whole VM.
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
        if (event.commandSet != 64 || event.command != 100) continue;
        // A composite event holds the suspend policy and the number of events, then the kind and
        // request ID of each, and for a breakpoint the thread next. Only the first event of the
        // packet is looked at.
        RawReader in(event.data);
        in.U8();
        const uint32_t count = in.U32();
        // The reads happen inside the condition, and || evaluates from left to right, so the kind
        // is read before the request ID, as they stand in the packet.
        if (count < 1 || in.U8() != JEventKind::BREAKPOINT || in.U32() != breakpoint.request) continue;
        *thread = in.Id();
        return in.Ok();
    }
}

// Resumes the debuggee; the last time, the breakpoint goes first.
bool Resume(RawClient& client, const Breakpoint& breakpoint, bool last) {
    std::vector<uint8_t> reply;
    // The breakpoint is cleared while the debuggee is still suspended. If it were resumed first,
    // it could hit the breakpoint again with no one left to resume it.
    if (last && !client.Call(JEventRequest::CmdSet, JEventRequest::Cmd_Clear,
                             RawWriter().U8(JEventKind::BREAKPOINT).U32(breakpoint.request), &reply))
        return false;
    return client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume, RawWriter(), &reply);
}

// `warmup` hits taken and resumed, then `count` timed cycles, each from one hit to the next.
bool EventCycle(RawClient& client, const bench::ClientArgs& args, bench::Results* results) {
    Breakpoint breakpoint;
    if (!SetBreakpoint(client, static_cast<uint32_t>(args.line), &breakpoint)) return false;
    // A cycle lies between two hits, so one more hit than cycles is needed. With a warmup of 2 and
    // a count of 3 there are six hits, 0 to 5: the CPU meter starts at hit 2, windows end at hits
    // 3, 4 and 5, and hit 5 stops the meter.
    const int64_t hits = args.warmup + args.count + 1;
    int64_t previous = 0;
    for (int64_t i = 0; i < hits; ++i) {
        uint64_t thread = 0;
        if (!NextHit(client, breakpoint, &thread)) return false;
        const int64_t now = bench::NowNs();
        if (i == args.warmup) results->cpu.Start();
        if (i > args.warmup) results->windows.push_back({previous, now});
        if (i + 1 == hits) results->cpu.Stop();
        // This time was taken before the resume below, so the cost of resuming falls into the next
        // window.
        previous = now;
        if (!Resume(client, breakpoint, i + 1 == hits)) return false;
    }
    return true;
}

// `warmup` stops shown untimed, then `count` timed; only the showing is timed, not the resume.
bool StopRefresh(RawClient& client, const bench::ClientArgs& args, bench::Results* results) {
    Breakpoint breakpoint;
    if (!SetBreakpoint(client, static_cast<uint32_t>(args.line), &breakpoint)) return false;
    // One object serves all the stops, so whatever it keeps from the warm-up is still there for
    // the timed ones.
    bench::FloorRefresh refresh;
    const int64_t stops = args.warmup + args.count;
    for (int64_t i = 0; i < stops; ++i) {
        uint64_t thread = 0;
        if (!NextHit(client, breakpoint, &thread)) return false;
        const bool timed = i >= args.warmup;
        // The meter adds up over the timed stops and leaves out the wait for a hit and the resume.
        // It starts before and stops after the window's two clock readings, so reading the CPU
        // time does not add to the latency.
        if (timed) results->cpu.Start();
        const int64_t before = bench::NowNs();
        if (!refresh.Show(client, thread, &results->display)) return false;
        if (timed) {
            results->windows.push_back({before, bench::NowNs()});
            results->cpu.Stop();
        }
        if (!Resume(client, breakpoint, i + 1 == stops)) return false;
    }
    return true;
}

// VirtualMachine.AllClasses with every entry read, then VirtualMachine.Dispose, the entries let go and the
// connection closed: what a listing costs a connection from asking to having disconnected.
bool ListAndDisconnect(RawClient& client, size_t* classes) {
    std::vector<uint8_t> reply;
    if (!client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllClasses, RawWriter(), &reply))
        return false;
    RawReader in(reply);
    const uint32_t entries = in.U32();
    std::vector<std::pair<uint64_t, std::string>> listed;
    listed.reserve(entries);
    for (uint32_t e = 0; e < entries && in.Ok(); ++e) {
        in.U8();
        // The ID is read in a statement of its own because the order in which the arguments of a
        // call are evaluated is not specified. With both reads inside the call, the signature
        // could be read first.
        const uint64_t id = in.Id();
        listed.emplace_back(id, in.String());
        in.U32();
    }
    if (!in.Ok()) return false;
    *classes = listed.size();
    // The entries are destroyed here so that letting them go falls into the caller's window.
    listed = {};
    const bool disposed =
        client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Dispose, RawWriter(), &reply);
    // Closing here and not leaving it to the client's destructor keeps the disconnect inside the
    // window. It happens even when Dispose failed.
    client.Close();
    return disposed;
}

// A listing on a connection of its own each time.
bool Bulk(const bench::ClientArgs& args, bench::Results* results) {
    size_t classes = 0;
    for (int64_t i = 0; i < args.warmup + args.count; ++i) {
        RawClient client;
        if (!client.Connect(args.port)) return false;
        // The connection is already open at this point, so connecting is not part of the window.
        const bool timed = i >= args.warmup;
        if (timed) results->cpu.Start();
        const int64_t before = bench::NowNs();
        if (!ListAndDisconnect(client, &classes)) return false;
        if (timed) {
            results->windows.push_back({before, bench::NowNs()});
            results->cpu.Stop();
        }
    }
    // Each listing overwrites the count, so the report carries that of the last one.
    results->report.Set("classes", static_cast<int64_t>(classes));
    return true;
}

bool Run(const bench::ClientArgs& args, bench::Results* results) {
    if (args.workload == "bulk") return Bulk(args, results);
    RawClient client;
    if (!client.Connect(args.port)) return false;
    bool ok = false;
    if (args.workload == "roundtrip")
        ok = TimedTrips(client, args, results, 1);
    else if (args.workload == "concurrency")
        ok = TimedTrips(client, args, results, kInFlight);
    else if (args.workload == "threads")
        ok = TimedTrips(client, args, results, kManyInFlight);
    else if (args.workload == "stoprefresh")
        ok = StopRefresh(client, args, results);
    else if (args.workload == "eventcycle")
        ok = EventCycle(client, args, results);
    std::vector<uint8_t> reply;
    if (ok) ok = client.Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Dispose, RawWriter(), &reply);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::ClientMain(argc, argv, "floor", Run);
}
