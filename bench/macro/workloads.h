// The runner's settings and its workloads: what the clients are asked to do, how many times, warmed up how
// many times, and against which debuggee.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

constexpr int64_t kUnits = 20000;        // of the debuggee of the stop and the first listing
constexpr int64_t kLargeUnits = 100000;  // of the debuggee that is only listed

struct Options {
    std::string java, fixture, jdiClasses, jdiLibrary, zjdwpClient, floorClient, probe, source, out;
    // The editor's step: the adapter, zsim, the DAP client and the model it steps through.
    std::string dap, zsim, dapClient, stepsModel;
    // Breakpoints through the host layer: its client.
    std::string hostClient;
    // "breakpoints": only the host layer's breakpoints; workloads' names, comma-separated: only those
    // workloads, without the memory figures, the editor's step and the breakpoints (empty: everything).
    std::string only;
    int rounds = 5;
    int scale = 1;  // divides every workload's size and the units, for a quick look
};

struct Workload {
    std::string name;  // of the tables and files
    std::string work;  // what the clients are asked to do
    std::string title;
    int64_t count;   // timed operations (bulk: listings, each on a connection of its own)
    int64_t warmup;  // untimed operations before them, every client alike
    int64_t check;   // timed operations of the packet check
    int64_t least;   // the fewest timed operations when sizes are divided
    bool large;      // against the debuggee with the most units
    bool compareBetween;
    std::string unit;  // of the table's figures
    double divisor;    // nanoseconds per unit
    int processes;     // client processes per round, each fresh; their operations are the round's
};

// "20,000".
std::string Thousands(int64_t value);
// The first line of the file that holds the marker (counted from 1); 0 when none does.
int32_t MarkedLine(const std::string& path, const std::string& marker);

// Every workload, or those that `options.only` names.
std::vector<Workload> AllWorkloads(const Options& options);
std::vector<Workload> Workloads(const Options& options);
// Whether `only` is "breakpoints" or a comma-separated list of workloads' names.
bool KnownOnly(const std::string& only);
// The timed operations of a round, and the untimed ones before them, with the sizes divided.
int64_t Scaled(const Options& options, const Workload& workload);
int64_t ScaledWarmup(const Options& options, const Workload& workload);

// The clients, in the order of the tables.
const std::vector<std::string>& Clients();

}  // namespace bench
