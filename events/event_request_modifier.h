// One event modifier of a request, held until Enable writes it into EventRequest.Set.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "zjdwp/constants.h"
#include "zjdwp/wire.h"

namespace zjdwp {

// Count lives in the request itself and is always written last; Conditional and InstanceOnly are never
// sent.
using ModKind = JModifierKind;

// IDs keep 8 bytes, of which the announced width is written; the rest stays zero.

// ThreadOnly (an object ID) and ClassOnly (a reference type ID).
struct IdModifier {
    uint8_t id[8] = {};
};
// ClassMatch and ClassExclude.
struct PatternModifier {
    std::wstring pattern;
};
struct LocationModifier {
    JDWPLocation location;
};
// An all-zero type ID asks for exceptions of every type.
struct ExceptionModifier {
    uint8_t typeID[8] = {};
    bool caught = false;
    bool uncaught = false;
};
struct FieldModifier {
    uint8_t typeID[8] = {};
    uint8_t fieldID[8] = {};
};
struct StepModifier {
    uint8_t threadID[8] = {};
    int32_t size = 0;
    int32_t depth = 0;
};

struct ModifierInfo {
    using Payload = std::variant<IdModifier, PatternModifier, LocationModifier, ExceptionModifier,
                                 FieldModifier, StepModifier>;

    ModifierInfo(uint8_t kind, Payload data) : modKind(kind), payload(std::move(data)) {}

    uint8_t modKind;
    Payload payload;
};

}  // namespace zjdwp
