// The workload runner: one JVM debuggee, the three clients attaching to it in turn, a pass that checks the
// clients send the same packets, timed rounds in alternating order, and the memory figures. It writes
// results.md (the tables) and one quantile file per workload for the plot into the output folder.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/macro/counting_relay.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "tests/support/free_port.h"

namespace {

namespace platform = zjdwp::platform;

constexpr char kStopMarker[] = "// the benchmarks' stop";
constexpr auto kClientLimit = std::chrono::minutes(20);
constexpr auto kStartLimit = std::chrono::minutes(2);
constexpr int kUnits = 20000;

struct Options {
    std::string java, fixture, jdiClasses, zjdwpClient, floorClient, source, out;
    int rounds = 5;
    int scale = 1;  // divides every workload's size, for a quick look
};

struct Workload {
    std::string name;
    std::string title;
    int64_t count;                   // operations (bulk: connections) of a timed run
    int64_t checkSmall, checkLarge;  // sizes of the two counted runs of the check
    bool bulkOnly;                   // count only the class-listing commands
    std::string unit;                // of the table's figures
    double divisor;                  // nanoseconds per unit
};

const std::vector<Workload>& Workloads() {
    static const std::vector<Workload> workloads = {
        {"roundtrip", "round trip (ObjectReference.GetValues)", 100000, 100, 1100, false, "µs", 1e3},
        {"stoprefresh", "stop refresh (frames, visible variables, values)", 2000, 10, 110, false, "µs", 1e3},
        {"eventcycle", "event cycle (breakpoint hit taken and resumed)", 10000, 20, 220, false, "µs", 1e3},
        {"bulk", "bulk (AllClasses, 20,000+ classes)", 10, 1, 3, true, "ms", 1e6},
        {"concurrency", "concurrency (8 threads; floor serial)", 100000, 800, 1600, false, "µs", 1e3},
    };
    return workloads;
}

const std::vector<std::string> kClients = {"zjdwp", "JDI", "floor"};

std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

std::vector<std::string> ClientArgv(const Options& options, const std::string& client, uint16_t port,
                                    const std::string& workload, int64_t count, int32_t line,
                                    const std::string& samples, const std::string& report) {
    std::vector<std::string> tail = {std::to_string(port), workload, std::to_string(count),
                                     std::to_string(line), samples,  report};
    std::vector<std::string> argv;
    if (client == "zjdwp") argv = {options.zjdwpClient};
    if (client == "floor") argv = {options.floorClient};
    if (client == "JDI") argv = {options.java, "-cp", options.jdiClasses, "BenchJdi"};
    argv.insert(argv.end(), tail.begin(), tail.end());
    return argv;
}

struct RunResult {
    bool ok = false;
    std::vector<int64_t> samples;
    std::map<std::string, int64_t> report;
};

RunResult RunClient(const Options& options, const std::string& client, uint16_t port,
                    const std::string& workload, int64_t count, int32_t line) {
    RunResult result;
    const std::string samples = options.out + "/samples.txt";
    const std::string report = options.out + "/report.txt";
    std::remove(samples.c_str());
    std::remove(report.c_str());
    std::string error;
    auto process = platform::Process::Start(
        ClientArgv(options, client, port, workload, count, line, samples, report), &error);
    if (!process) {
        std::fprintf(stderr, "cannot start the %s client: %s\n", client.c_str(), error.c_str());
        return result;
    }
    const auto status = process->WaitFor(kClientLimit);
    if (!status || status->signalled || status->code != 0) {
        std::fprintf(stderr, "the %s client failed the %s workload\n", client.c_str(), workload.c_str());
        return result;
    }
    std::ifstream sampleFile(samples);
    for (int64_t sample = 0; sampleFile >> sample;) result.samples.push_back(sample);
    std::ifstream reportFile(report);
    std::string key;
    for (int64_t value = 0; reportFile >> key >> value;) result.report[key] = value;
    result.ok = true;
    return result;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double MedianOf(const std::vector<int64_t>& samples) {
    return Median(std::vector<double>(samples.begin(), samples.end()));
}

// The line of the stop in the debuggee's source, found by its marker.
int32_t StopLine(const std::string& source) {
    std::ifstream in(source);
    std::string text;
    for (int32_t line = 1; std::getline(in, text); ++line)
        if (text.find(kStopMarker) != std::string::npos) return line;
    return 0;
}

// The debuggee with its agent listening in server mode, each debugger after the one before; null when it
// does not report itself ready in time.
std::unique_ptr<platform::Process> StartDebuggee(const Options& options, uint16_t port) {
    const std::string log = options.out + "/debuggee.log";
    std::remove(log.c_str());
    const std::string command =
        "exec " + Quote(options.java) +
        " -agentlib:jdwp=transport=dt_socket,server=y,suspend=n,address=127.0.0.1:" + std::to_string(port) +
        " -cp " + Quote(options.fixture) + " BenchServer " + std::to_string(kUnits) + " > " + Quote(log) +
        " 2>&1";
    std::string error;
    auto process = platform::Process::Start({"/bin/sh", "-c", command}, &error);
    if (!process) {
        std::fprintf(stderr, "cannot start the debuggee: %s\n", error.c_str());
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("BenchServer ready") != std::string::npos) return process;
        if (process->WaitFor(std::chrono::milliseconds(50))) break;
    }
    std::fprintf(stderr, "the debuggee did not get ready; see %s\n", log.c_str());
    return nullptr;
}

std::string Name(uint16_t command) {
    return std::to_string(command >> 8) + "." + std::to_string(command & 0xFF);
}

int64_t Total(const bench::CommandCounts& counts, bool bulkOnly) {
    int64_t total = 0;
    for (const auto& [command, count] : counts)
        if (!bulkOnly || command == ((1 << 8) | 3) || command == ((1 << 8) | 20)) total += count;
    return total;
}

// Runs every client twice per workload through the relay, at two sizes: the difference is the packets the
// work itself sent. The workloads where the clients differ are put in `differing`; false when a run fails.
bool CheckSameWork(const Options& options, uint16_t debuggeePort, int32_t line, std::ostream& table,
                   std::set<std::string>* differing) {
    bench::CountingRelay relay(debuggeePort);
    uint16_t port = 0;
    if (!relay.Start(&port)) return false;
    table << "Packets sent for the operations, by command (set.command×count):\n\n";
    table << "| workload | operations | zjdwp | JDI | floor |\n|---|---|---|---|---|\n";
    for (const Workload& workload : Workloads()) {
        std::map<std::string, int64_t> sent;
        std::map<std::string, std::string> cells;
        for (const std::string& client : kClients) {
            bench::CommandCounts counts[2];
            const int64_t sizes[2] = {workload.checkSmall, workload.checkLarge};
            for (int i = 0; i < 2; ++i) {
                if (!RunClient(options, client, port, workload.name, sizes[i], line).ok) return false;
                counts[i] = relay.Take();
            }
            sent[client] = Total(counts[1], workload.bulkOnly) - Total(counts[0], workload.bulkOnly);
            // Which commands made up the difference, as set.command×count.
            std::string commands;
            for (const auto& [command, count] : counts[1]) {
                const int64_t delta = count - counts[0][command];
                if (delta)
                    commands += (commands.empty() ? "" : ", ") + Name(command) + "×" + std::to_string(delta);
            }
            cells[client] = std::to_string(sent[client]) + " (" + commands + ")";
            std::printf("  %-11s %-5s sent %lld packets for %lld operations: %s\n", workload.name.c_str(),
                        client.c_str(), static_cast<long long>(sent[client]),
                        static_cast<long long>(workload.checkLarge - workload.checkSmall), commands.c_str());
        }
        table << "| " << workload.name << " | " << workload.checkLarge - workload.checkSmall;
        for (const std::string& client : kClients) table << " | " << cells[client];
        table << " |\n";
        if (sent["zjdwp"] != sent["JDI"] || sent["zjdwp"] != sent["floor"]) {
            std::fprintf(stderr, "the clients sent different packets for the %s workload\n",
                         workload.name.c_str());
            differing->insert(workload.name);
        }
    }
    return true;
}

struct Figures {
    std::vector<double> roundMedians;  // ns, one per round
    std::vector<double> wallPerOp;     // ns, one per round
    std::vector<int64_t> pooled;       // every sample of every round
    int64_t peakKb = 0;
    int64_t classes = 0;
};

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One file per workload: percentile, then each client's latency at it in microseconds.
void WriteQuantiles(const Options& options, const Workload& workload,
                    std::map<std::string, Figures>& figures) {
    std::ofstream out(options.out + "/" + workload.name + ".dat");
    out << "# percentile";
    for (const std::string& client : kClients) {
        out << ' ' << client;
        std::sort(figures[client].pooled.begin(), figures[client].pooled.end());
    }
    out << '\n';
    for (int step = 1; step < 1000; ++step) {
        const double percentile = step / 10.0;
        out << percentile;
        for (const std::string& client : kClients) {
            const auto& pooled = figures[client].pooled;
            const double at =
                pooled.empty() ? 0 : pooled[size_t(percentile / 100 * (pooled.size() - 1))] / 1e3;
            out << ' ' << at;
        }
        out << '\n';
    }
}

bool Rounds(const Options& options, uint16_t port, int32_t line, const std::set<std::string>& differing,
            std::ostream& table, std::ostream& memory, std::ostream& listed) {
    std::map<std::string, std::map<std::string, Figures>> all;
    for (int round = 0; round < options.rounds; ++round) {
        for (const Workload& workload : Workloads()) {
            const int64_t count = std::max<int64_t>(workload.count / options.scale, 8);
            for (size_t turn = 0; turn < kClients.size(); ++turn) {
                const std::string& client = kClients[(turn + round) % kClients.size()];
                RunResult run = RunClient(options, client, port, workload.name, count, line);
                if (!run.ok || run.samples.empty()) return false;
                Figures& figures = all[workload.name][client];
                figures.roundMedians.push_back(MedianOf(run.samples));
                figures.wallPerOp.push_back(double(run.report["wall_ns"]) / double(count));
                figures.pooled.insert(figures.pooled.end(), run.samples.begin(), run.samples.end());
                figures.peakKb = std::max(figures.peakKb, run.report["hwm_kb"]);
                figures.classes = run.report["classes"];
            }
            std::printf("  round %d: %s done\n", round + 1, workload.name.c_str());
            std::fflush(stdout);
        }
        // The round trip's packet through zjdwp's transport alone, beside the floor's round trip.
        const int64_t count = std::max<int64_t>(Workloads()[0].count / options.scale, 8);
        RunResult run = RunClient(options, "zjdwp", port, "transport", count, line);
        if (!run.ok || run.samples.empty()) return false;
        all["transport"]["zjdwp"].roundMedians.push_back(MedianOf(run.samples));
    }
    table << "| workload | zjdwp | JDI | floor | zjdwp/JDI | zjdwp/floor | same packets |\n"
             "|---|---|---|---|---|---|---|\n";
    memory << "| workload | zjdwp | JDI | floor |\n|---|---|---|---|\n";
    for (const Workload& workload : Workloads()) {
        std::map<std::string, Figures>& figures = all[workload.name];
        const auto median = [&](const std::string& client) {
            return Median(figures[client].roundMedians) / workload.divisor;
        };
        const auto row = [&](const std::string& title, const std::function<double(const std::string&)>& of,
                             const std::string& unit) {
            const double z = of("zjdwp"), j = of("JDI"), f = of("floor");
            table << "| " << title << " | " << Fixed(z, 1) << ' ' << unit << " | " << Fixed(j, 1) << ' '
                  << unit << " | " << Fixed(f, 1) << ' ' << unit << " | " << Fixed(z / j, 2) << " | "
                  << Fixed(z / f, 2) << " | " << (differing.count(workload.name) ? "**no**" : "yes")
                  << " |\n";
        };
        if (workload.name == "concurrency") {
            row(
                "concurrency: wall time per round trip, 8 threads (floor: serial)",
                [&](const std::string& client) { return Median(figures[client].wallPerOp) / 1e3; }, "µs");
            row("concurrency: median latency of one round trip", median, "µs");
        } else {
            row(workload.title + (workload.name == "bulk" ? ", median per listing" : ", median"), median,
                workload.unit);
        }
        memory << "| " << workload.name;
        for (const std::string& client : kClients)
            memory << " | " << Fixed(figures[client].peakKb / 1024.0, 1) << " MB";
        memory << " |\n";
        WriteQuantiles(options, workload, figures);
        if (workload.name == "roundtrip") {
            Figures& transport = all["transport"]["zjdwp"];
            const double z = Median(transport.roundMedians) / 1e3;
            const double j = median("JDI"), f = median("floor");
            table << "| round trip through zjdwp's transport alone (same packet, no value layer), median | "
                  << Fixed(z, 1) << " µs | " << Fixed(j, 1) << " µs | " << Fixed(f, 1) << " µs | "
                  << Fixed(z / j, 2) << " | " << Fixed(z / f, 2) << " | yes |\n";
        }
        if (workload.name == "bulk")
            listed << "\nEach listing handed over " << figures["zjdwp"].classes
                   << " program units in zjdwp (it "
                   << "registers every class of the reply and lists the units), " << figures["JDI"].classes
                   << " classes in JDI and " << figures["floor"].classes << " entries in the floor client.\n";
    }
    return true;
}

// zjdwp's resident size around a million round trips, and its CPU time connected and idle for 10 s.
bool Footprint(const Options& options, uint16_t port, int32_t line, std::ostream& out) {
    const int64_t trips = 1000000 / options.scale;
    RunResult growth = RunClient(options, "zjdwp", port, "growth", trips, line);
    RunResult idle = RunClient(options, "zjdwp", port, "idle", 10000, line);
    if (!growth.ok || !idle.ok) return false;
    out << "- zjdwp resident size before " << trips << " round trips (after " << trips / 10
        << " to warm up): " << Fixed(growth.report["rss_before_kb"] / 1024.0, 2)
        << " MB; after them: " << Fixed(growth.report["rss_after_kb"] / 1024.0, 2) << " MB.\n";
    out << "- zjdwp connected and idle for " << idle.report["idle_ms"] / 1000
        << " s: " << Fixed(idle.report["idle_cpu_ns"] / 1e6, 3)
        << " ms of CPU time (every thread of the process).\n";
    return true;
}

bool Parse(int argc, char** argv, Options* options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--java")
            options->java = value;
        else if (key == "--fixture")
            options->fixture = value;
        else if (key == "--jdi")
            options->jdiClasses = value;
        else if (key == "--zjdwp")
            options->zjdwpClient = value;
        else if (key == "--floor")
            options->floorClient = value;
        else if (key == "--source")
            options->source = value;
        else if (key == "--out")
            options->out = value;
        else if (key == "--rounds")
            options->rounds = std::max(1, std::atoi(value.c_str()));
        else if (key == "--scale")
            options->scale = std::max(1, std::atoi(value.c_str()));
        else
            return false;
    }
    return !options->java.empty() && !options->fixture.empty() && !options->jdiClasses.empty() &&
           !options->zjdwpClient.empty() && !options->floorClient.empty() && !options->source.empty() &&
           !options->out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, &options)) {
        std::fprintf(
            stderr,
            "usage: %s --java J --fixture DIR --jdi DIR --zjdwp BIN --floor BIN --source BenchServer.java "
            "--out DIR [--rounds N] [--scale N]\n",
            argv[0]);
        return 2;
    }
    const int32_t line = StopLine(options.source);
    if (line == 0) {
        std::fprintf(stderr, "no stop marker in %s\n", options.source.c_str());
        return 1;
    }
    const uint16_t port = zjdwp::test::FreePort();
    auto debuggee = StartDebuggee(options, port);
    if (!debuggee) return 1;
    std::ostringstream check, table, memory, footprint, listed;
    std::printf("checking that the clients send the same packets\n");
    std::set<std::string> differing;
    if (!CheckSameWork(options, port, line, check, &differing)) return 1;
    std::printf("timed rounds: %d\n", options.rounds);
    if (!Rounds(options, port, line, differing, table, memory, listed)) return 1;
    std::printf("memory\n");
    if (!Footprint(options, port, line, footprint)) return 1;
    debuggee->Kill();
    std::ofstream results(options.out + "/results.md");
    results << "### Medians\n\n"
            << table.str() << listed.str() << "\n### Peak resident size (VmHWM) of each client process\n\n"
            << memory.str() << "\n### zjdwp over time\n\n"
            << footprint.str()
            << "\n### Packets the clients sent for the same work (checked before the timed rounds)\n\n"
            << check.str();
    std::printf("%s", (table.str() + "\n" + memory.str() + "\n" + footprint.str()).c_str());
    if (!differing.empty()) {
        // The figures are written all the same, marked, so that the difference can be looked into.
        std::fprintf(stderr, "FAILED: the clients did not send the same packets for %zu workload(s)\n",
                     differing.size());
        return 3;
    }
    return results ? 0 : 1;
}
