/*
 * Asks the debuggee about one thread, or tells it to suspend, resume or interrupt that thread,
 * with commands that carry the thread's ID. The commands are built in Ask; Tell and AskCount wrap
 * it in Guarded, while Name and Status open their own Guarded block and decode the reply
 * themselves. No answer is cached, so each of these calls is a new exchange with the debuggee.
 */
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/threads.h"

using namespace zjdwp;

JThreadReference::JThreadReference(JVirtualMachine* vm, const uint8_t* threadID) : JMirror(vm) {
    CopyThreadID(m_threadID, threadID);
}

void JThreadReference::Dispose() {
    // The object deletes itself, so it must have come from new, and no pointer to it may be used
    // afterwards.
    delete this;
}

int32_t JThreadReference::ID(uint32_t* id) const {
    // A 32-bit answer keeps the low bytes of a wider ID.
    uint64_t number = 0;
    const int32_t size = ThreadIDSize();
    // Folds the ID bytes with the highest first, eight at most: the bytes 00 00 01 02 give 0x0102,
    // which is 258.
    for (int32_t i = 0; i < size && i < 8; ++i) number = (number << 8) | m_threadID[i];
    *id = static_cast<uint32_t>(number);
    return JResult::SUCCESS;
}

// Has no Guarded of its own, so callers bring theirs. A null reply pointer selects Execute, for
// commands whose answer holds nothing to read.
int32_t JThreadReference::Ask(uint8_t command, std::unique_ptr<JDWPMessage>* reply) const {
    JDWPCommand ask(this, CmdSet, command);
    ask.Writer()->WriteObjectID(m_threadID);
    return reply ? ask.ExecuteWithReply(reply) : ask.Execute();
}

int32_t JThreadReference::Tell(uint8_t command) const {
    return Guarded([&] { return Ask(command, nullptr); });
}

int32_t JThreadReference::AskCount(uint8_t command, int32_t* count) const {
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        // A failed command returns before the count is reset, which leaves the caller's value as
        // it was.
        if (int32_t result = Ask(command, &reply)) return result;
        *count = 0;
        JDWPReader in(this, reply.get());
        return in.ReadInt(count);
    });
}

int32_t JThreadReference::Name(wchar_t** name) const {
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = Ask(Cmd_Name, &reply)) return result;
        JDWPReader in(this, reply.get());
        return in.ReadString(name);
    });
}

int32_t JThreadReference::Status(int32_t* status) const {
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = Ask(Cmd_Status, &reply)) return result;
        *status = JThreadStatus::RUNNING;
        // The suspend status that follows is not wanted.
        JDWPReader in(this, reply.get());
        return in.ReadInt(status);
    });
}

int32_t JThreadReference::SuspendCount(int32_t* count) const {
    return AskCount(Cmd_SuspendCount, count);
}

int32_t JThreadReference::FrameCount(int32_t* count) const {
    return AskCount(Cmd_FrameCount, count);
}

int32_t JThreadReference::Suspend() const {
    return Tell(Cmd_Suspend);
}

int32_t JThreadReference::Resume() const {
    return Tell(Cmd_Resume);
}

int32_t JThreadReference::Interrupt() const {
    return Tell(Cmd_Interrupt);
}
