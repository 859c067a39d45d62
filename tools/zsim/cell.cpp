/*
 * Keeps one variable's value behind a mutex. Assignments convert to the declared type before Store
 * takes the lock, so a refused value leaves the old one in place.
 */
#include "tools/zsim/cell.h"

#include <utility>

namespace zsim {

Cell::Cell(const DeclaredType& type) : m_type(type), m_value(Value::Null(type.kind)) {}

Value Cell::Read() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_value;
}

Conversion Cell::Assign(const Value& value) {
    Conversion fitted = Convert(value, m_type);
    if (fitted.Ok()) Store(fitted.value);
    return fitted;
}

Conversion Cell::AssignText(std::string_view text) {
    Conversion fitted = FromText(text, m_type);
    if (fitted.Ok()) Store(fitted.value);
    return fitted;
}

Conversion Cell::AssignNull() {
    return Assign(Value::Null(m_type.kind));
}

void Cell::Store(Value value) {
    // The mutex is not recursive, so Store must be called without holding it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_value = std::move(value);
}

std::vector<PseudoFieldValue> Cell::Describe(const FileStore& files) const {
    // Works on a copy, so the lock is free again while the fields are built.
    const Value value = Read();
    return DescribeValue(m_type, value, files);
}

}  // namespace zsim
