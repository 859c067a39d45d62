// Big-endian loads and stores: JDWP's byte order.
#pragma once

#include <cstdint>

namespace zjdwp {

inline void StoreBig16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

// Filled from the last byte back, so the low byte lands at out[3]: 0x01020304 is stored as 01 02
// 03 04.
inline void StoreBig32(uint8_t* out, uint32_t value) {
    for (int i = 3; i >= 0; --i, value >>= 8) out[i] = static_cast<uint8_t>(value);
}

inline void StoreBig64(uint8_t* out, uint64_t value) {
    for (int i = 7; i >= 0; --i, value >>= 8) out[i] = static_cast<uint8_t>(value);
}

inline uint16_t LoadBig16(const uint8_t* in) {
    return static_cast<uint16_t>((in[0] << 8) | in[1]);
}

// Each byte is widened to 32 unsigned bits before its shift; as a plain int, a first byte of 0x80
// or more would reach the sign bit.
inline uint32_t LoadBig32(const uint8_t* in) {
    return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | uint32_t{in[3]};
}

inline uint64_t LoadBig64(const uint8_t* in) {
    return (uint64_t{LoadBig32(in)} << 32) | LoadBig32(in + 4);
}

}  // namespace zjdwp
