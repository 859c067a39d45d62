#include "core/command.h"

#include <atomic>

#include "core/transport.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/mirror.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

int32_t NextPacketId() {
    static std::atomic<uint32_t> next{0};
    return static_cast<int32_t>(next.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace zjdwp

namespace {
// EventRequest.Set starts with a 6-byte prefix that the request fills in last.
size_t InitialCapacity(uint8_t commandSet, uint8_t command) {
    return commandSet == JEventRequest::CmdSet && command == JEventRequest::Cmd_Set ? 6 : 0;
}
}  // namespace

JDWPCommand::JDWPCommand(const JMirror* mirror, uint8_t commandSet, uint8_t command)
    : m_mirror(mirror),
      m_id(zjdwp::NextPacketId()),
      m_message(
          std::make_unique<JDWPMessage>(m_id, commandSet, command, InitialCapacity(commandSet, command))),
      m_writer(mirror, m_message.get()) {}

int32_t JDWPCommand::Execute() {
    std::unique_ptr<JDWPMessage> reply;
    return ExecuteWithReply(&reply);
}

int32_t JDWPCommand::Send() {
    if (!m_message) return JDWPError::INTERNAL;  // executed already
    if (int32_t result = m_writer.Result()) return result;
    return zjdwp::Transport::Of(*m_mirror->m_vm).Send(std::move(m_message), false);
}

int32_t JDWPCommand::ExecuteWithReply(std::unique_ptr<JDWPMessage>* reply, zjdwp::ReplyStream* stream) {
    reply->reset();
    if (!m_message) return JDWPError::INTERNAL;  // executed already
    // A write that failed leaves a packet that must not go out.
    if (int32_t result = m_writer.Result()) return result;
    // Held through the wait: the host may dispose of the virtual machine while this command waits.
    const std::shared_ptr<zjdwp::VMLink> link = zjdwp::Transport::Of(*m_mirror->m_vm).link;
    if (!link->Accepting()) return JDWPError::INTERNAL;
    zjdwp::ReplyTable::Slot slot;
    link->replies.Expect(m_id, &slot, stream != nullptr);
    if (int32_t result = link->Send(std::move(m_message), true, slot.HoldsRole())) {
        link->replies.Withdraw(&slot);
        // Only a connection that was given up refuses a packet.
        return result == JDWPError::OUT_OF_MEMORY ? result : JDWPError::INTERNAL;
    }
    const int32_t result = link->AwaitReply(&slot, reply, stream);
    if (result != JResult::SUCCESS) reply->reset();
    return result;
}
