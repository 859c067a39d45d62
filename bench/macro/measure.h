// What every client of the workload runner shares: its command line, the clock, the samples and report it
// leaves for the runner, and the process's memory and CPU figures read from /proc.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The agent listens again only some time after the debugger before has gone: connection attempts are
// repeated for this long.
constexpr auto kConnectLimit = std::chrono::seconds(20);
constexpr auto kConnectPause = std::chrono::milliseconds(5);

inline int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// client PORT WORKLOAD COUNT LINE SAMPLES REPORT
struct ClientArgs {
    uint16_t port = 0;
    std::string workload;
    int64_t count = 0;
    int32_t line = 0;  // the source line of the breakpoint in the debuggee
    std::string samplesPath;
    std::string reportPath;

    bool Parse(int argc, char** argv) {
        if (argc != 7) return false;
        port = static_cast<uint16_t>(std::atoi(argv[1]));
        workload = argv[2];
        count = std::atoll(argv[3]);
        line = std::atoi(argv[4]);
        samplesPath = argv[5];
        reportPath = argv[6];
        return port != 0 && count > 0;
    }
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

// One latency in nanoseconds a line.
inline bool WriteSamples(const std::string& path, const std::vector<int64_t>& samples) {
    std::ofstream out(path);
    for (int64_t sample : samples) out << sample << '\n';
    return static_cast<bool>(out);
}

// A figure of /proc/self/status in kB, such as VmHWM (peak resident size) or VmRSS; -1 when absent.
inline int64_t StatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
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

// CPU time of every thread of this process so far, in nanoseconds: the first field of each thread's
// schedstat.
inline int64_t ProcessCpuNs() {
    int64_t total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        int64_t onCpu = 0;
        if (in >> onCpu) total += onCpu;
    }
    return total;
}

// The whole of a client program: its arguments, the workload `run(args, &samples, &report)`, then the
// samples and the report with the peak resident size.
template <class Run>
int ClientMain(int argc, char** argv, const char* client, Run&& run) {
    ClientArgs args;
    if (!args.Parse(argc, argv)) {
        std::fprintf(stderr, "usage: %s PORT WORKLOAD COUNT LINE SAMPLES REPORT\n", argv[0]);
        return 2;
    }
    std::vector<int64_t> samples;
    Report report;
    if (!run(args, &samples, &report)) {
        std::fprintf(stderr, "%s: the %s workload failed\n", client, args.workload.c_str());
        return 1;
    }
    report.Set("hwm_kb", StatusKb("VmHWM"));
    return WriteSamples(args.samplesPath, samples) && report.Write(args.reportPath) ? 0 : 1;
}

}  // namespace bench
