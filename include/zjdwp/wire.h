// Records that travel on the wire and in the interface.
#pragma once

#include <cstdint>

#include "zjdwp/export.h"

// A code location: declaring type, method and code index. IDs keep 8 bytes; the leading bytes of the widths
// the debuggee announced are significant.
struct ZJDWP_API JDWPLocation {
    uint8_t typeTag = 0;  // JTypeTag of the declaring type
    uint8_t classID[8] = {};
    uint8_t methodID[8] = {};
    int64_t index = -1;  // code index within the method
};
