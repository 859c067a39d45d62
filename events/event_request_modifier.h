// One event modifier of a request, held until Enable writes it into EventRequest.Set.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "zjdwp/wire.h"

namespace zjdwp {

// JDWP modKinds. Count lives in the request itself and is always written last; Conditional (2) and
// InstanceOnly (11) are never sent.
namespace ModKind {
inline constexpr uint8_t Count = 1;
inline constexpr uint8_t ThreadOnly = 3;
inline constexpr uint8_t ClassOnly = 4;
inline constexpr uint8_t ClassMatch = 5;
inline constexpr uint8_t ClassExclude = 6;
inline constexpr uint8_t LocationOnly = 7;
inline constexpr uint8_t ExceptionOnly = 8;
inline constexpr uint8_t FieldOnly = 9;
inline constexpr uint8_t Step = 10;
}  // namespace ModKind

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
