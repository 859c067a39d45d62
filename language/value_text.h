// The text rules of the kinds: how each kind is written, how a value is fitted to its declared type
// (rounded, padded, refused) and how values convert from one kind to another. The same rules serve the
// program's literals and assignments and a debugger that edits a value as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "language/declared_type.h"
#include "language/value.h"

namespace zemlo {

// Why a value was not taken. Each has a predefined exception of the same meaning.
enum class Refusal {
    None,
    BadValue,     // the text is not a value of the kind, or the kinds do not convert
    TooLarge,     // more digits, characters, bytes or range than the declaration allows
    NullRefused,  // NULL for a not-null declaration
    DivisionByZero,
};

struct Conversion {
    Value value;
    Refusal refusal = Refusal::None;
    std::string reason;  // a phrase for messages, when refused

    bool Ok() const { return refusal == Refusal::None; }
};

inline Conversion Accepted(Value value) {
    Conversion out;
    out.value = std::move(value);
    return out;
}

inline Conversion Refused(Refusal refusal, std::string reason) {
    Conversion out;
    out.refusal = refusal;
    out.reason = std::move(reason);
    return out;
}

// The most a large object or a text built by the program holds.
constexpr size_t kLargeObjectLimit = 16 * 1024 * 1024;

// The value a text stands for, fitted to the type. Text kinds take the text as it is; the others ignore
// spaces around it.
Conversion FromText(std::string_view text, const DeclaredType& type);
// A literal of the program: the text as FromText takes it for the kind's widest type, written with the
// digits the text has.
Conversion LiteralFromText(std::string_view text, Kind kind);
// How a value is shown; NULL shows as "NULL".
std::string ToText(const Value& value);

// The value fitted to a type of the same kind.
Conversion Fit(const Value& value, const DeclaredType& type);
// The value converted to the type's kind and fitted to it: by value within a family, through text to and
// from the text family, refused between other families.
Conversion Convert(const Value& value, const DeclaredType& type);
// Whether values of kind `from` may be assigned to kind `to` at all.
bool Converts(Kind from, Kind to);

// Whether NUMBER holds the number as it is: neither beyond its range nor so small that it becomes zero.
bool NumberHolds(const Decimal& number);

// A text shortened for a message, in double quotes.
std::string Quoted(std::string_view text);

}  // namespace zemlo
