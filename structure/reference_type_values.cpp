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

int32_t JReferenceType::SendGetValues(const JFieldList& fields, std::unique_ptr<JDWPMessage>* reply) const {
    JDWPCommand command(this, CmdSet, Cmd_GetValues);
    JDWPWriter* out = command.Writer();
    if (int32_t result = out->WriteRefTypID(m_refTypeID)) return result;
    if (int32_t result = out->WriteInt(static_cast<int32_t>(fields.size()))) return result;
    for (const JField* field : fields)
        if (int32_t result = out->WriteFieldID(field->FieldID())) return result;
    return command.ExecuteWithReply(reply);
}

int32_t JReferenceType::GetValues(const JFieldList* fields, JValueList** values) {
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

int32_t JReferenceType::GetValue(JField* field, JValue** value) {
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

int32_t JReferenceType::NestedTypes(JReferenceTypeList** types) {
    *types = nullptr;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_NestedTypes, &reply)) return result;
        JDWPReader in(this, reply.get());
        int32_t count = 0;
        if (int32_t result = in.ReadInt(&count)) return result;
        // The mirrors stay registered whatever happens to the list.
        auto list = std::make_unique<JReferenceTypeList>(false);
        for (int32_t i = 0; i < count; ++i) {
            uint8_t tag = 0;
            uint8_t id[8] = {};
            in.ReadByte(&tag);
            in.ReadRefTypID(id);
            if (in.Result()) return in.Result();
            JReferenceType* nested = nullptr;
            if (int32_t result = GetRefTypeByID(tag, id, &nested)) return result;
            list->push_back(nested);
        }
        *types = list.release();
        return JResult::SUCCESS;
    });
}

int32_t JReferenceType::ClassObject(JClassObjectReference** object) {
    *object = nullptr;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_ClassObject, &reply)) return result;
        JDWPReader in(this, reply.get());
        uint8_t id[8] = {};
        if (int32_t result = in.ReadObjectID(id)) return result;
        *object = new JClassObjectReference(m_vm, id);
        return JResult::SUCCESS;
    });
}
