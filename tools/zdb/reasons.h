// Result codes as the words of a sentence: never a bare number.
#pragma once

#include <cstdint>
#include <string>

namespace zdb {

// "the debuggee answered INVALID_SLOT", "the debuggee is gone", ...
std::string Reason(int32_t code);

}  // namespace zdb
