/*
 * Reads live data of a type from the debuggee: static field values, nested types and the class
 * object. Nothing is cached here, so each call sends a new request. GetValue goes through
 * GetValues, which sends the request with SendGetValues and turns the reply into values; the other
 * two use AskAboutType. Each public method sets its result to null first and stores a result only
 * on success.
 */
#include <memory>

#include "core/command.h"
#include "core/declared_values.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

using namespace zjdwp;

// Writes its own packet, since the request carries more than the type's ID: the ID, the number of
// fields, then one ID for each field. The count must equal the number of IDs that follow.
int32_t JReferenceType::SendGetValues(const JFieldList& fields, std::unique_ptr<JDWPMessage>* reply) const {
    if (IsUnloaded()) return JDWPError::INVALID_CLASS;
    JDWPCommand command(this, CmdSet, Cmd_GetValues);
    JDWPWriter* out = command.Writer();
    out->WriteRefTypID(m_refTypeID);
    out->WriteInt(static_cast<int32_t>(fields.size()));
    for (const JField* field : fields) out->WriteFieldID(field->FieldID());
    return command.ExecuteWithReply(reply);
}

int32_t JReferenceType::GetValues(const JFieldList* fields, JValueList** values) {
    *values = nullptr;
    // The list is checked before it is dereferenced below.
    if (!IsCompleteList(fields)) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = SendGetValues(*fields, &reply)) return result;
        JDWPReader in(this, reply.get());
        // The tag comes from the reply, but the kind is worked out from the field's declared
        // signature.
        const auto create = [this](uint8_t tag, const wchar_t* declared, const uint8_t* id, JValue** value) {
            return CreateObjectValue(tag, GetZemloTypeEnum(declared), id, value);
        };
        // A JDWP reply gives the values in the order of the request and without field IDs, so the
        // very list that was sent must be used to read it.
        return ReadDeclaredValues(in, *fields, create, values);
    });
}

int32_t JReferenceType::GetValue(JField* field, JValue** value) {
    *value = nullptr;
    if (!field) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        // SingleValue receives GetValues as its way to fetch, so one field follows the same path
        // as many.
        return SingleValue(
            field, [this](const JFieldList* one, JValueList** values) { return GetValues(one, values); },
            value);
    });
}

int32_t JReferenceType::NestedTypes(JReferenceTypeList** types) {
    *types = nullptr;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutType(CmdSet, Cmd_NestedTypes, &reply)) return result;
        JDWPReader in(this, reply.get());
        // The mirrors stay registered whatever happens to the list.
        auto list = std::make_unique<JReferenceTypeList>(false);
        const int32_t read = in.ReadList([&] {
            uint8_t tag = 0;
            uint8_t id[8] = {};
            in.ReadByte(&tag);
            in.ReadRefTypID(id);
            // The tag and ID are used only after this check has covered both reads.
            if (in.Result()) return in.Result();
            JReferenceType* nested = nullptr;
            // One nested type that cannot be resolved ends the reading with its error. The caller
            // then gets no list, not a partial one.
            if (int32_t result = GetRefTypeByID(tag, id, &nested)) return result;
            list->push_back(nested);
            return JResult::SUCCESS;
        });
        if (read != JResult::SUCCESS) return read;
        *types = list.release();
        return JResult::SUCCESS;
    });
}

// Each successful call creates a new mirror, even for the same class object.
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
