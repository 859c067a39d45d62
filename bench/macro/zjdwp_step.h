// The editor's step through the library alone, on zsim: the JDWP work zjdwp-dap does for each cycle (the
// step request, the resume, the step's event, the request deleted, the frames, the top frame's variables
// and their values shown with their type names), without the adapter, the host layer and DAP.
#pragma once

#include "bench/macro/measure.h"
#include "zjdwp/zjdwp.h"

namespace bench {

// Stops at args.line of the steps' model (its unit prepared after the debuggee's start is let go), lets the
// breakpoint go, then `args.warmup` cycles untimed and `args.count` timed; the report's stop_ns is the median
// from the step request to its event.
bool StepCycles(JVirtualMachine& vm, const ClientArgs& args, Results* results);

}  // namespace bench
