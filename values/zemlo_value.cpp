#include <cstdlib>
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "runtime/object_field.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/zemlo_values.h"

using namespace zjdwp;

int32_t JZemloValue::s_maxValueLen = 1000;

JZemloValue::JZemloValue(JVirtualMachine* vm, const uint8_t* objectID) : JValue(vm, JTag::OBJECT, objectID) {
    m_isZemlo = true;
}

JZemloValue::~JZemloValue() {
    std::free(m_valueTypeName);
}

bool JZemloValue::IsObjectIDValid(const uint8_t* objectID) const {
    const int32_t size = ObjectIDSize();
    for (int32_t i = 0; i < size && i < 8; ++i)
        if (objectID[i] != 0) return true;
    return false;
}

int32_t JZemloValue::SetObjectValueToNull(uint8_t* objectID) const {
    const int32_t size = ObjectIDSize();
    for (int32_t i = 0; i < size && i < 8; ++i) objectID[i] = 0;
    return JResult::SUCCESS;
}

int32_t JZemloValue::GetKivType(JZemloType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (int32_t result = Type(&found)) return result;
    // The registry may hold the object's class as an ordinary reference type: then it has no "_value".
    if (!found || !found->IsZemlo()) return JDWPError::TYPE_MISMATCH;
    *type = static_cast<JZemloType*>(found);
    return JResult::SUCCESS;
}

// --- Attributes ---

int32_t JZemloValue::ReadField(const JField* field, uint8_t tag, Width width, int64_t* value) const {
    return Guarded([&] {
        return GetObjectField(this, m_objectID, field->FieldID(), [&](JDWPReader& in) {
            uint8_t replyTag = 0;
            uint8_t byte = 0;
            int32_t word = 0;
            int64_t wide = 0;
            in.ReadByte(&replyTag);
            // The width is the fact's own: the large objects tag every fact INT.
            switch (width) {
                case Width::Byte:
                    in.ReadByte(&byte);
                    wide = byte;
                    break;
                case Width::Int:
                    in.ReadInt(&word);
                    wide = word;
                    break;
                case Width::Long:
                    in.ReadLong(&wide);
                    break;
            }
            if (in.Result()) return in.Result();
            if (replyTag != tag) return JDWPError::INTERNAL;
            *value = wide;
            return JResult::SUCCESS;
        });
    });
}

int32_t JZemloValue::ReadAttribute(const wchar_t* name, uint8_t tag, Width width, int64_t* value) {
    JZemloType* type = nullptr;
    if (int32_t result = GetKivType(&type)) return result;
    // A mirror of another kind than the value's carries other fields.
    const JField* field = type->AttributeField(name);
    if (!field) return JDWPError::INVALID_FIELDID;
    return ReadField(field, tag, width, value);
}

int32_t JZemloValue::InitCanBeNull() {
    if (m_canBeNull.known) return JResult::SUCCESS;
    JZemloType* type = nullptr;
    if (int32_t result = GetKivType(&type)) return result;
    const JField* field = type->GetCanBeNullField();
    if (!field) return JDWPError::INVALID_FIELDID;
    int64_t read = 0;
    if (int32_t result = ReadField(field, JTag::BOOLEAN, Width::Byte, &read)) return result;
    m_canBeNull.value = read != 0;
    m_canBeNull.known = true;
    return JResult::SUCCESS;
}

int32_t JZemloValue::CanBeNull(bool* canBeNull) {
    return Hand(InitCanBeNull(), m_canBeNull, canBeNull);
}
