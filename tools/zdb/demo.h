// zdb --demo: zsim runs its demo program as the debuggee of this zdb, on a free port of loopback.
#pragma once

#include "tools/zdb/options.h"

namespace zdb {

// At a terminal: stops at a first breakpoint, shows the locals and a hint, and hands over the prompt.
// Without one: runs a short scripted session and prints it. The exit code.
int RunDemo(const Options& options);

}  // namespace zdb
