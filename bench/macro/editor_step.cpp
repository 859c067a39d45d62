/*
 * Times one debugger step cycle in two clients, the DAP adapter's and the library's own, and
 * writes the comparison as markdown. RunEditorStep first has both clients pass through a counting
 * relay and compares their packets, then times them in rounds with no relay in the way, and hands
 * both outcomes to WriteTable. Either client's run comes back as a RunResult, so one set of
 * figures serves both. A run that fails ends the whole step before a table is written, while a
 * difference in packets is only reported, in the table and in sameWork.
 */
#include "bench/macro/editor_step.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/macro/client_run.h"
#include "bench/macro/command_names.h"
#include "bench/macro/counting_relay.h"
#include "bench/macro/packet_check.h"
#include "bench/macro/spread.h"
#include "platform/process.h"

namespace bench {

namespace {

namespace platform = zjdwp::platform;

// MarkedLine searches the model for this text. The line it gives goes to both clients as the place
// to stop, and 0 makes RunEditorStep give up before anything is launched.
constexpr char kStepMarker[] = "# the benchmarks' step";
// Divided by options.scale and then held at kLeast or above: a scale of 10 gives 200 cycles, while
// a scale of 50 would give 40 and is raised to 100.
constexpr int64_t kCycles = 2000;
constexpr int64_t kWarmup = 500;
// Not scaled: the check counts packets and times nothing, so a short run of fixed length will do.
constexpr int64_t kCheckCycles = 50;
constexpr int64_t kLeast = 100;

// The two clients, in the order of the table.
constexpr char kAdapter[] = "zjdwp-dap";
// Both names also serve as keys of the traffic, display and figure maps, and RunAttached and
// RunProbed choose the client to start by comparing with kAdapter; any other name runs the
// library's client.
constexpr char kLibrary[] = "zjdwp";

// What a client is told to do. The check and the rounds use separate copies that share the line
// but not the count.
struct Sizes {
    int32_t line = 0;
    int64_t warmup = 0;
    int64_t count = 0;
};

// The DAP client: it launches zsim through the adapter, or with a port attaches to one listening there.
RunResult RunAdapter(const Options& options, const Sizes& sizes, uint16_t port) {
    const std::string out = options.out + "/dap-client";
    // The order is that of the DAP client's positional arguments, which it reads by index; it
    // refuses to run with any other number of them.
    std::vector<std::string> argv = {options.dapClient,
                                     options.dap,
                                     options.zsim,
                                     options.stepsModel,
                                     std::to_string(sizes.line),
                                     std::to_string(sizes.warmup),
                                     std::to_string(sizes.count),
                                     out};
    // Port 0 means launch: the argument is left out, and the client then sends a launch request
    // with the model and zsim instead of an attach request.
    if (port) argv.push_back(std::to_string(port));
    return RunProgram(argv, out, "the DAP client", "editor's step");
}

// A client attached to a zsim of its own, through the counting relay when `records` is given (what passed
// is left there).
RunResult RunAttached(const Options& options, const Sizes& sizes, const std::string& client,
                      std::vector<PacketRecord>* records) {
    uint16_t port = 0;
    auto zsim = ListeningZsim(options, options.stepsModel, &port);
    if (!zsim) return {};
    std::unique_ptr<CountingRelay> relay;
    // Without a relay the client connects straight to zsim. With one, Start is handed this
    // variable, so that the client is sent to the relay and the relay to zsim.
    uint16_t through = port;
    if (records) {
        relay = std::make_unique<CountingRelay>(port);
        if (!relay->Start(&through)) return {};
    }
    RunResult run = client == kAdapter
                        ? RunAdapter(options, sizes, through)
                        : RunClient(options, "zjdwp", through, "step", sizes.warmup, sizes.count, sizes.line);
    // Done whether or not the client succeeded, since this zsim was started for this one run.
    zsim->Kill();
    if (records) *records = relay->Take();
    return run;
}

// --- The check ---

struct Check {
    // Stays false until CheckSameWork has made both runs and found no difference.
    bool same = false;
    std::map<std::string, Traffic> traffic;
    std::map<std::string, std::vector<std::string>> displays;
    std::vector<std::string> differences;
};

// Goes over the union of both sides' commands, so that one sent by a single client is compared
// too, against an empty tally: 50 on the adapter's side and none on the library's is reported as
// 50 commands against 0.
void Compare(const Tallies& adapter, const Tallies& library, const char* where, Check* check) {
    std::set<CommandKey> commands;
    for (const auto& entry : adapter) commands.insert(entry.first);
    for (const auto& entry : library) commands.insert(entry.first);
    // Declared outside the loop because the references below may bind to it.
    const Tally none;
    for (CommandKey command : commands) {
        const auto a = adapter.find(command), b = library.find(command);
        const Tally& theirs = a == adapter.end() ? none : a->second;
        const Tally& ours = b == library.end() ? none : b->second;
        if (!theirs.SameWork(ours))
            check->differences.push_back(std::string(where) + ", " + CommandName(command) + ": zjdwp-dap " +
                                         std::to_string(theirs.commands) + " commands, zjdwp " +
                                         std::to_string(ours.commands));
    }
}

// Both clients once through the counting relay, each attached to a zsim of its own.
bool CheckSameWork(const Options& options, const Sizes& sizes, Check* check) {
    for (const std::string client : {kAdapter, kLibrary}) {
        std::vector<PacketRecord> records;
        const RunResult run = RunAttached(options, sizes, client, &records);
        if (!run.ok) return false;
        // The run's windows split its packets into those inside the timed cycles and those between
        // them; the two groups are compared apart, so work moved from one to the other shows as a
        // difference.
        check->traffic[client] = Classify(records, run.windows);
        check->displays[client] = run.display;
    }
    const Traffic& adapter = check->traffic[kAdapter];
    const Traffic& library = check->traffic[kLibrary];
    Compare(adapter.inside, library.inside, "inside the cycles", check);
    Compare(adapter.between, library.between, "between them", check);
    // Two empty tallies would compare as equal, so a run in which nothing was seen inside the
    // cycles has to be caught here.
    if (adapter.inside.empty()) check->differences.push_back("no packets passed inside the adapter's cycles");
    if (check->displays[kAdapter] != check->displays[kLibrary])
        check->differences.push_back("the two showed other locals at their last stop");
    check->same = check->differences.empty();
    // A difference is a finding, not a failure: false is kept for a client run that did not
    // succeed.
    return true;
}

// --- The rounds ---

struct StepFigures {
    Figures figures;  // the cycle's median and CPU per cycle, round by round
    std::vector<double> stop;
    // Nanoseconds per cycle, filled only by runs that report the debuggee's CPU time, as the DAP
    // client does when it launched zsim itself.
    std::vector<double> debuggeeCpu;

    // Tests the run before adding anything, so a refused run leaves no entry and `stop` stays in
    // step with the figures, index for round. The client reports the debuggee's CPU time as a
    // total, hence the division: 400,000,000 ns over 2000 cycles is 200,000 ns a cycle.
    bool Add(const RunResult& run, int64_t count) {
        if (!figures.Add(run)) return false;
        stop.push_back(static_cast<double>(run.report.at("stop_ns")));
        if (run.report.count("debuggee_cpu_ns"))
            debuggeeCpu.push_back(static_cast<double>(run.report.at("debuggee_cpu_ns")) / count);
        return true;
    }
};

// A run together with the probe taken just before it and the number of tries made so far for its
// place in the round.
struct Probed {
    Probe probe;
    RunResult run;
    int attempts = 0;
};

// The adapter launches zsim as an editor has it do; the library's client attaches to one.
bool RunProbed(const Options& options, const Sizes& sizes, const std::string& client, Probed* probed) {
    // The probe comes right before the run so that it describes the machine as the run met it; if
    // it fails, the client is not started.
    if (!ProbeMachine(options, &probed->probe)) return false;
    probed->run =
        client == kAdapter ? RunAdapter(options, sizes, 0) : RunAttached(options, sizes, client, nullptr);
    ++probed->attempts;
    return probed->run.ok;
}

// Runs both clients in each round and keeps one run of each, so that entry i of either client's
// figures belongs to round i and the ratios can be taken pairwise.
bool Rounds(const Options& options, const Sizes& sizes, std::map<std::string, StepFigures>* all,
            Machine* machine) {
    for (int round = 0; round < options.rounds; ++round) {
        // The order alternates, adapter first in rounds 0, 2, 4 and library first in 1, 3, 5, so
        // that going first does not favour one client.
        const std::string first = round % 2 ? kLibrary : kAdapter;
        const std::string second = round % 2 ? kAdapter : kLibrary;
        Probed a, b;
        if (!RunProbed(options, sizes, first, &a) || !RunProbed(options, sizes, second, &b)) return false;
        // A second run made in another state than the first is run again, the closest kept.
        if (Distance(b.probe, a.probe) > Machine::kBound) {
            // Counts rounds, not extra runs: three more tries in one round still add 1. The first
            // run is the reference and is not repeated.
            ++machine->ranAgain;
            while (b.attempts < Machine::kMostAttempts && Distance(b.probe, a.probe) > Machine::kBound) {
                Probed again;
                if (!RunProbed(options, sizes, second, &again)) return false;
                // Carries the count on: after the first run b has 1, the next try makes 1 + 1 = 2,
                // and whichever of the two is kept ends up with 2. Without this the loop would
                // have no limit on a machine that stays off.
                again.attempts += b.attempts;
                if (Distance(again.probe, a.probe) < Distance(b.probe, a.probe))
                    b = std::move(again);
                else
                    b.attempts = again.attempts;
            }
            if (Distance(b.probe, a.probe) > Machine::kBound) ++machine->stayedOff;
        }
        // Only the two kept runs enter the machine's figures; a discarded try shows in the
        // counters alone.
        for (const Probed* run : {&a, &b}) {
            machine->Add(run->probe);
            ++machine->runs;
        }
        // The first use of a client's name creates its empty StepFigures.
        if (!(*all)[first].Add(a.run, sizes.count) || !(*all)[second].Add(b.run, sizes.count)) return false;
        std::printf("  round %d: editor's step done\n", round + 1);
        std::fflush(stdout);
    }
    return true;
}

// --- The tables ---

void WriteTable(const Options& options, const Sizes& sizes, std::map<std::string, StepFigures>& all,
                const Machine& machine, const Check& check, EditorStepResults* results) {
    StepFigures& adapter = all[kAdapter];
    StepFigures& library = all[kLibrary];
    std::ostream& out = results->table;
    // The figures are in nanoseconds and Micros converts them. RatioText divides round by round,
    // which needs both clients' vectors in the same round order. The library's cell for zsim's CPU
    // time is a fixed dash.
    out << "### The editor's step (zjdwp-dap on zsim)\n\n"
        << "A DAP client drives zjdwp-dap as an editor does, " << Thousands(sizes.count)
        << " steps a round after " << Thousands(sizes.warmup)
        << " untimed: `next`, its `stopped` event, `stackTrace`, `scopes` and "
        << "`variables` of the top frame's locals (four Zemlo values), the adapter launching zsim with "
        << "`bench/macro/steps.zem`. Beside it, the same JDWP work through the library alone, attached to "
           "zsim. "
        << "Goal: the cycle at most 1.5 ms (median).\n\n"
        << "| figure | zjdwp-dap | zjdwp alone | zjdwp-dap/zjdwp (rounds; medians) |\n|---|---|---|---|\n"
        << "| step cycle (next → stopped → stackTrace → scopes → variables), median | "
        << Micros(adapter.figures.latency) << " | " << Micros(library.figures.latency) << " | "
        << RatioText(adapter.figures.latency, library.figures.latency) << " |\n"
        << "| next → stopped (zjdwp: the step request → its event), median | " << Micros(adapter.stop)
        << " | " << Micros(library.stop) << " | " << RatioText(adapter.stop, library.stop) << " |\n"
        << "| CPU time per cycle, the debugger's process (the adapter; the library's client) | "
        << Micros(adapter.figures.cpu) << " | " << Micros(library.figures.cpu) << " | "
        << RatioText(adapter.figures.cpu, library.figures.cpu) << " |\n"
        << "| CPU time per cycle, zsim (the debuggee's work) | " << Micros(adapter.debuggeeCpu)
        << " | — | |\n"
        << "| peak resident size of the debugger's process | "
        << Spread::Of(adapter.figures.peakKb).Text(0, "kB") << " | "
        << Spread::Of(library.figures.peakKb).Text(0, "kB") << " | |\n\n";
    std::vector<double> loopback, wakeup;
    for (double ns : machine.loopbackNs) loopback.push_back(ns / 1e3);
    for (double ns : machine.wakeupNs) wakeup.push_back(ns / 1e3);
    out << "The machine before these runs: loopback round trip " << Spread::Of(loopback).Text(1, "µs")
        << ", wake-up " << Spread::Of(wakeup).Text(1, "µs") << "; " << machine.ranAgain << " of "
        << options.rounds << " rounds had their second run made again, " << machine.stayedOff
        << " still off after " << Machine::kMostAttempts << " attempts.\n\n";
    out << "The same JDWP work, checked through the counting relay with both attached to zsim ("
        << kCheckCycles << " cycles each): " << (check.same ? "yes" : "**no**") << ".\n\n"
        << "| packets inside the cycles, by command | zjdwp-dap | zjdwp |\n|---|---|---|\n";
    // The rows are the union of both clients' commands, so one that a single client sent still
    // gets a row, with 0 for the other.
    std::set<CommandKey> commands;
    for (const auto& [client, traffic] : check.traffic)
        for (const auto& entry : traffic.inside) commands.insert(entry.first);
    for (CommandKey command : commands) {
        out << "| " << CommandName(command);
        for (const char* client : {kAdapter, kLibrary}) {
            // Uses at(), which throws on a missing client; a successful CheckSameWork has filled
            // in both.
            const Tallies& inside = check.traffic.at(client).inside;
            const auto found = inside.find(command);
            const Tally none;
            const Tally& tally = found == inside.end() ? none : found->second;
            // A row made of events alone shows its events, otherwise its commands: 0 commands and
            // 50 events print 50, while 50 commands and 3 events also print 50.
            out << " | " << (tally.events && !tally.commands ? tally.events : tally.commands);
        }
        out << " |\n";
    }
    for (const std::string& difference : check.differences) out << "\n- **differs**: " << difference;
    out << "\n";
    if (check.displays.count(kAdapter)) {
        out << "\nShown at the last stop of the check:\n\n";
        // The four leading spaces make markdown show the locals as a code block.
        for (const std::string& line : check.displays.at(kAdapter)) out << "    " << line << "\n";
    }
    out << "\n";
    results->summary << "- The editor's step (zjdwp-dap on zsim, next → stopped → stackTrace → scopes → "
                        "variables): "
                     << Micros(adapter.figures.latency) << " a cycle (goal: at most 1.5 ms), of which next → "
                     << "stopped " << Micros(adapter.stop)
                     << "; the same JDWP work through the library alone " << Micros(library.figures.latency)
                     << ".\n";
}

}  // namespace

// The check comes first, so a client that cannot run at all is found before the long rounds. On
// false, `results` has not been touched; on true, the caller still has to look at sameWork,
// because the rounds are timed and the table written even when the packets differ.
bool RunEditorStep(const Options& options, EditorStepResults* results) {
    Sizes sizes;
    sizes.line = MarkedLine(options.stepsModel, kStepMarker);
    if (sizes.line == 0) {
        std::fprintf(stderr, "no step marker in %s\n", options.stepsModel.c_str());
        return false;
    }
    std::printf("the editor's step: checking that zjdwp-dap and zjdwp send the same packets\n");
    std::fflush(stdout);
    Check check;
    Sizes checked = sizes;
    // Whole-number division can reach 0, as 500 / 1000 does, so at least one untimed cycle is
    // kept.
    checked.warmup = std::max<int64_t>(kWarmup / options.scale, 1);
    checked.count = kCheckCycles;
    if (!CheckSameWork(options, checked, &check)) return false;
    std::printf("  same packets: %s\n", check.same ? "yes" : "NO");
    sizes.warmup = std::max<int64_t>(kWarmup / options.scale, 1);
    sizes.count = std::max<int64_t>(kCycles / options.scale, kLeast);
    std::map<std::string, StepFigures> all;
    Machine machine;
    if (!Rounds(options, sizes, &all, &machine)) return false;
    WriteTable(options, sizes, all, machine, check, results);
    results->sameWork = check.same;
    return true;
}

}  // namespace bench
