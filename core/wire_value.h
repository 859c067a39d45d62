// A value as it follows its tag on the wire: an object ID, or the bits of a primitive.
#pragma once

#include <cstdint>

#include "zjdwp/constants.h"

namespace zjdwp {

// Whether an object ID follows the tag.
constexpr bool IsObjectTag(uint8_t tag) {
    switch (tag) {
        case JTag::OBJECT:
        case JTag::ARRAY:
        case JTag::STRING:
        case JTag::THREAD:
        case JTag::THREAD_GROUP:
        case JTag::CLASS_LOADER:
        case JTag::CLASS_OBJECT:
            return true;
        default:
            return false;
    }
}

// How many bytes a primitive of the tag takes: 0 for void, 1 to 8; -1 for a tag that names no primitive.
constexpr int32_t PrimitiveWidth(uint8_t tag) {
    switch (tag) {
        case JTag::TAG_VOID:
            return 0;
        case JTag::BYTE:
        case JTag::BOOLEAN:
            return 1;
        case JTag::CHAR:
        case JTag::SHORT:
            return 2;
        case JTag::INT:
        case JTag::FLOAT:
            return 4;
        case JTag::LONG:
        case JTag::DOUBLE:
            return 8;
        default:
            return -1;
    }
}

// The reader fills it and the writer writes it; neither the tag's width nor the byte order is known
// anywhere else.
struct WireValue {
    uint8_t tag = 0;
    // For the object tags: the ID, its announced width significant.
    uint8_t objectID[8] = {};
    // For the primitive tags: the value's bytes as one unsigned number, zero-extended (a float's or a
    // double's bits, a char's UTF-16 unit).
    uint64_t bits = 0;
};

}  // namespace zjdwp
