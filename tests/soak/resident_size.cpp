/*
 * Scans the kernel's status text for the VmRSS line and turns its kibibytes into bytes; a missing
 * line, an unparsable number or another unit gives nullopt.
 */
#include "tests/soak/resident_size.h"

#include <fstream>
#include <sstream>
#include <string>

namespace zjdwp::soak {

std::optional<int64_t> ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        int64_t kib = 0;
        std::string unit;
        if (!(fields >> kib >> unit) || unit != "kB") return std::nullopt;
        return kib * 1024;
    }
    return std::nullopt;
}

}  // namespace zjdwp::soak
