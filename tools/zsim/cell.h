// A variable's storage: a local of a frame or a package variable. Every operation is atomic, so the
// session's thread and a debugger's thread may use one cell at once.
#pragma once

#include <mutex>
#include <string_view>
#include <vector>

#include "tools/zsim/language.h"
#include "tools/zsim/pseudo_object.h"

namespace zsim {

class Cell {
  public:
    // Holds NULL of the declared kind until the first assignment, even when the declaration is not-null:
    // a variable exists from its block's start, its declaration line gives it its value.
    explicit Cell(const DeclaredType& type);
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    const DeclaredType& Type() const { return m_type; }
    Value Read() const;
    // The value converted and fitted to the declared type and stored; a refusal stores nothing.
    Conversion Assign(const Value& value);
    // The value the text stands for by the kind's text rules, stored.
    Conversion AssignText(std::string_view text);
    // NULL stored, when the declaration allows it.
    Conversion AssignNull();
    // A value already fitted to the declared type.
    void Store(Value value);

    // The cell's value as the fields of its pseudo-object.
    std::vector<PseudoFieldValue> Describe(const FileStore& files) const;

  private:
    const DeclaredType m_type;
    mutable std::mutex m_mutex;
    Value m_value;  // guarded by m_mutex
};

}  // namespace zsim
