#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "runtime/value_list_builder.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

using namespace zjdwp;

JObjectReference::JObjectReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID)
    : JValue(vm, tag, objectID) {
    m_valueKind = kind;
    m_isZemlo = false;
}

void JObjectReference::Dispose() {
    delete this;
}

int32_t JObjectReference::ReferenceType(JReferenceType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (int32_t result = Type(&found)) return result;
    // The class of an ordinary object is always a reference type; a built-in kind's mirror is not.
    *type = dynamic_cast<JReferenceType*>(found);
    return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

int32_t JObjectReference::SendGetValues(const JFieldList& fields, std::unique_ptr<JDWPMessage>* reply) const {
    JDWPCommand command(this, CmdSet, Cmd_GetValues);
    JDWPWriter* out = command.Writer();
    if (int32_t result = out->WriteObjectID(m_objectID)) return result;
    if (int32_t result = out->WriteInt(static_cast<int32_t>(fields.size()))) return result;
    for (const JField* field : fields)
        if (int32_t result = out->WriteFieldID(field->FieldID())) return result;
    return command.ExecuteWithReply(reply);
}

int32_t JObjectReference::GetValues(const JFieldList* fields, JValueList** values) const {
    *values = nullptr;
    if (!fields) return JDWPError::ILLEGAL_ARGUMENT;
    for (const JField* field : *fields)
        if (!field) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = SendGetValues(*fields, &reply)) return result;
        JDWPReader in(this, reply.get());
        int32_t count = 0;
        if (int32_t result = in.ReadInt(&count)) return result;
        ValueListBuilder built;
        // The reply and the list are walked together, never past the end of either.
        for (size_t i = 0; static_cast<int64_t>(i) < count && i < fields->size(); ++i) {
            // Each value is made by the kind of its field's declared type.
            JType* type = nullptr;
            if (int32_t result = (*fields)[i]->Type(&type)) return result;
            uint8_t tag = 0;
            uint8_t objectID[8] = {};
            if (int32_t result = in.ReadTaggedObjectID(&tag, objectID)) return result;
            JValue* value = nullptr;
            if (int32_t result = CreateObjectValue(tag, type->ZemloKind(), objectID, &value)) return result;
            built.Append(value);
        }
        *values = built.Release();
        return JResult::SUCCESS;
    });
}

int32_t JObjectReference::GetValue(JField* field, JValue** value) const {
    *value = nullptr;
    if (!field) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        JFieldList one(false);
        one.push_back(field);
        JValueList* values = nullptr;
        if (int32_t result = GetValues(&one, &values)) return result;
        std::unique_ptr<JValueList> holder(values);
        // A reply without the value is a broken reply, not a value.
        if (values->empty()) return JDWPError::INTERNAL;
        *value = (*values)[0];
        return JResult::SUCCESS;
    });
}

int32_t JObjectReference::SetValue(JField* field, const JValue* value) const {
    if (!field || !value) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_SetValues);
        JDWPWriter* out = command.Writer();
        if (int32_t result = out->WriteObjectID(m_objectID)) return result;
        if (int32_t result = out->WriteInt(1)) return result;
        if (int32_t result = out->WriteFieldID(field->FieldID())) return result;
        if (int32_t result = out->WriteObjectID(value->ObjectID())) return result;
        return command.Execute();
    });
}

int32_t JObjectReference::GetBooleanValue(JField* field, bool* value) const {
    if (!field) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        JFieldList one(false);
        one.push_back(field);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = SendGetValues(one, &reply)) return result;
        JDWPReader in(this, reply.get());
        int32_t count = 0;
        uint8_t tag = 0;
        if (int32_t result = in.ReadInt(&count)) return result;
        if (count <= 0) return JDWPError::INTERNAL;
        if (int32_t result = in.ReadByte(&tag)) return result;
        if (tag != JTag::BOOLEAN) return JDWPError::INVALID_TAG;
        uint8_t byte = 0;
        if (int32_t result = in.ReadByte(&byte)) return result;
        *value = byte != 0;
        return JResult::SUCCESS;
    });
}
