#include "bench/macro/workloads.h"

#include <algorithm>
#include <fstream>

namespace bench {

std::string Thousands(int64_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

int32_t MarkedLine(const std::string& path, const std::string& marker) {
    std::ifstream in(path);
    std::string text;
    for (int32_t line = 1; std::getline(in, text); ++line)
        if (text.find(marker) != std::string::npos) return line;
    return 0;
}

std::vector<Workload> Workloads(const Options& options) {
    const std::string units = Thousands(kUnits / options.scale);
    const std::string largeUnits = Thousands(kLargeUnits / options.scale);
    return {
        {"roundtrip", "roundtrip", "round trip (ObjectReference.GetValues of one field)", 100000, 20000, 1000,
         8, false, true, "µs", 1e3, 1},
        {"stoprefresh", "stoprefresh", "stop refresh (frames, 6 Zemlo values as text, type names)", 2000, 500,
         100, 8, false, true, "µs", 1e3, 1},
        {"eventcycle", "eventcycle", "event cycle (breakpoint hit taken and resumed)", 10000, 2000, 200, 8,
         false, true, "µs", 1e3, 1},
        {"bulk", "bulk", "bulk, " + units + " units (AllClasses, then disconnect)", 40, 2, 2, 2, false, false,
         "ms", 1e6, 1},
        {"bulk100k", "bulk", "bulk, " + largeUnits + " units (AllClasses, then disconnect)", 10, 1, 1, 2,
         true, false, "ms", 1e6, 1},
        // Nothing before it: the listing a host makes first, in memory the process has never used.
        {"firstlisting", "bulk", "first listing of " + largeUnits + " units in a fresh process", 1, 0, 1, 1,
         true, false, "ms", 1e6, 3},
        {"concurrency", "concurrency", "concurrency (8 round trips in flight)", 100000, 20000, 800, 8, false,
         true, "µs", 1e3, 1},
        {"threads", "threads", "32 host threads doing round trips (the floor: 32 in flight)", 100000, 20000,
         3200, 32, false, true, "µs", 1e3, 1},
    };
}

int64_t Scaled(const Options& options, const Workload& workload) {
    return std::max<int64_t>(workload.count / options.scale, workload.least);
}

int64_t ScaledWarmup(const Options& options, const Workload& workload) {
    return workload.warmup == 0 ? 0 : std::max<int64_t>(workload.warmup / options.scale, 1);
}

const std::vector<std::string>& Clients() {
    static const std::vector<std::string> clients = {"zjdwp", "JDI", "floor"};
    return clients;
}

}  // namespace bench
