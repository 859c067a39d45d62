/*
 * Mirrors an object in the debuggee and reads or sets its fields through ObjectReference commands.
 * GetValue goes through GetValues with a list of one, and that builds each mirror from the wire
 * value and the field's declared type. SetValue and GetBooleanValue use the one-field exchange of
 * object_field.h instead, the latter without making a mirror at all. ZemloValue gives a second
 * view of the same object ID when its type is a built-in one.
 */
#include <memory>

#include "core/command.h"
#include "core/declared_values.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/signatures.h"
#include "core/value_factory.h"
#include "runtime/object_field.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"
#include "zjdwp/zemlo_values.h"

using namespace zjdwp;

JObjectReference::JObjectReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID)
    : JValue(vm, tag, objectID) {
    m_valueKind = kind;
    m_isZemlo = false;
}

// The object deletes itself, so it must come from new and no pointer to it may be used afterwards.
void JObjectReference::Dispose() {
    delete this;
}

int32_t JObjectReference::ReferenceType(JReferenceType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (int32_t result = Type(&found)) return result;
    // The class of an ordinary object is always a reference type; a built-in kind's mirror is not.
    *type = found->IsReferenceType() ? static_cast<JReferenceType*>(found) : nullptr;
    return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

int32_t JObjectReference::SendGetValues(const JFieldList& fields, std::unique_ptr<JDWPMessage>* reply) const {
    if (IsNullObject()) return JDWPError::INVALID_OBJECT;
    JDWPCommand command(this, CmdSet, Cmd_GetValues);
    JDWPWriter* out = command.Writer();
    out->WriteObjectID(m_objectID);
    // The IDs go out in list order, and the caller reads the reply against the same list, so the
    // list must not change in between.
    out->WriteInt(static_cast<int32_t>(fields.size()));
    for (const JField* field : fields) out->WriteFieldID(field->FieldID());
    return command.ExecuteWithReply(reply);
}

int32_t JObjectReference::GetValues(const JFieldList* fields, JValueList** values) const {
    *values = nullptr;
    // The list is tested before anything is sent, since SendGetValues follows each field pointer
    // in it.
    if (!IsCompleteList(fields)) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = SendGetValues(*fields, &reply)) return result;
        JDWPReader in(this, reply.get());
        const auto create = [this](const WireValue& wire, const wchar_t* declared, JValue** value) {
            return ValueFactory::MakeDeclared(m_vm, wire, declared, value);
        };
        return ReadDeclaredValues(in, *fields, create, values);
    });
}

int32_t JObjectReference::GetValue(JField* field, JValue** value) const {
    *value = nullptr;
    if (!field) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        return SingleValue(
            field, [this](const JFieldList* one, JValueList** values) { return GetValues(one, values); },
            value);
    });
}

// Checks that both pointers are there, but not that the value suits the field's type.
int32_t JObjectReference::SetValue(JField* field, const JValue* value) const {
    if (!field || !value) return JDWPError::ILLEGAL_ARGUMENT;
    if (IsNullObject()) return JDWPError::INVALID_OBJECT;
    return Guarded(
        [&] { return SetObjectField(this, m_objectID, field->FieldID(), ValueFactory::WireOf(*value)); });
}

// Unlike GetValue, this leaves the caller's value untouched on failure, so a default set
// beforehand survives.
int32_t JObjectReference::GetBooleanValue(JField* field, bool* value) const {
    if (!field) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        if (IsNullObject()) return JDWPError::INVALID_OBJECT;
        return GetObjectField(this, m_objectID, field->FieldID(), [&](JDWPReader& in) {
            WireValue read;
            if (int32_t result = in.ReadTaggedValue(&read)) return result;
            // No other tag is converted: an int field holding 1 is INVALID_TAG, not true.
            if (read.tag != JTag::BOOLEAN) return JDWPError::INVALID_TAG;
            *value = read.bits != 0;
            return JResult::SUCCESS;
        });
    });
}

int32_t JObjectReference::ZemloValue(JZemloValue** value) {
    *value = nullptr;
    JType* type = nullptr;
    if (int32_t result = Type(&type)) return result;
    // This test has to come before MakeZemlo, which is given the type's ZemloKind.
    if (!type->IsZemlo()) return JDWPError::TYPE_MISMATCH;
    JValue* made = nullptr;
    // The new value shares this object's ID but is a separate mirror; this reference stays as it
    // is.
    if (int32_t result = ValueFactory::MakeZemlo(m_vm, type->ZemloKind(), m_objectID, &made)) return result;
    *value = static_cast<JZemloValue*>(made);
    return JResult::SUCCESS;
}
