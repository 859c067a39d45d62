// The editor's step: a DAP client that drives zjdwp-dap over its standard input and output as an editor
// does. It launches zsim with the steps' model (or, given a port, attaches to a zsim listening there), stops
// at the model's marked line, lets the breakpoint go, then steps over line after line; each cycle is what an
// editor asks at a step: next, its stopped event, the stack, the top frame's scopes and its locals.
//   zjdwp_bench_dap ADAPTER ZSIM MODEL LINE WARMUP COUNT OUT [PORT]
// WARMUP untimed cycles, then COUNT timed ones; OUT.windows holds each timed cycle, OUT.report the adapter's
// CPU time over them (cpu_ns), the debuggee's (debuggee_cpu_ns, when launched), the median from next to
// its stopped event (stop_ns) and the adapter's peak resident size (hwm_kb); OUT.display the locals at the
// last stop.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/macro/dap_adapter.h"
#include "bench/macro/measure.h"
#include "bench/macro/zemlo_display.h"

namespace {

using bench::DapAdapter;
using Json = DapAdapter::Json;

// A generous bound for anything the adapter or the debuggee does; a run that needs it has failed.
constexpr auto kBound = std::chrono::seconds(60);

struct Args {
    std::string adapter, zsim, model;
    int32_t line = 0;
    int64_t warmup = 0, count = 0;
    std::string out;
    int port = 0;  // attach to a debuggee listening there instead of launching one

    bool Parse(int argc, char** argv) {
        if (argc != 8 && argc != 9) return false;
        adapter = argv[1];
        zsim = argv[2];
        model = argv[3];
        line = std::atoi(argv[4]);
        warmup = std::atoll(argv[5]);
        count = std::atoll(argv[6]);
        out = argv[7];
        if (argc == 9) port = std::atoi(argv[8]);
        return line > 0 && warmup >= 0 && count > 0 && port >= 0;
    }
};

// The editor's side of the session: requests answered in turn, and the events that came meanwhile noted.
class Editor {
  public:
    explicit Editor(DapAdapter& adapter) : m_adapter(adapter) {}

    // Sends the request and reads until its response: false when it failed or did not come. Its body in
    // *body.
    bool Call(const std::string& command, const Json& arguments, Json* body = nullptr) {
        const int64_t seq = m_adapter.Send(command, arguments);
        if (seq == 0) return Fail("the adapter's input is closed");
        Json message;
        for (;;) {
            if (!Read(&message)) return false;
            if (!DapAdapter::IsResponse(message, seq)) continue;
            if (!message.value("success", false))
                return Fail(command + " failed: " + message.value("message", std::string("no message")));
            if (body) *body = message.value("body", Json::object());
            return true;
        }
    }

    // Reads until an event of the name has come that was not awaited yet (at once when one has).
    bool Await(const std::string& event) {
        Json message;
        while (m_seen[event] == 0)
            if (!Read(&message)) return false;
        --m_seen[event];
        return true;
    }

    // From now on the debuggee's end is expected.
    void Leave() { m_leaving = true; }

    // The last stopped event read: its thread and when it was read.
    int64_t StoppedThread() const { return m_stoppedThread; }
    int64_t StoppedAt() const { return m_stoppedAt; }
    const std::string& Error() const { return m_error; }

  private:
    bool Read(Json* message) {
        if (!m_adapter.Next(message, kBound, &m_error)) return false;
        if (message->value("type", "") != "event") return true;
        const std::string event = message->value("event", "");
        if (event == "stopped") {
            m_stoppedAt = bench::NowNs();
            m_stoppedThread = (*message)["body"].value("threadId", int64_t{0});
        }
        if (!m_leaving && (event == "terminated" || event == "exited")) return Fail("the debuggee ended");
        ++m_seen[event];
        return true;
    }
    bool Fail(const std::string& why) {
        m_error = why;
        return false;
    }

    DapAdapter& m_adapter;
    std::map<std::string, int> m_seen;
    int64_t m_stoppedThread = 0;
    int64_t m_stoppedAt = 0;
    std::string m_error;
    bool m_leaving = false;
};

Json Source(const Args& args) {
    return {{"path", args.model}};
}

// Launched (or attached), stopped at the marked line with the breakpoint let go; the stopped thread.
bool StopAtLine(Editor& editor, const Args& args, int64_t* thread) {
    if (!editor.Call("initialize", {{"clientID", "zjdwp-bench"},
                                    {"adapterID", "zemlo"},
                                    {"linesStartAt1", true},
                                    {"columnsStartAt1", true},
                                    {"pathFormat", "path"}}))
        return false;
    // Attached, the model's lines are the unit's: its header stands on the file's first line.
    const Json start = args.port ? Json{{"port", args.port}, {"sourceMap", {{args.model, "APP.STEPS"}}}}
                                 : Json{{"model", args.model}, {"zsim", args.zsim}};
    if (!editor.Call(args.port ? "attach" : "launch", start) || !editor.Await("initialized")) return false;
    if (!editor.Call("setBreakpoints",
                     {{"source", Source(args)}, {"breakpoints", {{{"line", args.line}}}}}) ||
        !editor.Call("configurationDone", Json::object()) || !editor.Await("stopped"))
        return false;
    *thread = editor.StoppedThread();
    return editor.Call("setBreakpoints", {{"source", Source(args)}, {"breakpoints", Json::array()}});
}

// One step as an editor makes it: next and its stopped event, then the stack, the top frame's scopes and
// the locals; *stopNs from next to the stopped event.
bool Cycle(Editor& editor, int64_t thread, int64_t* stopNs, Json* locals) {
    const int64_t before = bench::NowNs();
    Json body;
    if (!editor.Call("next", {{"threadId", thread}}) || !editor.Await("stopped")) return false;
    *stopNs = editor.StoppedAt() - before;
    if (!editor.Call("stackTrace", {{"threadId", thread}, {"startFrame", 0}, {"levels", 20}}, &body) ||
        body["stackFrames"].empty())
        return false;
    const int64_t frame = body["stackFrames"][0].value("id", int64_t{0});
    if (!editor.Call("scopes", {{"frameId", frame}}, &body) || body["scopes"].empty()) return false;
    const int64_t reference = body["scopes"][0].value("variablesReference", int64_t{0});
    return editor.Call("variables", {{"variablesReference", reference}}, locals);
}

std::vector<std::string> Display(const Json& locals) {
    std::vector<std::string> lines;
    for (const Json& variable : locals["variables"])
        lines.push_back(bench::DisplayLine(variable.value("name", ""), variable.value("type", ""),
                                           variable.value("value", "")));
    return lines;
}

int64_t Median(std::vector<int64_t> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool Run(const Args& args, DapAdapter& adapter, bench::Results* results) {
    Editor editor(adapter);
    int64_t thread = 0;
    int64_t stopNs = 0;
    Json locals;
    const auto fail = [&] {
        std::fprintf(stderr, "zjdwp_bench_dap: %s\n", editor.Error().c_str());
        return false;
    };
    if (!StopAtLine(editor, args, &thread)) return fail();
    for (int64_t i = 0; i < args.warmup; ++i)
        if (!Cycle(editor, thread, &stopNs, &locals)) return fail();
    // The launched debuggee is the adapter's child.
    const std::vector<int> children = args.port ? std::vector<int>() : bench::ChildrenOf(adapter.Pid());
    const int debuggee = children.size() == 1 ? children[0] : 0;
    const int64_t adapterBefore = bench::ProcessCpuNs(adapter.Pid());
    const int64_t debuggeeBefore = debuggee ? bench::ProcessCpuNs(debuggee) : 0;
    std::vector<int64_t> stops;
    for (int64_t i = 0; i < args.count; ++i) {
        const int64_t before = bench::NowNs();
        if (!Cycle(editor, thread, &stopNs, &locals)) return fail();
        results->windows.push_back({before, bench::NowNs()});
        stops.push_back(stopNs);
    }
    results->report.Set("cpu_ns", bench::ProcessCpuNs(adapter.Pid()) - adapterBefore);
    if (debuggee) results->report.Set("debuggee_cpu_ns", bench::ProcessCpuNs(debuggee) - debuggeeBefore);
    results->report.Set("stop_ns", Median(stops));
    results->report.Set("hwm_kb", bench::StatusKb("VmHWM", adapter.Pid()));
    results->display = Display(locals);
    editor.Leave();
    if (!editor.Call("disconnect", {{"terminateDebuggee", true}})) return fail();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!args.Parse(argc, argv)) {
        std::fprintf(stderr, "usage: %s ADAPTER ZSIM MODEL LINE WARMUP COUNT OUT [PORT]\n", argv[0]);
        return 2;
    }
    // An adapter that ends early is told by its closed output, not by a signal.
    ::signal(SIGPIPE, SIG_IGN);
    std::string error;
    std::unique_ptr<DapAdapter> adapter =
        DapAdapter::Start({args.adapter, "--stdio"}, args.out + ".stderr", &error);
    if (!adapter) {
        std::fprintf(stderr, "zjdwp_bench_dap: %s\n", error.c_str());
        return 1;
    }
    bench::Results results;
    if (!Run(args, *adapter, &results)) return 1;
    return bench::WriteResults(args.out, results) ? 0 : 1;
}
