#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "structure/reference_type_facts.h"
#include "zjdwp/constants.h"
#include "zjdwp/source.h"
#include "zjdwp/types.h"

using namespace zjdwp;

namespace {

// The byte that follows the unit's ID in the command; the debuggee expects it to be 0.
constexpr uint8_t kSourceFlags = 0;

}  // namespace

int32_t JKivExtension::GetSourceCode(const JReferenceType* type, wchar_t** text) {
    *text = nullptr;
    if (type->IsUnloaded()) return JDWPError::INVALID_CLASS;
    return Guarded([&] {
        JDWPCommand command(type, CmdSet, Cmd_SourceCode);
        JDWPWriter* out = command.Writer();
        out->WriteRefTypID(type->RefTypeID());
        out->WriteByte(kSourceFlags);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        // The reply repeats a byte and a type ID and carries one more text before the source.
        JDWPReader in(type, reply.get());
        uint8_t ignoredByte = 0;
        uint8_t ignoredID[8] = {};
        in.ReadByte(&ignoredByte);
        in.ReadRefTypID(ignoredID);
        in.SkipString();
        return in.ReadString(text);
    });
}

int32_t JKivExtension::SourceCode(JReferenceType* type, wchar_t** text) {
    *text = nullptr;
    if (!type) return JDWPError::ILLEGAL_ARGUMENT;
    // A failure reaches the caller: a lost connection must not look like a unit without source.
    if (int32_t result = type->InitSourceCode()) return result;
    return JMirror::AllocWCharStr(text, type->m_facts->sourceCode.get());
}
