// Where the JDWP side of zsim plugs in: serving a program to a debugger, for --connect and --listen.
#pragma once

#include <ostream>

#include "tools/zsim/command_line.h"
#include "tools/zsim/program.h"

namespace zsim {

// Serves the program to a debugger as the options say, and answers zsim's exit code.
int ServeDebugger(const Options& options, const Program& program, std::ostream& out, std::ostream& err);

}  // namespace zsim
