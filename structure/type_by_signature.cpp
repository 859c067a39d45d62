#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"
#include "zjdwp/virtual_machine.h"

using namespace zjdwp;

// The debuggee is asked every time: a signature names the class loaded now, and the registry is consulted
// only for its ID.
int32_t JMirror::GetTypeBySignature(const wchar_t* signature, JType** type) const {
    *type = nullptr;
    return Guarded([&] {
        JDWPCommand command(this, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature);
        if (int32_t result = command.Writer()->WriteString(signature)) return result;
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        int32_t count = 0;
        if (int32_t result = in.ReadInt(&count)) return result;
        if (count <= 0) return JDWPError::ILLEGAL_ARGUMENT;
        // Only the first class is taken; its status and the other classes are not read.
        uint8_t tag = 0;
        uint8_t id[8] = {};
        in.ReadByte(&tag);
        in.ReadRefTypID(id);
        if (in.Result()) return in.Result();
        return GetTypeByID(GetZemloTypeEnum(signature), tag, id, type);
    });
}
