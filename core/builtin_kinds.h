// The signatures of the built-in kinds' pseudo-classes: one table, made from the kinds' rows, for
// recognising them and for their type mirrors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zjdwp/type_enum.h"
#include "zjdwp/types.h"

namespace zjdwp {

struct BuiltInKind {
    uint8_t kind;  // JTypeEnum
    const wchar_t* signature;
};

// Every signature ends with ';', so none is a prefix of another and the order of testing does not matter.
#define ZJDWP_KIND_ENTRY(kind, value, stem, name, attributes, typeBase, valueBase) \
    {JTypeEnum::kind, ZJDWP_BUILTIN_SIGNATURE(name)},
inline constexpr BuiltInKind kBuiltInKinds[] = {
    ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_ENTRY){JTypeEnum::OPAQUETYPE, JType::OPAQUE_ZemloSignature},
};
#undef ZJDWP_KIND_ENTRY
inline constexpr size_t kBuiltInKindCount = sizeof kBuiltInKinds / sizeof kBuiltInKinds[0];

// The rows run 1, 2, ... without a gap, and OPAQUETYPE follows the last.
constexpr bool KindsRunWithoutGap() {
    constexpr size_t rows = kBuiltInKindCount - 1;
    for (size_t i = 0; i < rows; ++i)
        if (kBuiltInKinds[i].kind != i + 1) return false;
    return rows == 26 && kBuiltInKinds[rows].kind == rows + 1;
}
static_assert(KindsRunWithoutGap(), "the built-in kinds must run from 1 to 26, OPAQUETYPE after them");

}  // namespace zjdwp
