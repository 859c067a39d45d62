// The operators of the language on values: arithmetic, concatenation, comparison and logic, with the rule
// that gives each operation's result kind before the program runs.
#pragma once

#include <cstdint>
#include <optional>

#include "language/kind.h"
#include "language/value.h"
#include "language/value_text.h"

namespace zemlo {

enum class BinaryOp : uint8_t {
    Add,
    Subtract,
    Multiply,
    Divide,
    Concatenate,
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    And,
    Or,
};
enum class UnaryOp : uint8_t { Negate, Not };

const char* SymbolOf(BinaryOp op);

// The kind of the result, nothing when the operand kinds do not go together.
std::optional<Kind> ResultKind(BinaryOp op, Kind a, Kind b);
std::optional<Kind> ResultKind(UnaryOp op, Kind a);

// The operation on two values of kinds that ResultKind accepts. NULL operands give NULL in arithmetic and
// count as empty text in a concatenation; comparisons give TRUE or FALSE, never NULL (see Compare).
Conversion Apply(BinaryOp op, const Value& a, const Value& b);
Conversion Apply(UnaryOp op, const Value& a);

// Whether a condition holds: TRUE does, FALSE and NULL do not.
inline bool Holds(const Value& condition) {
    return !condition.null && condition.boolean;
}

}  // namespace zemlo
