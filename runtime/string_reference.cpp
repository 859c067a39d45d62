/*
 * Fetches the text of a string object by sending the object's ID to the debuggee and decoding the
 * one string in the reply.
 */
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/values.h"

using namespace zjdwp;

JStringReference::JStringReference(JVirtualMachine* vm, const uint8_t* objectID)
    : JObjectReference(vm, JTag::STRING, JTypeEnum::REFERENCE, objectID) {}

int32_t JStringReference::Value(wchar_t** text) const {
    *text = nullptr;
    // An all-zero ID is answered here without a command, and the caller's text stays null.
    if (IsNullObject()) return JDWPError::INVALID_OBJECT;
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_Value);
        command.Writer()->WriteObjectID(m_objectID);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        return in.ReadString(text);
    });
}
