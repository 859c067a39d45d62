/*
 * Reads a hit condition by stripping at most one prefix of equals signs and checking the digits.
 */
#include "tools/dap/hit_count.h"

#include <zjdwp/host/text.h>

namespace zdap {

std::optional<int32_t> ParseHitCount(const std::string& given) {
    std::string text = zjdwp::host::Trim(given);
    if (text.rfind("==", 0) == 0)
        text = zjdwp::host::Trim(text.substr(2));
    else if (text.rfind('=', 0) == 0)
        text = zjdwp::host::Trim(text.substr(1));
    // Nine digits at most keep the number within int32_t: 999999999 still fits.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int32_t count = std::stoi(text);
    if (count < 1) return std::nullopt;
    return count;
}

}  // namespace zdap
