// Watched fields: read (FIELD_ACCESS) or written (FIELD_MODIFICATION).
#include <algorithm>
#include <memory>
#include <utility>

#include "core/wire_value.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

using namespace zjdwp;

namespace {

// Looks at no more than 8 bytes, the length of the ID buffers, whatever size is passed. With size
// 4 only bytes 0 to 3 count; a size of 0 gives true.
bool IsAllZero(const uint8_t* id, int32_t size) {
    for (int32_t i = 0; i < size && i < 8; ++i)
        if (id[i] != 0) return false;
    return true;
}

// Lets a unique_ptr end a value through Dispose instead of delete.
struct DisposeValue {
    void operator()(JValue* value) const { value->Dispose(); }
};

}  // namespace

// An all-zero object ID marks a static field, and the test is made once here. ObjectIDSize can be
// called in the initialiser list because the base class is already constructed by then.
JFieldEvent::JFieldEvent(JVirtualMachine* vm, uint8_t kind, int32_t requestID, const uint8_t* threadID,
                         std::unique_ptr<JDWPLocation> location, uint8_t typeTag, const uint8_t* typeID,
                         const uint8_t* fieldID, uint8_t objectTag, const uint8_t* objectID)
    : JLocatableEvent(vm, kind, requestID, threadID, std::move(location)),
      m_typeTag(typeTag),
      m_objectTag(objectTag),
      m_objectIsNull(IsAllZero(objectID, ObjectIDSize())) {
    CopyRefTypID(m_typeID, typeID);
    CopyFieldID(m_fieldID, fieldID);
    CopyObjectID(m_objectID, objectID);
}

// Turns the stored IDs into mirrors: the type is found by its ID, then its fields are searched one
// by one for the field ID. On failure the field is null, but the type may already be set, so
// callers must go by the result.
int32_t JFieldEvent::Resolve(JReferenceType** type, JField** field) const {
    *field = nullptr;
    if (int32_t result = GetRefTypeByID(m_typeTag, m_typeID, type)) return result;
    JFieldList* fields = nullptr;
    if (int32_t result = (*type)->Fields(&fields)) return result;
    // The list is deleted on every way out, yet a field pointer taken from it is returned. The
    // fields must therefore outlive the list.
    std::unique_ptr<JFieldList> held(fields);
    for (JField* candidate : *fields) {
        if (IsEqualFieldID(candidate->FieldID(), m_fieldID)) {
            *field = candidate;
            return JResult::SUCCESS;
        }
    }
    return JDWPError::INVALID_FIELDID;
}

int32_t JFieldEvent::Field(JField** field) const {
    JReferenceType* type = nullptr;
    return Resolve(&type, field);
}

// The object is an instance of the field's declaring type, and takes that type's value kind, not the kind of
// what the field holds.
int32_t JFieldEvent::Object(JObjectReference** object) const {
    *object = nullptr;
    // A static field has no instance to return, so this ends before any lookup.
    if (m_objectIsNull) return JDWPError::NULL_POINTER;
    JReferenceType* type = nullptr;
    JField* field = nullptr;
    if (int32_t result = Resolve(&type, &field)) return result;
    JValue* value = nullptr;
    if (int32_t result = CreateObjectValue(m_objectTag, type->ZemloKind(), m_objectID, &value)) return result;
    *object = dynamic_cast<JObjectReference*>(value);
    if (*object) return JResult::SUCCESS;
    // A value of another class cannot be handed out as an object reference, so it is released
    // before the error is returned.
    value->Dispose();
    return JDWPError::NOT_IMPLEMENTED;
}

// Reads the field at the time of the call; nothing in the event itself holds this value. For an
// instance field Resolve runs twice, once here for the field and once inside Object for the
// declaring type.
int32_t JFieldEvent::ValueCurrent(JValue** value) const {
    *value = nullptr;
    JReferenceType* type = nullptr;
    JField* field = nullptr;
    if (int32_t result = Resolve(&type, &field)) return result;
    // A static field is read through its type.
    if (m_objectIsNull) return type->GetValue(field, value);
    JObjectReference* object = nullptr;
    if (int32_t result = Object(&object)) return result;
    // The object mirror serves only this one read and is disposed after GetValue has returned.
    std::unique_ptr<JValue, DisposeValue> held(object);
    return object->GetValue(field, value);
}

JFieldAccessEvent::JFieldAccessEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                                     std::unique_ptr<JDWPLocation> location, uint8_t typeTag,
                                     const uint8_t* typeID, const uint8_t* fieldID, uint8_t objectTag,
                                     const uint8_t* objectID)
    : JFieldEvent(vm, JEventKind::FIELD_ACCESS, requestID, threadID, std::move(location), typeTag, typeID,
                  fieldID, objectTag, objectID) {}

void JFieldAccessEvent::Dispose() {
    delete this;
}

// Besides what the base keeps, it stores the new value in raw form: its tag, its bits and its
// object ID.
JFieldModificationEvent::JFieldModificationEvent(JVirtualMachine* vm, int32_t requestID,
                                                 const uint8_t* threadID,
                                                 std::unique_ptr<JDWPLocation> location, uint8_t typeTag,
                                                 const uint8_t* typeID, const uint8_t* fieldID,
                                                 uint8_t objectTag, const uint8_t* objectID,
                                                 const WireValue& value)
    : JFieldEvent(vm, JEventKind::FIELD_MODIFICATION, requestID, threadID, std::move(location), typeTag,
                  typeID, fieldID, objectTag, objectID),
      m_valueTag(value.tag),
      m_valueBits(value.bits) {
    // The length comes from the destination, so value.objectID must hold at least as many bytes as
    // m_value.
    std::copy(value.objectID, value.objectID + sizeof m_value, m_value);
}

// Builds the value about to be written from the event's own bytes, whereas ValueCurrent reads the
// field.
int32_t JFieldModificationEvent::ValueToBe(JValue** value) const {
    *value = nullptr;
    // Only objects are mirrored as values; nothing is asked for a primitive.
    if (!IsObjectTag(m_valueTag)) return JDWPError::NOT_IMPLEMENTED;
    JReferenceType* declaring = nullptr;
    JField* field = nullptr;
    if (int32_t result = Resolve(&declaring, &field)) return result;
    JType* type = nullptr;
    if (int32_t result = field->Type(&type)) return result;
    // The kind comes from the field's declared type, not from the declaring type as in Object,
    // because this mirrors what the field will hold.
    return CreateObjectValue(m_valueTag, type->ZemloKind(), m_value, value);
}

void JFieldModificationEvent::Dispose() {
    delete this;
}
