// The host's resident size, as the kernel reports it for this process.
#pragma once

#include <cstdint>
#include <optional>

namespace zjdwp::soak {

// VmRSS of /proc/self/status in bytes; nothing when it cannot be read.
std::optional<int64_t> ResidentBytes();

}  // namespace zjdwp::soak
