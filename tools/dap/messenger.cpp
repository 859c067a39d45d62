/*
 * Takes the next number from m_seq, which responses and events share, and writes the message under
 * the same lock. The first message gets 1.
 */
#include "tools/dap/messenger.h"

namespace zdap {

bool Messenger::Send(const Response& response) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // A write that fails still uses up its number.
    return m_writer.Write(SerializeResponse(++m_seq, response));
}

bool Messenger::Send(const Event& event) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_writer.Write(SerializeEvent(++m_seq, event));
}

bool Messenger::Say(const std::string& category, const std::string& text) {
    OutputEventBody body;
    body.category = category;
    body.output = text;
    return SendEvent("output", body);
}

}  // namespace zdap
