/*
 * Reduces client runs to figures per round, and those to the markdown tables and the data files
 * for the plot. Figures::Add turns a run into one entry per vector, and Ratios later divides two
 * clients' vectors index by index, so runs have to be added in the same round order for each
 * client. WriteTables goes through the workloads once and fills all its tables along the way.
 * Times stay in nanoseconds and sizes in kB until a cell is formatted.
 */
#include "bench/macro/figures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "bench/macro/spread.h"

namespace bench {

// A failed run, or one without windows, is refused before anything is added, which also keeps the
// division by the number of operations below from meeting zero.
bool Figures::Add(const RunResult& run) {
    if (!run.ok || run.windows.empty()) return false;
    std::vector<int64_t> durations;
    // The earliest start and the latest end are searched for, not taken from the first and last
    // window, because windows of concurrent operations can overlap and need not be in order.
    int64_t first = run.windows.front().start, last = run.windows.front().end;
    for (const Window& window : run.windows) {
        durations.push_back(window.end - window.start);
        first = std::min(first, window.start);
        last = std::max(last, window.end);
    }
    const double operations = static_cast<double>(durations.size());
    const double cpuNs = static_cast<double>(run.report.at("cpu_ns"));
    latency.push_back(Median(std::vector<double>(durations.begin(), durations.end())));
    cpu.push_back(cpuNs / operations);
    // The whole span shared among the operations, which differs from latency once they overlap:
    // windows 0–100 and 50–150 have a median latency of 100 but a wall time of 150 / 2 = 75. Gaps
    // between windows count too.
    wall.push_back(static_cast<double>(last - first) / operations);
    peakKb.push_back(static_cast<double>(run.report.at("hwm_kb")));
    // Optional: a run that does not report JIT figures adds nothing here, and WriteTables leaves
    // out the JIT row when the vector is empty.
    if (run.report.count("jit_ms")) {
        const double ms = static_cast<double>(run.report.at("jit_ms"));
        jitMs.push_back(ms);
        // Milliseconds become nanoseconds before the division: 50 ms against 2,000,000,000 ns of
        // CPU time is 0.025. WriteTables turns the fraction into a percentage.
        jitShare.push_back(cpuNs > 0 ? ms * 1e6 / cpuNs : 0);
    }
    if (run.report.count("jit_batches"))
        jitBatches.push_back(static_cast<double>(run.report.at("jit_batches")));
    // Overwritten by each run, so the last one's count is what gets printed.
    if (run.report.count("classes")) classes = run.report.at("classes");
    // Keeps each single duration of all rounds for the percentiles, where `latency` keeps only one
    // median per round.
    pooled.insert(pooled.end(), durations.begin(), durations.end());
    return true;
}

// Called for kept runs only, so the two vectors describe the machine behind the published figures.
void Machine::Add(const Probe& probe) {
    loopbackNs.push_back(probe.loopbackNs);
    wakeupNs.push_back(probe.wakeupNs);
}

// The larger of the two relative deviations, so that either figure alone can put a run out of
// bounds: loopback 120 against 100 and an equal wake-up give 0.2. The reference is the divisor, so
// swapping the arguments changes the result (100 against 120 is about 0.17). A reference of 0
// counts as no deviation.
double Distance(const Probe& probe, const Probe& reference) {
    const auto off = [](double value, double from) { return from > 0 ? std::fabs(value / from - 1) : 0; };
    return std::max(off(probe.loopbackNs, reference.loopbackNs), off(probe.wakeupNs, reference.wakeupNs));
}

// Takes each figure's median on its own, so the pair returned may be one that no single probe had.
Probe MedianOf(const std::vector<Probe>& probes) {
    std::vector<double> loopback, wakeup;
    for (const Probe& probe : probes) {
        loopback.push_back(probe.loopbackNs);
        wakeup.push_back(probe.wakeupNs);
    }
    return {Median(loopback), Median(wakeup)};
}

// Pairs entries by index, ignoring what the longer vector has beyond the shorter. A pair whose
// divisor is not positive is dropped, so the result can be shorter than both: {10, 20} over {5, 0}
// gives {2}.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0) ratios.push_back(a[i] / b[i]);
    return ratios;
}

std::string RatioText(const std::vector<double>& a, const std::vector<double>& b) {
    const std::vector<double> ratios = Ratios(a, b);
    if (ratios.empty()) return "—";
    // The two numbers can disagree, which is why both are shown: {10, 30, 20} over {10, 10, 20}
    // has the ratios 1, 3 and 1 with median 1, while the medians 20 and 10 give 2.
    return Spread::Of(ratios).Text(2) + "; " + Fixed(Median(a) / Median(b), 2);
}

std::string Micros(const std::vector<double>& ns) {
    std::vector<double> us;
    for (double value : ns) us.push_back(value / 1e3);
    return us.empty() ? "—" : Spread::Of(us).Text(1, "µs");
}

namespace {

// The plot's panels, in the order of the workloads: their files and titles, for gnuplot to load.
void WritePlotTitles(const Options& options) {
    // Both become lists of words in one gnuplot string, and must stay in the same order. Names are
    // split at spaces, so a name may not contain one; titles may, since each is put in single
    // quotes, but they may contain no quotes.
    std::string names, titles;
    for (const Workload& workload : Workloads(options)) {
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
        // Sorts the caller's figures in place; the lookup below depends on it. Indexing by client
        // also creates an empty entry for one that has no runs, whose column then reads 0.
        std::sort(figures[client].pooled.begin(), figures[client].pooled.end());
    }
    out << '\n';
    // Goes from 0.1 to 99.9 in tenths; counting in whole steps keeps rounding errors from adding
    // up.
    for (int step = 1; step < 1000; ++step) {
        const double percentile = step / 10.0;
        out << percentile;
        for (const std::string& client : Clients()) {
            const auto& pooled = figures[client].pooled;
            // The index is cut down to a whole number: with 1000 samples the 50th percentile is
            // 0.5 * 999 = 499.5, so sample 499. The test for empty is needed because size() - 1 is
            // unsigned and would wrap round.
            const double at =
                pooled.empty() ? 0 : pooled[size_t(percentile / 100 * (pooled.size() - 1))] / 1e3;
            out << ' ' << at;
        }
        out << '\n';
    }
}

using Pick = std::function<const std::vector<double>&(const Figures&)>;

// The median of zjdwp's figures over the median of the other client's.
std::string RatioOfMedians(const std::vector<double>& zjdwp, const std::vector<double>& other) {
    const double below = Median(other);
    return below > 0 ? Fixed(Median(zjdwp) / below, 2) : "–";
}

// The figures of one row: each client's over the rounds, and zjdwp's ratios to the other two both ways: the
// median of the rounds' ratios (with the lowest and the highest round), and the ratio of the medians.
struct RowFigures {
    // FiguresOf fills these by position, so changing the order here means changing its return
    // statement as well. They are finished table cells, not numbers to compute with.
    std::string zjdwp, jdi, floor, overJdi, overJdiOfMedians, overFloor, overFloorOfMedians;
};

// zjdwp's figures come apart from the others' so that the transport row can put another workload's
// in their place. `figures` must already hold JDI and floor, since at() throws otherwise.
// `divisor` and `unit` have to agree, as 1e3 with µs do; the ratios are taken from the unscaled
// values, where the divisor would cancel out.
RowFigures FiguresOf(const Figures& zjdwp, const ByClient& figures, const Pick& pick, double divisor,
                     const std::string& unit) {
    const auto scaled = [&](const std::vector<double>& values) {
        std::vector<double> out;
        for (double value : values) out.push_back(value / divisor);
        return Spread::Of(out).Text(1, unit);
    };
    const std::vector<double>& z = pick(zjdwp);
    const std::vector<double>& j = pick(figures.at("JDI"));
    const std::vector<double>& f = pick(figures.at("floor"));
    return {scaled(z),
            scaled(j),
            scaled(f),
            Spread::Of(Ratios(z, j)).Text(2),
            RatioOfMedians(z, j),
            Spread::Of(Ratios(z, f)).Text(2),
            RatioOfMedians(z, f)};
}

// A row of a table. `zjdwp` may stand for another workload's zjdwp figures than the others' (the transport
// alone).
void Row(std::ostream& table, const std::string& title, const RowFigures& row, const std::string& verdict) {
    table << "| " << title << " | " << row.zjdwp << " | " << row.jdi << " | " << row.floor << " | "
          << row.overJdi << " | " << row.overJdiOfMedians << " | " << row.overFloor << " | "
          << row.overFloorOfMedians;
    // An empty verdict leaves the column out altogether, to fit kCpuHeader, which has one column
    // fewer than kWallHeader. Rows of the wall table therefore need a verdict.
    if (!verdict.empty()) table << " | " << verdict;
    table << " |\n";
}

// The README's row: medians only, each ratio with its spread and the ratio of the medians beside it.
void SummaryRow(std::ostream& table, const std::string& title, const RowFigures& row) {
    // Relies on the spread's text putting its range after " (": "X (Y)" is cut to "X". When there
    // is no such mark, find gives npos and the whole text is kept.
    const auto median = [](const std::string& spread) { return spread.substr(0, spread.find(" (")); };
    table << "| " << title << " | " << median(row.zjdwp) << " | " << median(row.jdi) << " | "
          << median(row.floor) << " | " << row.overJdi << "; " << row.overJdiOfMedians << " | "
          << row.overFloor << "; " << row.overFloorOfMedians << " |\n";
}

// The columns of these headers have to match, in number and order, the cells that Row and
// SummaryRow write.
const char kWallHeader[] =
    "| workload | zjdwp | JDI | floor | zjdwp/JDI | of medians | zjdwp/floor | of medians | same packets |\n"
    "|---|---|---|---|---|---|---|---|---|\n";
const char kCpuHeader[] =
    "| workload | zjdwp | JDI | floor | zjdwp/JDI | of medians | zjdwp/floor | of medians |\n"
    "|---|---|---|---|---|---|---|---|\n";
const char kSummaryHeader[] =
    "| workload | zjdwp | JDI | floor | zjdwp/JDI; of medians | zjdwp/floor; of medians |\n"
    "|---|---|---|---|---|---|\n";
const char kTransportTitle[] =
    "round trip, zjdwp's transport alone (command class and reader, no values) over JDI's and the floor's "
    "whole round trip";

}  // namespace

// Takes `all` as non-const because looking up a workload or client may insert an empty entry and
// WriteQuantiles sorts the samples inside it.
void WriteTables(const Options& options, ByWorkload& all, const Machine& machine, const PacketCheck& check,
                 Tables* tables) {
    // The reference return type is spelled out on purpose: without it the lambda would return a
    // copy, and the reference that Pick hands on would point to a vector already destroyed.
    const Pick latency = [](const Figures& f) -> const std::vector<double>& { return f.latency; };
    const Pick cpu = [](const Figures& f) -> const std::vector<double>& { return f.cpu; };
    const Pick wall = [](const Figures& f) -> const std::vector<double>& { return f.wall; };
    tables->machine
        << "- a round trip of an 11-byte packet between two processes over loopback: "
        << Micros(machine.loopbackNs)
        << "\n- a thread waiting on a condition variable, woken by another: " << Micros(machine.wakeupNs)
        << "\n- probed before each of the " << machine.runs
        << " client runs kept; a run whose probe was more than " << static_cast<int>(Machine::kBound * 100)
        << " % off the median of its round's other runs, in either figure, was run again (at most "
        << Machine::kMostAttempts
        << " times in all, the run closest to the others kept): " << machine.ranAgain
        << " runs were run again, " << machine.stayedOff << " of them still off after the last try\n";
    std::ostream& w = tables->wall;
    std::ostream& c = tables->cpu;
    std::ostream& summary = tables->summary;
    w << kWallHeader;
    c << kCpuHeader;
    // Both summary tables grow in the same loop but must appear one after the other, so the CPU
    // one is collected here and appended once the loop is done.
    std::ostringstream summaryCpu;
    summary << "Wall time per operation:\n\n" << kSummaryHeader;
    summaryCpu << "CPU time per operation (the client process, every thread):\n\n" << kSummaryHeader;
    tables->memory << "| workload | zjdwp | JDI | floor |\n|---|---|---|---|\n";
    std::map<std::string, std::vector<double>> peaks;  // each client's median peak of each workload, in MB
    WritePlotTitles(options);
    for (const Workload& workload : Workloads(options)) {
        ByClient& figures = all[workload.name];
        const std::string verdict = check.Verdict(workload.name);
        const Figures& zjdwp = figures["zjdwp"];
        // Where round trips overlap, the latency of one is not what each costs in elapsed time, so
        // the wall table gets a row for both and the summary only the wall time per trip. These
        // rows are in µs whatever the workload's own unit.
        if (workload.work == "concurrency" || workload.work == "threads") {
            const RowFigures perTrip = FiguresOf(zjdwp, figures, wall, 1e3, "µs");
            Row(w, workload.title + ": wall time per round trip", perTrip, verdict);
            Row(w, workload.title + ": median latency of one round trip",
                FiguresOf(zjdwp, figures, latency, 1e3, "µs"), verdict);
            SummaryRow(summary, workload.title + ", wall time per round trip", perTrip);
        } else {
            const RowFigures median = FiguresOf(zjdwp, figures, latency, workload.divisor, workload.unit);
            Row(w, workload.title + ", median", median, verdict);
            SummaryRow(summary, workload.title, median);
        }
        const RowFigures perOperation = FiguresOf(zjdwp, figures, cpu, workload.divisor, workload.unit);
        Row(c, workload.title, perOperation, "");
        SummaryRow(summaryCpu, workload.title, perOperation);
        // Adds the transport's rows straight below the round trip's. Only zjdwp's figures and the
        // verdict come from the transport workload; JDI and floor are still those of the full
        // round trip.
        if (workload.name == "roundtrip") {
            const Figures& transport = all["transport"]["zjdwp"];
            Row(w, std::string(kTransportTitle) + ", median",
                FiguresOf(transport, figures, latency, 1e3, "µs"), check.Verdict("transport"));
            Row(c, kTransportTitle, FiguresOf(transport, figures, cpu, 1e3, "µs"), "");
        }
        tables->memory << "| " << workload.name;
        for (const std::string& client : Clients()) {
            std::vector<double> mb;
            for (double kb : figures[client].peakKb) mb.push_back(kb / 1024);
            tables->memory << " | " << Spread::Of(mb).Text(1, "MB");
            // One median per workload; the summary's closing sentence takes the lowest and highest
            // of them for each client.
            peaks[client].push_back(Median(mb));
        }
        tables->memory << " |\n";
        const Figures& jdi = figures["JDI"];
        if (!jdi.jitMs.empty()) {
            std::vector<double> percent;
            for (double share : jdi.jitShare) percent.push_back(share * 100);
            // A workload without warm-up gets a sentence in place of the number of batches, since
            // compiling then falls inside what is measured.
            tables->jit << "| " << workload.name << " | " << Spread::Of(jdi.jitMs).Text(0, "ms") << " | "
                        << Spread::Of(percent).Text(2, "%") << " | "
                        << (workload.warmup == 0
                                ? "none: a first listing's compiling is part of what it costs"
                                : Spread::Of(jdi.jitBatches).Text(0))
                        << " |\n";
        }
        if (workload.work == "bulk")
            tables->listed << "- " << workload.title << ": each listing handed over "
                           << figures["zjdwp"].classes
                           << " program units in zjdwp (it registers every class of the reply and lists the "
                              "units), "
                           << figures["JDI"].classes << " classes in JDI and " << figures["floor"].classes
                           << " entries in the floor client.\n";
        WriteQuantiles(options, workload.name, figures);
    }
    summary << "\n"
            << summaryCpu.str() << "\nPeak resident size of each client process (VmHWM), the lowest and "
            << "the highest workload's median:";
    // The low and high here range over the workloads' medians, not over rounds, so a single
    // round's peak can lie outside them.
    for (const std::string& client : Clients()) {
        const Spread spread = Spread::Of(peaks[client]);
        summary << (client == Clients().front() ? " " : ", ") << client << " " << Fixed(spread.low, 1) << "–"
                << Fixed(spread.high, 1) << " MB";
    }
    summary << ".\n";
}

}  // namespace bench
