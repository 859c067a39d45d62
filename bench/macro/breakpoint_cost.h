// What a breakpoint's hit costs through the host layer's breakpoint book, in a loop of zsim and of the JVM
// fixture: an unconditional breakpoint's event cycle (the hit told as a stop and resumed), a condition that
// never holds (evaluated by the session at each hit, the thread going on) and a log point (its message
// filled at each hit, the thread going on), the three in turn in every round with the machine probed before
// each run.
#pragma once

#include <cstdint>
#include <sstream>

#include "bench/macro/workloads.h"

namespace bench {

struct BreakpointCostResults {
    std::ostringstream table;    // for results.md
    std::ostringstream summary;  // for the README
};

// `jvmPort`: the JVM fixture placing orders in a loop, its breakpoints at `jvmLine` of APP.SOAK_ORDER. False
// when a run failed.
bool RunBreakpointCost(const Options& options, uint16_t jvmPort, int32_t jvmLine,
                       BreakpointCostResults* results);

}  // namespace bench
