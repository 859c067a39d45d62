/*
 * Turns a byte stream into whole fields and back. Receive parses at the front of m_pending and has
 * Fill append more, so a field may arrive in pieces or several at once.
 */
#include "platform/launch_channel.h"

#include <cctype>

namespace zjdwp::platform {

namespace {
// An argument list is far below this; a peer that claims more is not one of ours.
constexpr size_t kMostField = size_t{1} << 20;
}  // namespace

LaunchChannel::LaunchChannel(SocketHandle socket) : m_socket(socket) {}

LaunchChannel::~LaunchChannel() {
    Close(m_socket);
}

bool LaunchChannel::Send(const std::string& field) {
    const std::string framed = std::to_string(field.size()) + ":" + field;
    std::lock_guard<std::mutex> hold(m_sending);
    return SendAll(m_socket, framed.data(), framed.size());
}

bool LaunchChannel::Fill() {
    char buffer[4096];
    const long got = platform::Receive(m_socket, buffer, sizeof buffer);
    if (got <= 0) return false;
    m_pending.append(buffer, static_cast<size_t>(got));
    return true;
}

bool LaunchChannel::Receive(std::string* field) {
    size_t length = 0;
    size_t at = 0;
    for (;;) {
        while (at < m_pending.size() && std::isdigit(static_cast<unsigned char>(m_pending[at]))) {
            length = length * 10 + static_cast<size_t>(m_pending[at] - '0');
            // Checked after each digit, so length stays far from overflowing however many digits
            // come.
            if (length > kMostField) return false;
            ++at;
        }
        // The digits may be cut off mid-number: with "1" read and "2:" still to come, at and
        // length carry over the Fill.
        if (at < m_pending.size()) break;
        if (!Fill()) return false;
    }
    // Without a digit ":" is refused, while "0:" yields an empty field.
    if (at == 0 || m_pending[at] != ':') return false;
    while (m_pending.size() < at + 1 + length) {
        if (!Fill()) return false;
    }
    field->assign(m_pending, at + 1, length);
    // For "5:hello3:" this drops 7 bytes and keeps "3:" for the next call.
    m_pending.erase(0, at + 1 + length);
    return true;
}

void LaunchChannel::Shutdown() {
    platform::Shutdown(m_socket);
}

}  // namespace zjdwp::platform
