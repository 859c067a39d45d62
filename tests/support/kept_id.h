// IDs as the library keeps them: eight bytes, the leading ones (as many as the announced width) holding the
// number big-endian, the rest zero. Mirrors are made from such buffers and hand them out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zjdwp::test {

// The kept form of n at `size` bytes, 0 to 8; at 8, n fills the buffer.
struct Id {
    explicit Id(uint64_t n, int size = 8) {
        for (int i = size - 1; i >= 0; --i, n >>= 8) bytes[i] = static_cast<uint8_t>(n);
    }
    operator const uint8_t*() const { return bytes; }
    // All eight bytes, to compare with a kept ID whole.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(bytes, bytes + 8); }

    uint8_t bytes[8] = {};
};

// The number the leading `size` bytes of a kept ID hold.
inline uint64_t IdNumber(const uint8_t* id, int size = 8) {
    uint64_t number = 0;
    for (int i = 0; i < size; ++i) number = (number << 8) | id[i];
    return number;
}

// Whether two kept IDs are the same in all eight bytes.
inline bool SameId(const uint8_t* a, const uint8_t* b) {
    return std::equal(a, a + 8, b);
}

}  // namespace zjdwp::test
