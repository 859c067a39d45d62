// zsim's command: reads the options, loads the model and runs it or serves it to a debugger.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zsim {

// The program's printed lines go to `out`, every error as one sentence to `err`; answers the exit code.
int RunZsim(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace zsim
