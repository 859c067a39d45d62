/*
 * Reads and writes the elements of an array in the debuggee, one command and reply at a time.
 * Reads of elements end in the ranged GetValues: the whole-array form first asks for the length,
 * and GetValue asks for a region of one. That method turns each wire value into a mirror with the
 * help of the element type, taken from the array's own signature. Results are cleared on entry and
 * filled only on success, so a failed read leaves null, or -1 for a length.
 */
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/value_factory.h"
#include "core/value_list_builder.h"
#include "core/wire_value.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

using namespace zjdwp;

JArrayReference::JArrayReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID)
    : JObjectReference(vm, tag, kind, objectID) {}

int32_t JArrayReference::Length(int32_t* length) const {
    *length = -1;
    // A null reference has no array to ask about, so it is refused before a command is built.
    if (IsNullObject()) return JDWPError::INVALID_OBJECT;
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_Length);
        command.Writer()->WriteObjectID(m_objectID);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        int32_t read = -1;
        if (int32_t result = in.ReadInt(&read)) return result;
        *length = read;
        return JResult::SUCCESS;
    });
}

// Sends the request alone and leaves the reply unread; the range is not checked here, so callers
// do that first.
int32_t JArrayReference::SendGetValues(int32_t first, int32_t length,
                                       std::unique_ptr<JDWPMessage>* reply) const {
    if (IsNullObject()) return JDWPError::INVALID_OBJECT;
    JDWPCommand command(this, CmdSet, Cmd_GetValues);
    JDWPWriter* out = command.Writer();
    out->WriteObjectID(m_objectID);
    out->WriteInt(first);
    out->WriteInt(length);
    return command.ExecuteWithReply(reply);
}

int32_t JArrayReference::GetValues(int32_t first, int32_t length, JValueList** values) const {
    *values = nullptr;
    // An empty region is an error here, which is why the whole-array form handles length 0 itself.
    if (length < 1) return JDWPError::INVALID_LENGTH;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = SendGetValues(first, length, &reply)) return result;
        JDWPReader in(this, reply.get());
        uint8_t regionTag = 0;
        if (int32_t result = in.ReadByte(&regionTag)) return result;
        // A region of objects tags each element; one of a primitive type holds the values alone.
        const bool tagged = IsObjectTag(regionTag);
        // The declaration matters only for objects, so a primitive region is spared the question
        // about the array's type.
        const wchar_t* declared = tagged ? ElementDeclaration() : nullptr;
        ValueListBuilder built;
        // The region's tag decides once for all elements how each is read. The mirrors gather in
        // built and reach the caller only when the whole list was read.
        const int32_t read = in.ReadList([&] {
            WireValue wire;
            if (int32_t result = tagged ? in.ReadTaggedValue(&wire) : in.ReadValue(regionTag, &wire))
                return result;
            JValue* value = nullptr;
            if (int32_t result = ValueFactory::MakeDeclared(m_vm, wire, declared, &value)) return result;
            built.Append(value);
            return JResult::SUCCESS;
        });
        if (read != JResult::SUCCESS) return read;
        *values = built.Release();
        return JResult::SUCCESS;
    });
}

// The elements' declared type, after the '[' of the array's signature; null when the array's type cannot be
// had. The type is asked for once and kept, as Type keeps it.
const wchar_t* JArrayReference::ElementDeclaration() const {
    // For "[Ljava/lang/String;" this answers "Ljava/lang/String;", and for "[[I" it answers "[I".
    // The result points into the type's own string, so it must not be freed.
    JType* type = nullptr;
    // The call is qualified because this class's own Type, which takes a JArrayType, hides the
    // inherited one; the cast is needed because that one is not const.
    if (const_cast<JArrayReference*>(this)->JValue::Type(&type) != JResult::SUCCESS) return nullptr;
    const wchar_t* signature = type->m_signature;
    return signature && signature[0] == L'[' ? signature + 1 : nullptr;
}

int32_t JArrayReference::GetValues(JValueList** values) const {
    *values = nullptr;
    int32_t length = -1;
    if (int32_t result = Length(&length)) return result;
    // A negative length can only come from the reply, and is refused before it is used as a count.
    if (length < 0) return JDWPError::INVALID_LENGTH;
    if (length == 0)
        return Guarded([&] {
            *values = new JValueList(false);
            return JResult::SUCCESS;
        });
    return GetValues(0, length, values);
}

int32_t JArrayReference::GetValue(int32_t index, JValue** value) const {
    *value = nullptr;
    JValueList* values = nullptr;
    if (int32_t result = GetValues(index, 1, &values)) return result;
    // Only the first element is wanted; any other the debuggee sent is released with the list.
    std::unique_ptr<JValueList> holder(values);
    // The loop starts at 1 because element 0 goes to the caller, who then has to dispose of it.
    for (size_t i = 1; i < values->size(); ++i) (*values)[i]->Dispose();
    if (values->empty()) return JDWPError::INVALID_INDEX;
    *value = (*values)[0];
    return JResult::SUCCESS;
}

// The index is sent as given, without a check against the length, and the command's own result is
// answered.
int32_t JArrayReference::SetValue(int32_t index, const JValue* value) const {
    if (!value) return JDWPError::ILLEGAL_ARGUMENT;
    if (IsNullObject()) return JDWPError::INVALID_OBJECT;
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_SetValues);
        JDWPWriter* out = command.Writer();
        out->WriteObjectID(m_objectID);
        out->WriteInt(index);
        out->WriteInt(1);
        out->WriteValue(ValueFactory::WireOf(*value));
        return command.Execute();
    });
}

// Success does not promise a type: when the type found is not an array's, the result is SUCCESS
// with null, so callers must test both.
int32_t JArrayReference::Type(JArrayType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (int32_t result = JValue::Type(&found)) return result;
    // A reference type of tag ARRAY is always the registry's JArrayType.
    if (found->IsReferenceType() && found->TypeTag() == JTypeTag::ARRAY)
        *type = static_cast<JArrayType*>(found);
    return JResult::SUCCESS;
}
