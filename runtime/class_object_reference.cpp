/*
 * Asks the debuggee which type a java.lang.Class object stands for, then turns the tag and ID from
 * the reply into a type mirror.
 */
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/values.h"

using namespace zjdwp;

JClassObjectReference::JClassObjectReference(JVirtualMachine* vm, const uint8_t* objectID)
    : JObjectReference(vm, JTag::CLASS_OBJECT, JTypeEnum::REFERENCE, objectID) {}

int32_t JClassObjectReference::ReflectedType(JReferenceType** type) const {
    *type = nullptr;
    if (IsNullObject()) return JDWPError::INVALID_OBJECT;
    uint8_t tag = 0;
    uint8_t id[8] = {};
    const int32_t read = Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_ReflectedType);
        command.Writer()->WriteObjectID(m_objectID);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        in.ReadByte(&tag);
        in.ReadRefTypID(id);
        // The two reads are not checked one by one; the reader's Result answers for both.
        return in.Result();
    });
    if (read != JResult::SUCCESS) return read;
    // The lookup runs only after a complete read, so tag and id are both set.
    return GetRefTypeByID(tag, id, type);
}
