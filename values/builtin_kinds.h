// The signatures of the built-in kinds' pseudo-classes: one table for recognising them and for their
// type mirrors.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zjdwp {

struct BuiltInKind {
    uint8_t kind;  // JTypeEnum
    const wchar_t* signature;
};

// In the order signatures are tested; every signature ends with ';', so none is a prefix of another.
extern const BuiltInKind kBuiltInKinds[];
extern const size_t kBuiltInKindCount;

// The pseudo-class signature of a kind; null for REFERENCE and for values that name no kind.
const wchar_t* BuiltInSignature(uint8_t kind);

}  // namespace zjdwp
