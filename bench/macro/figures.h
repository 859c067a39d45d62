// What the runner makes of the timed rounds: each client's figures of each workload, round by round, the
// machine's state probed beside every client run, and the tables and the plot's data made of them.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/macro/client_run.h"
#include "bench/macro/packet_check.h"
#include "bench/macro/workloads.h"

namespace bench {

// One client's figures of one workload, one entry per round.
struct Figures {
    std::vector<double> latency;     // ns: the median of the round's timed operations
    std::vector<double> cpu;         // ns of process CPU time per operation
    std::vector<double> wall;        // ns per operation from the first one's start to the last one's end
    std::vector<double> peakKb;      // VmHWM
    std::vector<double> jitMs;       // JDI's compiling during the timed part
    std::vector<double> jitShare;    // that compiling over the process's CPU time in the timed part
    std::vector<double> jitBatches;  // JDI's warm-up batches beyond the others' until its JIT was quiet
    std::vector<int64_t> pooled;     // every operation of every round
    int64_t classes = 0;

    // A round's run; false when it failed or timed nothing.
    bool Add(const RunResult& run);
};

using ByClient = std::map<std::string, Figures>;
using ByWorkload = std::map<std::string, ByClient>;  // the transport alone under "transport"

struct Machine {
    // A run whose probe is further than this (relative, either figure) from the median of its round's other
    // runs is run again, at most kMostAttempts times in all; the run whose probe is closest is kept.
    static constexpr double kBound = 0.25;
    static constexpr int kMostAttempts = 3;

    std::vector<double> loopbackNs;  // of every run kept
    std::vector<double> wakeupNs;
    int runs = 0;
    int ranAgain = 0;   // runs that were run again
    int stayedOff = 0;  // of those, the ones whose kept probe was still off

    void Add(const Probe& probe);
};

// How far a probe is from another: the larger relative difference of the two figures.
double Distance(const Probe& probe, const Probe& reference);
// The median of each figure.
Probe MedianOf(const std::vector<Probe>& probes);

// Each round's figure of one over the other's of the same round.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b);
// Those ratios with their spread, then the ratio of the medians: "0.81 (0.59–0.92); 0.78"; "—" for none.
std::string RatioText(const std::vector<double>& a, const std::vector<double>& b);
// Nanoseconds over the rounds as microseconds with their spread: "53.5 µs (52.1–55.0)"; "—" for none.
std::string Micros(const std::vector<double>& ns);

// The results' parts, in markdown.
struct Tables {
    std::ostringstream machine, wall, cpu, memory, listed, jit, summary;
};

// The tables, and the plot's data into the output folder: one quantile file per workload and the panels'
// titles (titles.gp). The summary is the README's: the wall and CPU tables in short.
void WriteTables(const Options& options, ByWorkload& all, const Machine& machine, const PacketCheck& check,
                 Tables* tables);

}  // namespace bench
