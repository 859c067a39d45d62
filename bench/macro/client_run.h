// A client program's run of a workload, and what it left for the runner; the machine probe's run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/macro/measure.h"
#include "bench/macro/workloads.h"
#include "platform/process.h"

namespace bench {

struct RunResult {
    bool ok = false;
    std::vector<Window> windows;
    std::map<std::string, int64_t> report;
    std::vector<std::string> display;
};

// Runs `client` ("zjdwp", "JDI" or "floor") on `work` against the debuggee at `port`; not ok when it could
// not start, failed or overran its limit.
RunResult RunClient(const Options& options, const std::string& client, uint16_t port, const std::string& work,
                    int64_t warmup, int64_t count, int32_t line);
// Runs a client program given whole (its last argument `out`, where it leaves its files); `who` and `work`
// say what failed.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& out, const std::string& who,
                     const std::string& work);
// zsim with the model, waiting at its start for a debugger to attach at the port it chose, in *port; null
// when it does not listen in time. Its program runs on alone after a debugger disposes: the caller ends it.
std::unique_ptr<zjdwp::platform::Process> ListeningZsim(const Options& options, const std::string& model,
                                                        uint16_t* port);
// The runs of several processes as one: their operations together, their CPU time summed (JDI's compiling
// too), the highest peak resident size.
RunResult Merge(const std::vector<RunResult>& runs);

// The machine's state at one moment: a loopback round trip and a thread's wake-up.
struct Probe {
    double loopbackNs = 0;
    double wakeupNs = 0;
};

// The machine's state now, as zjdwp_bench_machine measures it. False when the probe failed.
bool ProbeMachine(const Options& options, Probe* probe);

}  // namespace bench
