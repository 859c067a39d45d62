// The command object: every command of every mirror is built, sent and answered through it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/packet.h"
#include "core/packet_writer.h"
#include "core/reply_stream.h"

class JMirror;

// Build, execute once, read: construct, append the data through Writer() (the writer keeps its first failure,
// which Execute then answers without sending), then Execute or ExecuteWithReply.
// From Execute on the packet belongs to the send queue, so a wait that ends early can never leave the
// sender holding a packet that is gone.
class JDWPCommand {
  public:
    JDWPCommand(const JMirror* mirror, uint8_t commandSet, uint8_t command);
    JDWPCommand(const JDWPCommand&) = delete;
    JDWPCommand& operator=(const JDWPCommand&) = delete;

    JDWPWriter* Writer() { return &m_writer; }
    int32_t Id() const { return m_id; }

    // Sends, waits and discards the reply: SUCCESS, the reply's error code, or the wait's failure.
    int32_t Execute();
    // The same, handing the reply to the caller on SUCCESS; *reply is null on any other result. A stream
    // given is told of the reply's bytes as they come, as far as this thread reads them itself.
    int32_t ExecuteWithReply(std::unique_ptr<JDWPMessage>* reply, zjdwp::ReplyStream* stream = nullptr);
    // Sends and does not wait: nobody expects the reply, so it is dropped when it comes. For the dispatcher
    // thread, which files the replies and so can never wait for one.
    int32_t Send();

  private:
    const JMirror* m_mirror;
    int32_t m_id;
    std::unique_ptr<JDWPMessage> m_message;
    JDWPWriter m_writer;
};

namespace zjdwp {
// The next packet id of the process: 0 first, then counting up (modulo 2^32) across all connections.
int32_t NextPacketId();
}  // namespace zjdwp
