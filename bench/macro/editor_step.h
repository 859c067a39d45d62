// The editor's step: zjdwp-dap on zsim, driven by a DAP client as an editor drives it (next, its stopped
// event, the stack, the scopes and the locals of the top frame), beside the same JDWP work through the
// library alone. Both clients are checked once through the counting relay, attached to a zsim that listens,
// to do the same JDWP work; then timed in rounds, the DAP client launching zsim through the adapter as an
// editor does and the library's client attaching to a zsim the runner starts.
#pragma once

#include <ostream>
#include <sstream>

#include "bench/macro/figures.h"
#include "bench/macro/workloads.h"

namespace bench {

struct EditorStepResults {
    bool sameWork = false;
    std::ostringstream table;    // the figures, the machine's state and the check, for results.md
    std::ostringstream summary;  // one line for the README
};

// False when a run failed.
bool RunEditorStep(const Options& options, EditorStepResults* results);

}  // namespace bench
