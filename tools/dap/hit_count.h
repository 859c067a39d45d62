// A breakpoint's hit condition as the adapter takes it: a count N (the debuggee stops at the N-th hit).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zdap {

// "N" (or "=N", "==N") with N of 1 or more; nothing for any other text.
std::optional<int32_t> ParseHitCount(const std::string& text);

}  // namespace zdap
