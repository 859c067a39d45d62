// What the runtime tests share: IDs as the library keeps them, and the values and lists it hands out.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

// n big-endian in the first `size` bytes, the rest zero: an ID as the library keeps it.
inline std::vector<uint8_t> IdBytes(uint64_t n, int size) {
    std::vector<uint8_t> bytes(8, 0);
    for (int i = size - 1; i >= 0; --i, n >>= 8) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(n);
    return bytes;
}

// A value's object ID read at the width the connection announced.
inline uint64_t ObjectIDAt(const JValue* value, const IdSizes& sizes) {
    const uint8_t* id = value->ObjectID();
    return *ByteReader(std::vector<uint8_t>(id, id + 8), sizes).ObjectID();
}

}  // namespace zjdwp::test
