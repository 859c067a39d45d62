// A result code of the library by its name, for the sentences a front end writes.
#pragma once

#include <cstdint>
#include <string>

namespace zjdwp::host {

// "INVALID_SLOT (35)"; "error 4711" for a code with no name.
std::string ResultText(int32_t result);
// "INVALID_SLOT"; "error 4711" for a code with no name.
std::string ResultName(int32_t result);

}  // namespace zjdwp::host
