// The values of a GetValues reply (of an object, a type or a frame), each made by the value kind of the
// declared type of the field or variable it belongs to.
#pragma once

#include <cstdint>
#include <memory>

#include "core/packet_reader.h"
#include "core/value_list_builder.h"
#include "zjdwp/constants.h"
#include "zjdwp/list.h"

namespace zjdwp {

// A null list or entry is refused before anything is sent.
template <class Declarer>
bool IsCompleteList(const JList<Declarer>* declared) {
    if (!declared) return false;
    for (const Declarer* entry : *declared)
        if (!entry) return false;
    return true;
}

// Reads the count and the tagged values; the reply and the list are walked together, never past the end of
// either. `create(tag, declaredSignature, objectID, &value)` makes each value by the kind its declared
// signature names. Resolving the declared type instead would ask the debuggee once per value (a scan of every
// loaded class) and fail for a type that is an interface or not loaded, losing every other value with it.
template <class Declarer, class Create>
int32_t ReadDeclaredValues(JDWPReader& in, const JList<Declarer>& declared, Create&& create,
                           JValueList** values) {
    int32_t count = 0;
    if (int32_t result = in.ReadCount(&count)) return result;
    ValueListBuilder built;
    for (size_t i = 0; static_cast<int64_t>(i) < count && i < declared.size(); ++i) {
        uint8_t tag = 0;
        uint8_t objectID[8] = {};
        if (int32_t result = in.ReadTaggedObjectID(&tag, objectID)) return result;
        JValue* value = nullptr;
        if (int32_t result = create(tag, declared[i]->m_signature, objectID, &value)) return result;
        built.Append(value);
    }
    *values = built.Release();
    return JResult::SUCCESS;
}

// The one value of a GetValues for one field or variable; `getValues(list, &values)` is the mirror's own.
template <class Declarer, class GetValues>
int32_t SingleValue(Declarer* declarer, GetValues&& getValues, JValue** value) {
    JList<Declarer> one(false);
    one.push_back(declarer);
    JValueList* values = nullptr;
    if (int32_t result = getValues(&one, &values)) return result;
    std::unique_ptr<JValueList> holder(values);
    // A reply without the value is a broken reply, not a value.
    if (values->empty()) return JDWPError::INTERNAL;
    *value = (*values)[0];
    return JResult::SUCCESS;
}

}  // namespace zjdwp
