/*
 * Builds header and body as one string and writes it under the mutex; the first failed write sets
 * m_gone for good.
 */
#include "tools/dap/message_writer.h"

namespace zdap {

bool MessageWriter::Write(const std::string& body) {
    const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_gone) return false;
    if (!m_sink.Write(frame.data(), frame.size())) m_gone = true;
    return !m_gone;
}

}  // namespace zdap
