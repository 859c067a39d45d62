// Values as the editor's variables: the text the library shows (a Zemlo value as its kind's text, NULL for
// the null value), the type name in `type` (NUMBER(10, 2), VARCHAR2(30), int, String), and as children a
// Zemlo value's attributes, an object's fields or an array's elements, an array in pages.
#pragma once

#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/dap/library_objects.h"
#include "tools/dap/protocol.h"
#include "tools/dap/variable_store.h"

namespace zdap {

class ValueView {
  public:
    explicit ValueView(VariableStore& store) : m_store(store) {}

    // The variable of a value (taken over; a container keeps it when it has children). declared is the
    // signature of the place it was read from, for the type of values that cannot name their own.
    Variable Show(const std::string& name, Owned<JValue> value, const wchar_t* declared, int64_t threadId,
                  const std::string& evaluateName);
    // A variable for a place that could not be read.
    static Variable Unreadable(const std::string& name, int32_t result, const wchar_t* declared);

    // The children of a value's container, count of them from start (0: all).
    std::vector<Variable> Children(Container& container, int64_t start, int64_t count);

    // The type name of a JDWP signature: int, long[], String, NUMBER.
    static std::string SignatureTypeName(const wchar_t* signature);

  private:
    std::vector<Variable> Attributes(JZemloValue& value);
    std::vector<Variable> Fields(Container& container);
    std::vector<Variable> Elements(Container& container, int64_t start, int64_t count);

    VariableStore& m_store;
};

}  // namespace zdap
