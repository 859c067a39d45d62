// The workload runner: two JVM debuggees (one with the units of the bulk listing and the stop, one with
// five times the units, listed only), the three clients attaching to them in turn, a pass that checks the
// clients send the same packets, timed rounds in alternating order with the machine's state probed before
// every client run (a run made in another state than its round's others is run again), and the memory
// figures. It writes results.md (the tables), summary.md (the README's part) and one quantile file per
// workload for the plot into the output folder.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/macro/breakpoint_cost.h"
#include "bench/macro/client_run.h"
#include "bench/macro/counting_relay.h"
#include "bench/macro/editor_step.h"
#include "bench/macro/figures.h"
#include "bench/macro/packet_check.h"
#include "bench/macro/spread.h"
#include "bench/macro/workloads.h"
#include "platform/process.h"
#include "tests/support/free_port.h"

namespace {

namespace platform = zjdwp::platform;
using bench::Options;
using bench::RunClient;
using bench::RunResult;
using bench::Scaled;
using bench::ScaledWarmup;
using bench::Thousands;
using bench::Workload;
using bench::Workloads;

constexpr char kStopMarker[] = "// the benchmarks' stop";
constexpr char kOrderMarker[] = "// line 20";
constexpr auto kStartLimit = std::chrono::minutes(5);

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

struct Debuggees {
    uint16_t port = 0;       // the units of the bulk listing, the round trips and the stop
    uint16_t largePort = 0;  // five times the units, listed only
    int32_t line = 0;        // the stop's source line

    uint16_t PortOf(const Workload& workload) const { return workload.large ? largePort : port; }
};

// A debuggee with its agent listening in server mode, each debugger after the one before; null when it does
// not report itself ready in time.
std::unique_ptr<platform::Process> StartDebuggee(const Options& options, uint16_t port, int64_t units,
                                                 const std::string& mode, const std::string& log) {
    std::remove(log.c_str());
    const std::string command =
        "exec " + Quote(options.java) +
        " -agentlib:jdwp=transport=dt_socket,server=y,suspend=n,address=127.0.0.1:" + std::to_string(port) +
        " -cp " + Quote(options.fixture) + " BenchServer " + std::to_string(units) + " " + mode + " > " +
        Quote(log) + " 2>&1";
    std::string error;
    auto process = platform::Process::Start({"/bin/sh", "-c", command}, &error);
    if (!process) {
        std::fprintf(stderr, "cannot start the debuggee: %s\n", error.c_str());
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("BenchServer ready") != std::string::npos) return process;
        if (process->WaitFor(std::chrono::milliseconds(50))) break;
    }
    std::fprintf(stderr, "the debuggee did not get ready; see %s\n", log.c_str());
    return nullptr;
}

// Every client runs every workload once through a counting relay before the timed rounds, warmed up as in
// them; what passed inside and between its timed operations is compared command by command. The round trip
// through zjdwp's transport alone is compared with the others' round trips. False when a run fails.
bool CheckSameWork(const Options& options, const Debuggees& debuggees, bench::PacketCheck* check) {
    bench::CountingRelay relay(debuggees.port), largeRelay(debuggees.largePort);
    uint16_t port = 0, largePort = 0;
    if (!relay.Start(&port) || !largeRelay.Start(&largePort)) return false;
    std::map<std::string, bench::Traffic> roundTrips;
    const auto through = [&](const Workload& workload, const std::string& client, const std::string& work,
                             bench::Traffic* traffic, std::vector<std::string>* display) {
        bench::CountingRelay& used = workload.large ? largeRelay : relay;
        RunResult run = RunClient(options, client, workload.large ? largePort : port, work,
                                  ScaledWarmup(options, workload), workload.check, debuggees.line);
        if (!run.ok) return false;
        *traffic = bench::Classify(used.Take(), run.windows);
        *display = std::move(run.display);
        return true;
    };
    for (const Workload& workload : Workloads(options)) {
        check->Begin(workload.name, workload.work, workload.title, workload.check, workload.compareBetween);
        for (const std::string& client : bench::Clients()) {
            bench::Traffic traffic;
            std::vector<std::string> display;
            if (!through(workload, client, workload.work, &traffic, &display)) return false;
            if (workload.name == "roundtrip") roundTrips[client] = traffic;
            check->Add(workload.name, client, std::move(traffic), std::move(display));
        }
        std::printf("  %-11s same packets: %s\n", workload.name.c_str(),
                    check->Compare(workload.name) ? "yes" : "NO");
        std::fflush(stdout);
        if (workload.name != "roundtrip") continue;
        check->Begin("transport", "transport",
                     "round trip through zjdwp's transport alone (JDI, floor: round trip)", workload.check,
                     true);
        bench::Traffic traffic;
        std::vector<std::string> display;
        if (!through(workload, "zjdwp", "transport", &traffic, &display)) return false;
        check->Add("transport", "zjdwp", std::move(traffic), {});
        check->Add("transport", "JDI", roundTrips["JDI"], {});
        check->Add("transport", "floor", roundTrips["floor"], {});
        std::printf("  %-11s same packets: %s\n", "transport", check->Compare("transport") ? "yes" : "NO");
    }
    return true;
}

// One client run of a round: what it ran, the machine's state probed just before it, what it left.
struct ProbedRun {
    const Workload* workload;
    std::string figures;  // the workload's name, or "transport" for the transport alone
    std::string client;
    std::string work;
    bench::Probe probe;
    RunResult run;
    int attempts = 0;
};

// Probes the machine, then runs the client: the workload's processes one after another, as one run.
bool RunProbed(const Options& options, const Debuggees& debuggees, ProbedRun* run) {
    if (!bench::ProbeMachine(options, &run->probe)) return false;
    std::vector<RunResult> processes;
    for (int process = 0; process < run->workload->processes; ++process) {
        processes.push_back(RunClient(options, run->client, debuggees.PortOf(*run->workload), run->work,
                                      ScaledWarmup(options, *run->workload), Scaled(options, *run->workload),
                                      debuggees.line));
        if (!processes.back().ok) return false;
    }
    run->run = bench::Merge(processes);
    ++run->attempts;
    return true;
}

// A run whose probe is off from the median of its round's other runs is run again, up to the bound of
// attempts; the run whose probe is closest to them is kept.
bool RunAgainWhereOff(const Options& options, const Debuggees& debuggees, std::vector<ProbedRun>* runs,
                      bench::Machine* machine) {
    for (size_t i = 0; i < runs->size(); ++i) {
        std::vector<bench::Probe> others;
        for (size_t j = 0; j < runs->size(); ++j)
            if (j != i) others.push_back((*runs)[j].probe);
        const bench::Probe reference = bench::MedianOf(others);
        ProbedRun& kept = (*runs)[i];
        if (others.empty() || bench::Distance(kept.probe, reference) <= bench::Machine::kBound) continue;
        ++machine->ranAgain;
        while (kept.attempts < bench::Machine::kMostAttempts &&
               bench::Distance(kept.probe, reference) > bench::Machine::kBound) {
            ProbedRun again = kept;
            if (!RunProbed(options, debuggees, &again)) return false;
            std::printf(
                "  ran %s of %s again: loopback %.1f µs, wake-up %.1f µs (the round's others: %.1f, %.1f)\n",
                kept.client.c_str(), kept.figures.c_str(), again.probe.loopbackNs / 1e3,
                again.probe.wakeupNs / 1e3, reference.loopbackNs / 1e3, reference.wakeupNs / 1e3);
            if (bench::Distance(again.probe, reference) < bench::Distance(kept.probe, reference))
                kept = std::move(again);
            else
                kept.attempts = again.attempts;
        }
        if (bench::Distance(kept.probe, reference) > bench::Machine::kBound) ++machine->stayedOff;
    }
    return true;
}

bool Rounds(const Options& options, const Debuggees& debuggees, bench::ByWorkload* all,
            bench::Machine* machine) {
    const std::vector<Workload> workloads = Workloads(options);
    for (int round = 0; round < options.rounds; ++round) {
        std::vector<ProbedRun> runs;
        for (const Workload& workload : workloads) {
            for (size_t turn = 0; turn < bench::Clients().size(); ++turn) {
                const std::string& client = bench::Clients()[(turn + round) % bench::Clients().size()];
                runs.push_back({&workload, workload.name, client, workload.work, {}, {}, 0});
                if (!RunProbed(options, debuggees, &runs.back())) return false;
            }
            std::printf("  round %d: %s done\n", round + 1, workload.name.c_str());
            std::fflush(stdout);
            if (workload.name != "roundtrip") continue;
            // The round trip's packet through zjdwp's transport alone, beside the others' round trips.
            runs.push_back({&workload, "transport", "zjdwp", "transport", {}, {}, 0});
            if (!RunProbed(options, debuggees, &runs.back())) return false;
        }
        if (!RunAgainWhereOff(options, debuggees, &runs, machine)) return false;
        for (const ProbedRun& run : runs) {
            machine->Add(run.probe);
            ++machine->runs;
            if (!(*all)[run.figures][run.client].Add(run.run)) return false;
        }
    }
    return true;
}

// zjdwp's resident size around a million round trips, and its CPU time connected and idle for 10 s.
bool Footprint(const Options& options, const Debuggees& debuggees, std::ostream& out) {
    const int64_t trips = 1000000 / options.scale;
    RunResult growth =
        RunClient(options, "zjdwp", debuggees.port, "growth", trips / 10, trips, debuggees.line);
    RunResult idle = RunClient(options, "zjdwp", debuggees.port, "idle", 0, 10000, debuggees.line);
    if (!growth.ok || !idle.ok) return false;
    out << "- zjdwp resident size before " << Thousands(trips) << " round trips (after "
        << Thousands(trips / 10)
        << " to warm up): " << bench::Fixed(growth.report["rss_before_kb"] / 1024.0, 2)
        << " MB; after them: " << bench::Fixed(growth.report["rss_after_kb"] / 1024.0, 2) << " MB.\n";
    out << "- zjdwp connected and idle for " << idle.report["idle_ms"] / 1000
        << " s: " << bench::Fixed(idle.report["cpu_ns"] / 1e6, 3)
        << " ms of CPU time (every thread of the process).\n";
    return true;
}

// The host layer's breakpoints, against a JVM of their own that places orders in a loop.
bool Breakpoints(const Options& options, bench::BreakpointCostResults* results) {
    const std::string folder = options.source.substr(0, options.source.find_last_of('/') + 1);
    const int32_t line = bench::MarkedLine(folder + "Ruvano/Procedure/APP/SOAK_ORDER.java", kOrderMarker);
    if (line == 0) {
        std::fprintf(stderr, "no order line marker in %sRuvano/Procedure/APP/SOAK_ORDER.java\n",
                     folder.c_str());
        return false;
    }
    const uint16_t port = zjdwp::test::FreePort();
    auto orders = StartDebuggee(options, port, 0, "orders", options.out + "/debuggee-orders.log");
    if (!orders) return false;
    const bool ok = bench::RunBreakpointCost(options, port, line, results);
    orders->Kill();
    return ok;
}

bool Parse(int argc, char** argv, Options* options) {
    const std::map<std::string, std::string*> paths = {
        {"--java", &options->java},         {"--fixture", &options->fixture},
        {"--jdi", &options->jdiClasses},    {"--jdi-lib", &options->jdiLibrary},
        {"--zjdwp", &options->zjdwpClient}, {"--floor", &options->floorClient},
        {"--probe", &options->probe},       {"--source", &options->source},
        {"--out", &options->out},           {"--dap", &options->dap},
        {"--zsim", &options->zsim},         {"--dap-client", &options->dapClient},
        {"--steps", &options->stepsModel},  {"--host", &options->hostClient},
    };
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (paths.count(key))
            *paths.at(key) = value;
        else if (key == "--rounds")
            options->rounds = std::max(1, std::atoi(value.c_str()));
        else if (key == "--scale")
            options->scale = std::max(1, std::atoi(value.c_str()));
        else if (key == "--only" && bench::KnownOnly(value))
            options->only = value;
        else
            return false;
    }
    for (const auto& entry : paths)
        if (entry.second->empty()) return false;
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, &options)) {
        std::fprintf(
            stderr,
            "usage: %s --java J --fixture DIR --jdi DIR --jdi-lib DIR --zjdwp BIN --floor BIN --probe BIN "
            "--source BenchServer.java --dap ADAPTER --zsim ZSIM --dap-client BIN --steps MODEL --host BIN "
            "--out DIR [--rounds N] [--scale N] [--only breakpoints|WORKLOAD,...]\n"
            "  WORKLOAD: roundtrip stoprefresh eventcycle bulk bulk100k firstlisting concurrency threads\n",
            argv[0]);
        return 2;
    }
    bench::BreakpointCostResults breakpoints;
    if (options.only == "breakpoints") {
        if (!Breakpoints(options, &breakpoints)) return 1;
        std::ofstream(options.out + "/results.md") << breakpoints.table.str();
        std::ofstream(options.out + "/summary.md") << breakpoints.summary.str();
        std::printf("%s", breakpoints.table.str().c_str());
        return 0;
    }
    Debuggees debuggees;
    debuggees.line = bench::MarkedLine(options.source, kStopMarker);
    if (debuggees.line == 0) {
        std::fprintf(stderr, "no stop marker in %s\n", options.source.c_str());
        return 1;
    }
    debuggees.port = zjdwp::test::FreePort();
    auto debuggee = StartDebuggee(options, debuggees.port, bench::kUnits / options.scale, "",
                                  options.out + "/debuggee.log");
    debuggees.largePort = zjdwp::test::FreePort();
    auto large = debuggee ? StartDebuggee(options, debuggees.largePort, bench::kLargeUnits / options.scale,
                                          "still", options.out + "/debuggee-large.log")
                          : nullptr;
    if (!debuggee || !large) return 1;
    std::printf("checking that the clients send the same packets\n");
    bench::PacketCheck check;
    if (!CheckSameWork(options, debuggees, &check)) return 1;
    std::printf("timed rounds: %d\n", options.rounds);
    bench::ByWorkload all;
    bench::Machine machine;
    if (!Rounds(options, debuggees, &all, &machine)) return 1;
    // Some workloads only: without the memory figures, the editor's step and the breakpoints.
    const bool everything = options.only.empty();
    std::ostringstream footprint;
    if (everything) {
        std::printf("memory\n");
        if (!Footprint(options, debuggees, footprint)) return 1;
    }
    debuggee->Kill();
    large->Kill();
    bench::EditorStepResults step;
    step.sameWork = true;
    if (everything && !bench::RunEditorStep(options, &step)) return 1;
    if (everything && !Breakpoints(options, &breakpoints)) return 1;
    bench::Tables tables;
    bench::WriteTables(options, all, machine, check, &tables);
    std::ostringstream notes, packets;
    check.WriteNotes(notes);
    check.WriteTables(packets);
    std::ofstream results(options.out + "/results.md");
    results << "Every figure is the median over the rounds, with the lowest and the highest round in "
               "parentheses. A ratio is taken within each round: its column gives the median of the rounds' "
               "ratios with their lowest and highest; the column beside it, the ratio of the two clients' "
               "medians.\n\n"
            << "### The machine in this run (probed before every client run)\n\n"
            << tables.machine.str() << "\n### Wall time per operation\n\n"
            << tables.wall.str() << "\n"
            << tables.listed.str() << "\n### CPU time per operation (the client process, user and system, "
            << "every thread)\n\n"
            << tables.cpu.str()
            << "\n### JDI's JIT compiler in the timed part\n\n"
               "JDI warms up as the others do, then goes on in batches of the same operations (a quarter of "
               "the timed part each, or of the warm-up when that is larger) until its JIT is quiet: its "
               "compiling under 1 % of the process's CPU time both in the last four batches together and in "
               "the last batches that hold at least a second of CPU time, at most 400 batches; the first "
               "listing in a fresh process has no "
               "warm-up. The compiling left "
               "inside the timed operations (the sections whose CPU time is counted), and its share of "
               "JDI's CPU time there (goal: under 2 %):\n\n"
               "| workload | compiling | of JDI's CPU | batches beyond the warm-up |\n|---|---|---|---|\n"
            << tables.jit.str() << "\n"
            << (notes.str().empty() ? "" : "Notes on the packets:\n\n" + notes.str() + "\n")
            << step.table.str() << breakpoints.table.str()
            << "### Peak resident size (VmHWM) of each client process\n\n"
            << tables.memory.str() << "\n### zjdwp over time\n\n"
            << footprint.str()
            << "\n### Packets the clients sent for the same work (checked before the timed rounds)\n\n"
            << packets.str();
    // The README's part: the machine's state and the two tables in short.
    std::ofstream summary(options.out + "/summary.md");
    summary << "The machine in this run (probed before each client run, median over the runs, lowest and "
               "highest):\n\n"
            << tables.machine.str() << "\nMedians over the rounds; each ratio is the median of the rounds' "
            << "ratios (lowest and highest round), then the ratio of the medians.\n\n"
            << tables.summary.str() << "\n"
            << footprint.str() << step.summary.str() << breakpoints.summary.str();
    std::printf("%s", (tables.machine.str() + "\n" + tables.wall.str() + "\n" + tables.cpu.str() + "\n" +
                       tables.jit.str() + "\n" + footprint.str())
                          .c_str());
    std::fflush(stdout);
    if (!check.AllSame() || !step.sameWork) {
        // The figures are written all the same, marked, so that the difference can be looked into.
        std::fprintf(stderr, "FAILED: the clients did not send the same packets for every workload\n");
        return 3;
    }
    return results && summary ? 0 : 1;
}
