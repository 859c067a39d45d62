// Values as the editor's variables: the text the host layer shows (a Zemlo value as its kind's text, a long
// text with its cut marked, NULL for the null value), the type name in `type` (NUMBER(10, 2), VARCHAR2(30),
// int, String), and a reference to its children where it has any.
#pragma once

#include <zjdwp/host/value_view.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tools/dap/protocol.h"
#include "tools/dap/variable_store.h"

namespace zdap {

class VariableView {
  public:
    explicit VariableView(VariableStore& store) : m_store(store) {}

    // The variable of a value; a value with children gets a container.
    Variable Show(const std::string& name, const std::shared_ptr<zjdwp::host::Value>& value, int64_t threadId,
                  const std::string& evaluateName);
    // The type name a value shows in `type`.
    static std::string TypeOf(const zjdwp::host::Value& value);

  private:
    VariableStore& m_store;
};

}  // namespace zdap
