// The JDWP modifier bits that the access tests read.
#pragma once

#include <cstdint>

namespace zjdwp {

constexpr int32_t kModifierPublic = 0x0001;
constexpr int32_t kModifierPrivate = 0x0002;
constexpr int32_t kModifierProtected = 0x0004;
constexpr int32_t kModifierStatic = 0x0008;
constexpr int32_t kModifierFinal = 0x0010;

}  // namespace zjdwp
