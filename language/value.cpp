/*
 * Builds values by starting from a NULL of the wanted kind, clearing the null flag and filling the
 * one member that kind uses, so the other members keep their defaults.
 */
#include "language/value.h"

#include <utility>

namespace zemlo {

// `null` is already true by default, so only the kind is set.
Value Value::Null(Kind kind) {
    Value value;
    value.kind = kind;
    return value;
}

Value Value::OfNumber(Kind kind, Decimal number) {
    // The kind is not checked against the member filled; the caller must pass a matching one.
    Value value = Null(kind);
    value.null = false;
    value.number = std::move(number);
    return value;
}

Value Value::OfReal(Kind kind, double real) {
    Value value = Null(kind);
    value.null = false;
    value.real = real;
    return value;
}

Value Value::OfInteger(int64_t integer) {
    Value value = Null(Kind::KivInteger);
    value.null = false;
    value.integer = integer;
    return value;
}

Value Value::OfBoolean(bool boolean) {
    Value value = Null(Kind::Boolean);
    value.null = false;
    value.boolean = boolean;
    return value;
}

Value Value::OfBytes(Kind kind, std::string bytes) {
    Value value = Null(kind);
    value.null = false;
    value.bytes = std::move(bytes);
    return value;
}

}  // namespace zemlo
