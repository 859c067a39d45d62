/*
 * Builds the table of workloads and answers questions about it: which ones a comma-separated
 * selection picks, whether that selection is valid, and how many operations a divided run
 * performs. The full table is rebuilt on each call because two unit counts in its titles depend on
 * the scale. Selecting and validating split the text with the same helper, so they agree on what a
 * name is. The row counts stay undivided until the scaling functions are given a row.
 */
#include "bench/macro/workloads.h"

#include <algorithm>
#include <fstream>

namespace bench {

std::string Thousands(int64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right so that earlier insertions don't shift later positions: "1234567"
    // becomes "1234,567" at 4, then "1,234,567" at 1.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

int32_t MarkedLine(const std::string& path, const std::string& marker) {
    std::ifstream in(path);
    std::string text;
    // A file that can't be opened fails the first read and so also gives 0.
    for (int32_t line = 1; std::getline(in, text); ++line)
        if (text.find(marker) != std::string::npos) return line;
    return 0;
}

std::vector<Workload> AllWorkloads(const Options& options) {
    // The scale divides as an integer, so it must not be zero.
    const std::string units = Thousands(kUnits / options.scale);
    const std::string largeUnits = Thousands(kLargeUnits / options.scale);
    // Values are matched to the fields of Workload by position, so a reordering there must be
    // repeated in every row.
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

std::vector<std::string> OnlyNames(const std::string& only) {
    std::vector<std::string> names;
    // Runs while from <= size, so a trailing comma yields a final empty name: "bulk," gives "bulk"
    // and "".
    for (size_t from = 0; from <= only.size();) {
        const size_t comma = std::min(only.find(',', from), only.size());
        names.push_back(only.substr(from, comma - from));
        from = comma + 1;
    }
    return names;
}

std::vector<Workload> Workloads(const Options& options) {
    std::vector<Workload> workloads = AllWorkloads(options);
    // "breakpoints" is no workload's name, so filtering by it would leave an empty list.
    if (options.only.empty() || options.only == "breakpoints") return workloads;
    const std::vector<std::string> names = OnlyNames(options.only);
    // Erasing from the full table keeps its order, whatever the order or repetition in the
    // selection.
    workloads.erase(std::remove_if(workloads.begin(), workloads.end(),
                                   [&](const Workload& workload) {
                                       return std::find(names.begin(), names.end(), workload.name) ==
                                              names.end();
                                   }),
                    workloads.end());
    return workloads;
}

bool KnownOnly(const std::string& only) {
    if (only == "breakpoints") return true;
    // Default options suffice, as the scale changes titles but no names.
    const std::vector<Workload> all = AllWorkloads(Options{});
    for (const std::string& name : OnlyNames(only))
        if (std::none_of(all.begin(), all.end(),
                         [&](const Workload& workload) { return workload.name == name; }))
            return false;
    return true;
}

int64_t Scaled(const Options& options, const Workload& workload) {
    // With 10000 operations and a least of 8, a scale of 100 gives 100, and 2000 gives 8 rather
    // than 5.
    return std::max<int64_t>(workload.count / options.scale, workload.least);
}

int64_t ScaledWarmup(const Options& options, const Workload& workload) {
    // Zero stays zero, which keeps the first listing cold; other warmups never fall below one, so
    // 2 / 10 gives 1.
    return workload.warmup == 0 ? 0 : std::max<int64_t>(workload.warmup / options.scale, 1);
}

const std::vector<std::string>& Clients() {
    static const std::vector<std::string> clients = {"zjdwp", "JDI", "floor"};
    return clients;
}

}  // namespace bench
