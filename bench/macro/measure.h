// What every client of the workload runner shares: its command line, the clock, the timed operations, CPU
// time and report it leaves for the runner, and the process's memory figures read from /proc.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/macro/cpu_clock.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// The agent listens again only some time after the debugger before has gone: connection attempts are
// repeated for this long.
constexpr auto kConnectLimit = std::chrono::seconds(20);
constexpr auto kConnectPause = std::chrono::milliseconds(5);

// The monotonic clock, which every process of the machine reads alike (the JVM's System.nanoTime too): the
// runner lays the clients' timed operations over the times its relay saw the packets.
inline int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// client PORT WORKLOAD WARMUP COUNT LINE OUT: WARMUP untimed operations, then COUNT timed ones; the files
// OUT.windows, OUT.report and OUT.display are left for the runner.
struct ClientArgs {
    uint16_t port = 0;
    std::string workload;
    int64_t warmup = 0;
    int64_t count = 0;
    int32_t line = 0;  // the source line of the breakpoint in the debuggee
    std::string out;

    bool Parse(int argc, char** argv) {
        if (argc != 7) return false;
        port = static_cast<uint16_t>(std::atoi(argv[1]));
        workload = argv[2];
        warmup = std::atoll(argv[3]);
        count = std::atoll(argv[4]);
        line = std::atoi(argv[5]);
        out = argv[6];
        return port != 0 && warmup >= 0 && count > 0;
    }
};

// One timed operation: when it began and when it ended.
struct Window {
    int64_t start = 0;
    int64_t end = 0;
};

// Figures the runner reads back, one "key value" line each.
class Report {
  public:
    void Set(const std::string& key, int64_t value) { m_values[key] = value; }
    bool Write(const std::string& path) const {
        std::ofstream out(path);
        for (const auto& [key, value] : m_values) out << key << ' ' << value << '\n';
        return static_cast<bool>(out);
    }

  private:
    std::map<std::string, int64_t> m_values;
};

// What a workload leaves: its timed operations, the CPU time of the sections that timed them, figures of
// its own, and what the stop refresh showed at the last stop (one line per variable).
struct Results {
    std::vector<Window> windows;
    CpuMeter cpu;
    Report report;
    std::vector<std::string> display;
};

// `run(count, windows)` done `warmup` times untimed, then `count` times with each operation's window kept
// and the CPU clock read around them.
template <class Run>
bool WarmThenTime(const ClientArgs& args, Results* results, Run&& run) {
    if (!run(args.warmup, nullptr)) return false;
    results->windows.reserve(static_cast<size_t>(args.count));
    results->cpu.Start();
    const bool ok = run(args.count, &results->windows);
    results->cpu.Stop();
    return ok;
}

// A figure of /proc/self/status (of another process: /proc/PID/status) in kB, such as VmHWM (peak resident
// size) or VmRSS; -1 when absent.
inline int64_t StatusKb(const std::string& key, int pid = 0) {
    std::ifstream in(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        std::istringstream fields(line.substr(key.size() + 1));
        int64_t kb = -1;
        fields >> kb;
        return kb;
    }
    return -1;
}

inline bool WriteResults(const std::string& out, const Results& results) {
    std::ofstream windows(out + ".windows");
    for (const Window& window : results.windows) windows << window.start << ' ' << window.end << '\n';
    std::ofstream display(out + ".display");
    for (const std::string& line : results.display) display << line << '\n';
    return windows && display && results.report.Write(out + ".report");
}

// The whole of a client program: its arguments, the workload `run(args, &results)`, then the results with
// the CPU time, the number of timed operations and the peak resident size.
template <class Run>
int ClientMain(int argc, char** argv, const char* client, Run&& run) {
    ClientArgs args;
    if (!args.Parse(argc, argv)) {
        std::fprintf(stderr, "usage: %s PORT WORKLOAD WARMUP COUNT LINE OUT\n", argv[0]);
        return 2;
    }
    Results results;
    if (!run(args, &results)) {
        std::fprintf(stderr, "%s: the %s workload failed\n", client, args.workload.c_str());
        return 1;
    }
    results.report.Set("cpu_ns", results.cpu.TotalNs());
    results.report.Set("hwm_kb", StatusKb("VmHWM"));
    return WriteResults(args.out, results) ? 0 : 1;
}

}  // namespace bench
