// The value kinds: Zemlo's built-in data types, told apart by the signatures of their pseudo-classes.
#pragma once

#include <cstdint>

#include "zjdwp/builtin_kinds.h"
#include "zjdwp/export.h"

// REFERENCE is every signature that names no built-in kind; OPAQUETYPE is handled like REFERENCE. The
// built-in kinds, 1 to 26, are the rows of ZJDWP_BUILTIN_KINDS.
struct ZJDWP_API JTypeEnum {
    ZJDWP_CONSTANT uint8_t REFERENCE = 0;
#define ZJDWP_KIND_CONSTANT(kind, value, stem, name, attributes, typeBase, valueBase) \
    ZJDWP_CONSTANT uint8_t kind = value;
    ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_CONSTANT)
#undef ZJDWP_KIND_CONSTANT
    ZJDWP_CONSTANT uint8_t OPAQUETYPE = 27;

    // A built-in kind, made by the Zemlo value layer; REFERENCE and OPAQUETYPE are ordinary objects.
    static constexpr bool IsBuiltIn(uint8_t kind) {
        return kind != REFERENCE && kind != OPAQUETYPE;
    }
};
