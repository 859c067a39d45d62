/*
 * Reduces each run of a client to one figure per round, then turns the rounds into markdown tables
 * and data files for gnuplot. Figures::Add and Machine::Add append to vectors that grow by one
 * entry per round, and WriteTables walks the workloads and hands Row a function that picks the
 * vector to show. Ratios pairs two clients' entries by index, so the entries at one index must
 * come from the same round. WriteTables sorts the pooled durations in place, so it changes the
 * figures it is given.
 */
#include "bench/macro/figures.h"

#include <algorithm>
#include <fstream>
#include <functional>

#include "bench/macro/spread.h"

namespace bench {

bool Figures::Add(const RunResult& run) {
    // Checked before anything is appended, so a failed run leaves the vectors as they were. It
    // also rules out a division by zero operations below.
    if (!run.ok || run.windows.empty()) return false;
    std::vector<int64_t> durations;
    // Windows of pipelined round trips overlap and need not be stored in order of their start, so
    // the span runs from the earliest start to the latest end, not from the first entry to the
    // last.
    int64_t first = run.windows.front().start, last = run.windows.front().end;
    for (const Window& window : run.windows) {
        durations.push_back(window.end - window.start);
        first = std::min(first, window.start);
        last = std::max(last, window.end);
    }
    const double operations = static_cast<double>(durations.size());
    latency.push_back(Median(std::vector<double>(durations.begin(), durations.end())));
    cpu.push_back(static_cast<double>(run.report.at("cpu_ns")) / operations);
    // Overlap makes this smaller than the latency: windows 0 to 100 and 50 to 150 each last 100
    // ns, but together span 150 ns, or 75 ns per operation. Gaps between windows count in the
    // other direction.
    wall.push_back(static_cast<double>(last - first) / operations);
    peakKb.push_back(static_cast<double>(run.report.at("hwm_kb")));
    // This key and "classes" are optional, while "cpu_ns" and "hwm_kb" must be in the report,
    // since at() throws without them.
    if (run.report.count("jit_ms")) jitMs.push_back(static_cast<double>(run.report.at("jit_ms")));
    if (run.report.count("classes")) classes = run.report.at("classes");
    pooled.insert(pooled.end(), durations.begin(), durations.end());
    return true;
}

void Machine::Add(const std::map<std::string, int64_t>& probed) {
    loopbackNs.push_back(static_cast<double>(probed.at("loopback_ns")));
    wakeupNs.push_back(static_cast<double>(probed.at("wakeup_ns")));
}

namespace {

// The plot's panels, in the order of the workloads: their files and titles, for gnuplot to load.
void WritePlotTitles(const Options& options) {
    std::string names, titles;
    for (const Workload& workload : Workloads(options)) {
        // Names are parted by spaces alone and titles stand in single quotes, so a name must not
        // contain a space, nor a title a single quote.
        names += (names.empty() ? "" : " ") + workload.name;
        titles += (titles.empty() ? "'" : " '") + workload.title + "'";
    }
    std::ofstream out(options.out + "/titles.gp");
    out << "names = \"" << names << "\"\ntitles = \"" << titles << "\"\n";
}

// One file per workload: percentile, then each client's latency at it in microseconds.
void WriteQuantiles(const Options& options, const std::string& name, ByClient& figures) {
    std::ofstream out(options.out + "/" + name + ".dat");
    out << "# percentile";
    for (const std::string& client : Clients()) {
        out << ' ' << client;
        // Sorting lets the loop below read a quantile by index. Indexing by client also adds an
        // empty entry for one without figures, which is then written as 0.
        std::sort(figures[client].pooled.begin(), figures[client].pooled.end());
    }
    out << '\n';
    for (int step = 1; step < 1000; ++step) {
        const double percentile = step / 10.0;
        out << percentile;
        for (const std::string& client : Clients()) {
            const auto& pooled = figures[client].pooled;
            // The index is cut down to a whole number, not interpolated: with 10 samples,
            // percentile 99 gives 8.91 and so reads index 8, the second largest.
            const double at =
                pooled.empty() ? 0 : pooled[size_t(percentile / 100 * (pooled.size() - 1))] / 1e3;
            out << ' ' << at;
        }
        out << '\n';
    }
}

using Pick = std::function<const std::vector<double>&(const Figures&)>;

// Each round's zjdwp figure over the other client's of the same round.
std::vector<double> Ratios(const std::vector<double>& zjdwp, const std::vector<double>& other) {
    std::vector<double> ratios;
    // Stops at the shorter list and leaves out rounds where the other figure is 0, so fewer ratios
    // than rounds may come back. A zjdwp figure of 50 against 100 gives 0.5, so below 1 zjdwp used
    // less.
    for (size_t i = 0; i < zjdwp.size() && i < other.size(); ++i)
        if (other[i] > 0) ratios.push_back(zjdwp[i] / other[i]);
    return ratios;
}

// A row of a table: each client's figure with its spread over the rounds, then the ratios of each round.
// `zjdwp` may stand for another workload's zjdwp figures than the others' (the transport alone).
void Row(std::ostream& table, const std::string& title, const Figures& zjdwp, const ByClient& figures,
         const Pick& pick, double divisor, const std::string& unit, const std::string& verdict) {
    // Only the displayed figures are divided. The ratios come from the raw values, where a common
    // divisor would cancel out.
    const auto scaled = [&](const std::vector<double>& values) {
        std::vector<double> out;
        for (double value : values) out.push_back(value / divisor);
        return Spread::Of(out).Text(1, unit);
    };
    const std::vector<double>& z = pick(zjdwp);
    // at() throws for a client without an entry, so JDI and floor must both be in the map before a
    // row is written.
    const std::vector<double>& j = pick(figures.at("JDI"));
    const std::vector<double>& f = pick(figures.at("floor"));
    table << "| " << title << " | " << scaled(z) << " | " << scaled(j) << " | " << scaled(f) << " | "
          << Spread::Of(Ratios(z, j)).Text(2) << " | " << Spread::Of(Ratios(z, f)).Text(2);
    // The CPU table has no column for the verdict, so an empty one leaves out the whole cell and
    // keeps the row as wide as its heading.
    if (!verdict.empty()) table << " | " << verdict;
    table << " |\n";
}

std::string Micros(const std::vector<double>& nanoseconds) {
    std::vector<double> micros;
    for (double ns : nanoseconds) micros.push_back(ns / 1e3);
    return Spread::Of(micros).Text(1, "µs");
}

}  // namespace

void WriteTables(const Options& options, ByWorkload& all, const Machine& machine, const PacketCheck& check,
                 Tables* tables) {
    // The return type has to be spelled out: a deduced one would make the lambda return a copy,
    // and the reference that Pick hands on would then dangle.
    const Pick latency = [](const Figures& f) -> const std::vector<double>& { return f.latency; };
    const Pick cpu = [](const Figures& f) -> const std::vector<double>& { return f.cpu; };
    const Pick wall = [](const Figures& f) -> const std::vector<double>& { return f.wall; };
    tables->machine << "- a round trip of an 11-byte packet between two processes over loopback: "
                    << Micros(machine.loopbackNs)
                    << "\n- a thread waiting on a condition variable, woken by another: "
                    << Micros(machine.wakeupNs) << "\n";
    std::ostream& w = tables->wall;
    std::ostream& c = tables->cpu;
    w << "| workload | zjdwp | JDI | floor | zjdwp/JDI | zjdwp/floor | same packets |\n"
         "|---|---|---|---|---|---|---|\n";
    c << "| workload | zjdwp | JDI | floor | zjdwp/JDI | zjdwp/floor |\n|---|---|---|---|---|---|\n";
    tables->memory << "| workload | zjdwp | JDI | floor |\n|---|---|---|---|\n";
    WritePlotTitles(options);
    for (const Workload& workload : Workloads(options)) {
        // Inserting into a std::map leaves references to its elements valid, so `figures` and
        // `zjdwp` survive the lookups below that may add entries, such as the one for "transport".
        ByClient& figures = all[workload.name];
        const std::string verdict = check.Verdict(workload.name);
        const Figures& zjdwp = figures["zjdwp"];
        // With round trips overlapping, time per operation and latency are different figures, so
        // this workload gets a row for each. The others show the median latency alone.
        if (workload.name == "concurrency") {
            Row(w, "concurrency: wall time per round trip, 8 in flight", zjdwp, figures, wall, 1e3, "µs",
                verdict);
            Row(w, "concurrency: median latency of one round trip", zjdwp, figures, latency, 1e3, "µs",
                verdict);
        } else {
            Row(w, workload.title + ", median", zjdwp, figures, latency, workload.divisor, workload.unit,
                verdict);
        }
        Row(c, workload.title, zjdwp, figures, cpu, workload.divisor, workload.unit, "");
        if (workload.name == "roundtrip") {
            const std::string title = "round trip through zjdwp's transport alone (JDI, floor: round trip)";
            // Only the zjdwp column changes to the transport's figures. The JDI and floor columns
            // repeat the ordinary round trip for comparison.
            const Figures& transport = all["transport"]["zjdwp"];
            Row(w, title + ", median", transport, figures, latency, 1e3, "µs", check.Verdict("transport"));
            Row(c, title, transport, figures, cpu, 1e3, "µs", "");
        }
        tables->memory << "| " << workload.name;
        for (const std::string& client : Clients()) {
            std::vector<double> mb;
            for (double kb : figures[client].peakKb) mb.push_back(kb / 1024);
            tables->memory << " | " << Spread::Of(mb).Text(1, "MB");
        }
        tables->memory << " |\n";
        // A write position above 0 means that an earlier workload has already written its part, so
        // a separator is needed first.
        if (!figures["JDI"].jitMs.empty())
            tables->jit << (tables->jit.tellp() > 0 ? "; " : "") << workload.name << " "
                        << Spread::Of(figures["JDI"].jitMs).Text(0, "ms");
        if (workload.work == "bulk")
            tables->listed << "- " << workload.title << ": each listing handed over "
                           << figures["zjdwp"].classes
                           << " program units in zjdwp (it registers every class of the reply and lists the "
                              "units), "
                           << figures["JDI"].classes << " classes in JDI and " << figures["floor"].classes
                           << " entries in the floor client.\n";
        WriteQuantiles(options, workload.name, figures);
    }
}

}  // namespace bench
