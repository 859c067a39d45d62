// Keeps exceptions inside the library: every exported operation answers a result code.
#pragma once

#include <cstdint>
#include <new>

#include "zjdwp/constants.h"

namespace zjdwp {

template <class Body>
int32_t Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return JDWPError::OUT_OF_MEMORY;
    } catch (...) {
        return JDWPError::INTERNAL;
    }
}

}  // namespace zjdwp
