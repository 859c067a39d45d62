// What the runner makes of the timed rounds: each client's figures of each workload, round by round, the
// machine's state in each round, and the tables and the plot's data made of them.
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
    std::vector<double> latency;  // ns: the median of the round's timed operations
    std::vector<double> cpu;      // ns of process CPU time per operation
    std::vector<double> wall;     // ns per operation from the first one's start to the last one's end
    std::vector<double> peakKb;   // VmHWM
    std::vector<double> jitMs;    // JDI's compiling during the timed part
    std::vector<int64_t> pooled;  // every operation of every round
    int64_t classes = 0;

    // A round's run; false when it failed or timed nothing.
    bool Add(const RunResult& run);
};

using ByClient = std::map<std::string, Figures>;
using ByWorkload = std::map<std::string, ByClient>;  // the transport alone under "transport"

struct Machine {
    std::vector<double> loopbackNs;
    std::vector<double> wakeupNs;

    void Add(const std::map<std::string, int64_t>& probed);
};

// The results' parts, in markdown.
struct Tables {
    std::ostringstream machine, wall, cpu, memory, listed, jit;
};

// The tables, and the plot's data into the output folder: one quantile file per workload and the panels'
// titles (titles.gp).
void WriteTables(const Options& options, ByWorkload& all, const Machine& machine, const PacketCheck& check,
                 Tables* tables);

}  // namespace bench
