// The adapter's side of the base protocol: numbers each outgoing message (seq) and writes responses and
// events through the framing, from any thread, in the order they are numbered.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "tools/dap/message_writer.h"
#include "tools/dap/protocol.h"
#include "tools/dap/protocol_json.h"

namespace zdap {

class Messenger {
  public:
    explicit Messenger(MessageWriter& writer) : m_writer(writer) {}
    virtual ~Messenger() = default;

    // False once the editor's side is gone.
    virtual bool Send(const Response& response);
    virtual bool Send(const Event& event);

    template <class Body>
    bool SendEvent(const std::string& name, const Body& body) {
        Event event;
        event.event = name;
        event.body = body;
        return Send(event);
    }
    bool SendEvent(const std::string& name) {
        Event event;
        event.event = name;
        return Send(event);
    }
    // An output event: a line of text for the editor's console.
    bool Say(const std::string& category, const std::string& text);

  private:
    MessageWriter& m_writer;
    std::mutex m_mutex;  // seq and write together, so that seq grows in the order of the wire
    int64_t m_seq = 0;
};

}  // namespace zdap
