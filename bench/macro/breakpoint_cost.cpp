/*
 * Measures what a hit costs for three kinds of breakpoint on two debuggees, and writes the outcome
 * as a Markdown table and a summary line. For every round and target, RunBreakpointCost has
 * RunProbed probe the machine and run the client once per kind, then lets RunAgainWhereOff repeat
 * runs made while the machine was in another state. The runs that are kept go into figures keyed
 * by target name and kind name. Both texts are written only after all the rounds are through, so a
 * failed run returns false with the results untouched.
 */
#include "bench/macro/breakpoint_cost.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/macro/client_run.h"
#include "bench/macro/figures.h"
#include "bench/macro/spread.h"

namespace bench {

namespace {

constexpr int64_t kHits = 5000;
constexpr int64_t kWarmup = 1000;
// The fewest timed hits a run may have, however far the options scale it down.
constexpr int64_t kLeast = 200;
constexpr char kStepMarker[] = "# the benchmarks' step";
// Inclusive: a median ratio of exactly 1.5 still counts as met.
constexpr double kGoal = 1.5;

struct Kind {
    const char* name;  // of the client's workload
    const char* title;
};

// The names are also keys into the collected figures, and "break" is the base the other two are
// divided by, so renaming it here means changing the lookups below as well. Table rows follow this
// order; runs rotate through it.
const Kind kKinds[] = {
    {"break", "unconditional (each hit a stop, resumed as it is told)"},
    {"condition", "condition that never holds"},
    {"log", "log point"},
};

struct Target {
    const char* name;  // of the client's workload
    const char* title;
    uint16_t port = 0;  // a JVM that listens; 0: a zsim of its own for every run
    int32_t line = 0;
};

struct Run {
    // Points into kKinds, which lives as long as the program, so a Run can be moved freely.
    const Kind* kind;
    Probe probe;
    RunResult result;
    // Counts the runs made for this place in the round, those thrown away included.
    int attempts = 0;
};

// The machine probed, then the host layer's client on the target: a fresh zsim for each run, the one JVM.
bool RunProbed(const Options& options, const Target& target, int64_t warmup, int64_t count, Run* run) {
    // The probe comes before zsim is started, so the start-up of zsim doesn't disturb the figures.
    if (!ProbeMachine(options, &run->probe)) return false;
    std::unique_ptr<zjdwp::platform::Process> zsim;
    uint16_t port = target.port;
    // A target with a port skips the start altogether. The port zsim chose goes into the local
    // copy only; the target keeps its 0, and the next run again starts a zsim of its own.
    if (!port && !(zsim = ListeningZsim(options, options.stepsModel, &port))) return false;
    // Gives the workload's name, such as "zsim-condition" or "jvm-log".
    const std::string work = std::string(target.name) + "-" + run->kind->name;
    const std::string out = options.out + "/host-client";
    run->result = RunProgram({options.hostClient, std::to_string(port), work, std::to_string(warmup),
                              std::to_string(count), std::to_string(target.line), out},
                             out, "the host layer's client", work);
    // RunProgram has already read the client's files by now, so ending zsim loses nothing.
    if (zsim) zsim->Kill();
    ++run->attempts;
    return run->result.ok;
}

// A run whose probe is off from the median of the round's other runs on the target is run again, the
// closest kept.
bool RunAgainWhereOff(const Options& options, const Target& target, int64_t warmup, int64_t count,
                      std::vector<Run>* runs, Machine* machine) {
    // Goes through the runs in order, so a run replaced early counts with its new probe in the
    // references of those after it.
    for (size_t i = 0; i < runs->size(); ++i) {
        std::vector<Probe> others;
        for (size_t j = 0; j < runs->size(); ++j)
            if (j != i) others.push_back((*runs)[j].probe);
        // Taken once, before any repeat, and left alone while this run is repeated, so that all
        // attempts are measured against the same yardstick. With three kinds it rests on two
        // probes.
        const Probe reference = MedianOf(others);
        Run& kept = (*runs)[i];
        if (Distance(kept.probe, reference) <= Machine::kBound) continue;
        // Counts runs that needed repeating, not the repeats: a run made three times adds one.
        ++machine->ranAgain;
        while (kept.attempts < Machine::kMostAttempts && Distance(kept.probe, reference) > Machine::kBound) {
            // Starts from the attempts so far, and RunProbed adds one: after a first run (1) the
            // repeat comes back with 2. Both branches below carry that number on, which is what
            // ends the loop at kMostAttempts.
            Run again{kept.kind, {}, {}, kept.attempts};
            if (!RunProbed(options, target, warmup, count, &again)) return false;
            // On a tie the earlier run stays.
            if (Distance(again.probe, reference) < Distance(kept.probe, reference))
                kept = std::move(again);
            else
                kept.attempts = again.attempts;
        }
        // The attempts may run out with even the closest run beyond the bound; it is used all the
        // same, and the table reports how many there were.
        if (Distance(kept.probe, reference) > Machine::kBound) ++machine->stayedOff;
    }
    return true;
}

// Judges the median of the ratios of `a` to `b`, so a single odd round doesn't decide the goal; a
// dash stands where there is no ratio to judge.
std::string Verdict(const std::vector<double>& a, const std::vector<double>& b) {
    const std::vector<double> ratios = Ratios(a, b);
    if (ratios.empty()) return "—";
    return Median(ratios) <= kGoal ? "met" : "**not met**";
}

}  // namespace

bool RunBreakpointCost(const Options& options, uint16_t jvmPort, int32_t jvmLine,
                       BreakpointCostResults* results) {
    // Searched for by its marker, so the number isn't written down here; 0 means that no line
    // carries it.
    const int32_t zsimLine = MarkedLine(options.stepsModel, kStepMarker);
    if (zsimLine == 0) {
        std::fprintf(stderr, "no step marker in %s\n", options.stepsModel.c_str());
        return false;
    }
    // A port of 0 makes RunProbed start a zsim, so jvmPort must be the port of a listening JVM,
    // never 0.
    const Target targets[] = {
        {"zsim", "zsim (`bench/macro/steps.zem`, APP.STEPS)", 0, zsimLine},
        {"jvm", "the JVM fixture (BenchServer's orders, APP.SOAK_ORDER)", jvmPort, jvmLine}};
    const int64_t warmup = std::max<int64_t>(kWarmup / options.scale, 1);
    // With a scale of 10 this is 500 hits; with 50 it would be 100 and is raised to 200. The
    // warm-up above likewise never falls below one hit.
    const int64_t count = std::max<int64_t>(kHits / options.scale, kLeast);
    std::map<std::string, std::map<std::string, Figures>> all;  // target, kind
    Machine machine;
    std::printf("breakpoints through the host layer\n");
    for (int round = 0; round < options.rounds; ++round) {
        for (const Target& target : targets) {
            std::vector<Run> runs;
            for (size_t turn = 0; turn < std::size(kKinds); ++turn) {
                // Each round starts one kind further on: break, condition, log, then condition,
                // log, break, then log, break, condition. No kind thus always has the same place
                // after the others.
                runs.push_back({&kKinds[(turn + round) % std::size(kKinds)], {}, {}, 0});
                if (!RunProbed(options, target, warmup, count, &runs.back())) return false;
            }
            if (!RunAgainWhereOff(options, target, warmup, count, &runs, &machine)) return false;
            // Only now are the figures taken, so replaced runs leave no trace in them. Each kind
            // gets one result per round, in the order of the rounds, which lets a kind be set
            // against the base round by round.
            for (const Run& run : runs) {
                machine.Add(run.probe);
                ++machine.runs;
                if (!all[target.name][run.kind->name].Add(run.result)) return false;
            }
        }
        std::printf("  round %d: breakpoints done\n", round + 1);
        std::fflush(stdout);
    }
    std::ostream& out = results->table;
    out << "### Breakpoints through the host layer\n\n"
        << "zdb's and the adapter's breakpoint book (`zjdwp::host`), a breakpoint at a line of a loop that "
           "the "
           "debuggee runs again and again, "
        << Thousands(count) << " hits timed a run after " << Thousands(warmup)
        << " untimed, each kind in a client process of its own: unconditional (the hit told as a stop and "
           "resumed as soon as it is told, on the event thread), with a condition that never holds (zsim: "
           "`turns < 0`, the JVM: `seq < 0`; the session reads the one name at the hit's frame and the "
           "thread "
           "goes on) and as a log point (`turn {turns}`, `order {seq}`; the message filled and told, the "
           "thread going on). A hit's time runs from the end of the handling of the hit before to the end of "
           "its own. Goal: a false condition's hit and a log point's at most "
        << Fixed(kGoal, 1) << "× the unconditional event cycle (median of the rounds' ratios).\n\n"
        << "| debuggee | breakpoint | per hit, median | CPU per hit (the debugger's process) | "
           "per hit / unconditional (rounds; medians) | CPU / unconditional (rounds; medians) | goal |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (const Target& target : targets) {
        std::map<std::string, Figures>& kinds = all[target.name];
        // Stays valid while the loop looks up the other kinds, as a std::map doesn't move its
        // elements on insertion.
        const Figures& plain = kinds["break"];
        for (const Kind& kind : kKinds) {
            const Figures& figures = kinds[kind.name];
            // Compares addresses, not values: only the row of "break" itself gets the plain 1s and
            // an empty goal cell.
            const bool base = &figures == &plain;
            out << "| " << target.title << " | " << kind.title << " | " << Micros(figures.latency) << " | "
                << Micros(figures.cpu) << " | " << (base ? "1" : RatioText(figures.latency, plain.latency))
                << " | " << (base ? "1" : RatioText(figures.cpu, plain.cpu)) << " | "
                << (base ? "" : Verdict(figures.latency, plain.latency)) << " |\n";
        }
    }
    std::vector<double> loopback, wakeup;
    // From nanoseconds to microseconds, the unit printed below.
    for (double ns : machine.loopbackNs) loopback.push_back(ns / 1e3);
    for (double ns : machine.wakeupNs) wakeup.push_back(ns / 1e3);
    out << "\nThe machine before these runs: loopback round trip " << Spread::Of(loopback).Text(1, "µs")
        << ", wake-up " << Spread::Of(wakeup).Text(1, "µs") << "; " << machine.ranAgain << " of "
        << machine.runs << " runs made again, " << machine.stayedOff << " still off after "
        << Machine::kMostAttempts << " attempts.\n\n";
    // The same median the table's verdict rests on, to two decimals, or a dash when there are no
    // ratios.
    const auto ratio = [&](const char* target, const char* kind) {
        const std::vector<double> ratios = Ratios(all[target][kind].latency, all[target]["break"].latency);
        return ratios.empty() ? std::string("—") : Fixed(Median(ratios), 2) + "×";
    };
    results->summary << "- Breakpoints through the host layer, per hit against an unconditional breakpoint's "
                        "event cycle (goal: at most "
                     << Fixed(kGoal, 1) << "×): a condition that never holds " << ratio("zsim", "condition")
                     << " on zsim (" << Micros(all["zsim"]["condition"].latency) << " against "
                     << Micros(all["zsim"]["break"].latency) << "), " << ratio("jvm", "condition")
                     << " on the JVM fixture (" << Micros(all["jvm"]["condition"].latency) << " against "
                     << Micros(all["jvm"]["break"].latency) << "); a log point " << ratio("zsim", "log")
                     << " and " << ratio("jvm", "log") << ".\n";
    return true;
}

}  // namespace bench
