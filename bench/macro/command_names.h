// The names of the JDWP commands the benchmarks' clients send, for the runner's tables.
#pragma once

#include <string>

#include "bench/macro/counting_relay.h"

namespace bench {

constexpr CommandKey Command(int commandSet, int command) {
    return static_cast<CommandKey>((commandSet << 8) | command);
}

// "9.2 ObjectReference.GetValues"; set and number alone for a command not named here.
std::string CommandName(CommandKey command);

}  // namespace bench
