/*
 * Starts the benchmarks' helper programs as child processes and reads back what they leave in
 * files. RunClient puts together the command line of a named client and hands it to RunProgram,
 * which clears old files, waits for the end and parses the new ones into a RunResult.
 * ListeningZsim is the exception: it returns a process that is still running, with the port found
 * in its log. File names under options.out are fixed, so runs that share them must follow one
 * another.
 */
#include "bench/macro/client_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/process.h"

namespace bench {

namespace {

namespace platform = zjdwp::platform;

// Bounds the machine probe as well as the clients.
constexpr auto kClientLimit = std::chrono::minutes(20);
constexpr auto kListenLimit = std::chrono::seconds(60);

// Keeps /bin/sh from splitting a path at its spaces or expanding a `$` in it.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// `client` has to be one of the three names below, as nothing else puts a program in front of the
// tail.
std::vector<std::string> ClientArgv(const Options& options, const std::string& client,
                                    const std::vector<std::string>& tail) {
    std::vector<std::string> argv;
    if (client == "zjdwp") argv = {options.zjdwpClient};
    if (client == "floor") argv = {options.floorClient};
    if (client == "JDI")
        argv = {options.java, "-Djava.library.path=" + options.jdiLibrary, "-cp", options.jdiClasses,
                "BenchJdi"};
    argv.insert(argv.end(), tail.begin(), tail.end());
    return argv;
}

}  // namespace

RunResult RunClient(const Options& options, const std::string& client, uint16_t port, const std::string& work,
                    int64_t warmup, int64_t count, int32_t line) {
    // Passed to the client as its last argument and to RunProgram as the prefix to read from; the
    // two must agree.
    const std::string out = options.out + "/client";
    const std::vector<std::string> tail = {
        std::to_string(port), work, std::to_string(warmup), std::to_string(count), std::to_string(line), out};
    return RunProgram(ClientArgv(options, client, tail), out, "the " + client + " client", work);
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& out, const std::string& who,
                     const std::string& work) {
    RunResult result;
    // Without this, a client that ends well but leaves out a file would be credited with the one
    // from the run before.
    for (const char* file : {".windows", ".report", ".display"}) std::remove((out + file).c_str());
    std::string error;
    auto process = platform::Process::Start(argv, &error);
    if (!process) {
        std::fprintf(stderr, "cannot start %s: %s\n", who.c_str(), error.c_str());
        return result;
    }
    const auto status = process->WaitFor(kClientLimit);
    // No status means that the limit passed. Like a signal or a nonzero exit code, it leaves the
    // result empty and not ok.
    if (!status || status->signalled || status->code != 0) {
        std::fprintf(stderr, "%s failed the %s workload\n", who.c_str(), work.c_str());
        return result;
    }
    std::ifstream windows(out + ".windows");
    // Reads pairs until one doesn't parse; a lone start at the end is dropped. A file that isn't
    // there just gives an empty list, here and below, and doesn't fail the run.
    for (Window window; windows >> window.start >> window.end;) result.windows.push_back(window);
    std::ifstream report(out + ".report");
    std::string key;
    for (int64_t value = 0; report >> key >> value;) result.report[key] = value;
    std::ifstream display(out + ".display");
    for (std::string line; std::getline(display, line);) result.display.push_back(line);
    // Set only here, so every earlier return reports a failure.
    result.ok = true;
    return result;
}

std::unique_ptr<platform::Process> ListeningZsim(const Options& options, const std::string& model,
                                                 uint16_t* port) {
    static constexpr char kListening[] = "zsim: listening on 127.0.0.1:";
    const std::string log = options.out + "/zsim.log";
    // A log from an earlier run could otherwise be read before the shell has emptied it, giving a
    // port nobody listens on.
    std::remove(log.c_str());
    // With `exec` zsim takes the place of the shell, so the process returned is zsim itself and
    // killing it leaves no orphan. Port 0 lets the system pick a free one.
    const std::string command = "exec " + Quote(options.zsim) + " --listen 127.0.0.1:0 --model " +
                                Quote(model) + " > " + Quote(log) + " 2>&1";
    auto process = platform::Process::Start({"/bin/sh", "-c", command});
    const auto deadline = std::chrono::steady_clock::now() + kListenLimit;
    // A process that didn't start skips the loop and ends at the message below.
    while (process && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        const size_t at = text.str().find(kListening);
        // Waits for the end of the line too: the log may be read in mid-write, and "41" of "41234"
        // would pass for a port.
        const size_t end = at == std::string::npos ? at : text.str().find('\n', at);
        if (end != std::string::npos) {
            *port = static_cast<uint16_t>(std::atoi(text.str().c_str() + at + sizeof kListening - 1));
            return process;
        }
        // Serves as the pause between two looks at the log, and ends the wait early when zsim has
        // exited.
        if (process->WaitFor(std::chrono::milliseconds(20))) break;
    }
    std::fprintf(stderr, "zsim did not listen; see %s\n", log.c_str());
    return nullptr;
}

RunResult Merge(const std::vector<RunResult>& runs) {
    RunResult merged;
    // Merging nothing is not ok; otherwise a single failed run spoils the whole.
    merged.ok = !runs.empty();
    for (const RunResult& run : runs) {
        merged.ok = merged.ok && run.ok;
        merged.windows.insert(merged.windows.end(), run.windows.begin(), run.windows.end());
        for (const auto& [key, value] : run.report) {
            // A key seen for the first time starts at 0, which suits both ways of merging. CPU
            // times of 5 and 7 give 12, while peaks of 300 and 200 give 300.
            int64_t& held = merged.report[key];
            if (key == "cpu_ns" || key == "jit_ms")
                held += value;
            else
                held = std::max(held, value);
        }
        // Not joined: the last run's lines replace those before.
        merged.display = run.display;
    }
    return merged;
}

bool ProbeMachine(const Options& options, Probe* probe) {
    const std::string out = options.out + "/machine.txt";
    std::remove(out.c_str());
    auto process = platform::Process::Start({options.probe, out});
    // A probe that couldn't start takes the same way out as one that overran its limit.
    const auto status = process ? process->WaitFor(kClientLimit) : std::nullopt;
    if (!status || status->signalled || status->code != 0) {
        std::fprintf(stderr, "the machine probe failed\n");
        return false;
    }
    std::map<std::string, int64_t> figures;
    std::ifstream in(out);
    std::string key;
    for (int64_t value = 0; in >> key >> value;) figures[key] = value;
    // Both figures are required, as a missing one would otherwise read as 0; other keys are
    // ignored.
    if (!figures.count("loopback_ns") || !figures.count("wakeup_ns")) return false;
    probe->loopbackNs = static_cast<double>(figures["loopback_ns"]);
    probe->wakeupNs = static_cast<double>(figures["wakeup_ns"]);
    return true;
}

}  // namespace bench
