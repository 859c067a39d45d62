// Builds a list of new values: until it is handed out, every value in it is disposed of with the builder, so
// a read that fails part-way leaves no value behind.
#pragma once

#include <memory>

#include "zjdwp/types.h"
#include "zjdwp/values.h"

namespace zjdwp {

class ValueListBuilder {
  public:
    ValueListBuilder() : m_list(std::make_unique<JValueList>(false)) {}
    ~ValueListBuilder() {
        if (m_list)
            for (JValue* value : *m_list) value->Dispose();
    }
    ValueListBuilder(const ValueListBuilder&) = delete;
    ValueListBuilder& operator=(const ValueListBuilder&) = delete;

    // Takes the value over, also when it cannot be appended.
    void Append(JValue* value) {
        try {
            m_list->push_back(value);
        } catch (...) {
            value->Dispose();
            throw;
        }
    }

    size_t size() const { return m_list->size(); }
    // The list, which owns no value: from here on the caller disposes of each.
    JValueList* Release() { return m_list.release(); }

  private:
    std::unique_ptr<JValueList> m_list;
};

}  // namespace zjdwp
