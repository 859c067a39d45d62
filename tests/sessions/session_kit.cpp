/*
 * Builds session files through the real writer and plays a bare host against a socket. A
 * SessionMaker opens its file on construction, appends records through chained calls, and must be
 * ended before its bytes are read back. TestListener supplies a loopback port, and RawHost
 * connects to a port, exchanges the handshake and then trades packets, keeping bytes received
 * beyond one packet for the next Read.
 */
#include "tests/sessions/session_kit.h"

#include <fstream>
#include <iterator>

namespace zrecord::test {

SessionMaker::SessionMaker(const std::string& name) : m_path(testing::TempDir() + name) {
    std::string why;
    m_writer = SessionWriter::Create(m_path, &why);
    EXPECT_TRUE(m_writer) << why;
    if (m_writer) m_writer->Begin();
}

SessionMaker& SessionMaker::Host(const std::vector<uint8_t>& packet) {
    m_writer->Packet(Side::Host, packet.data(), packet.size());
    return *this;
}

SessionMaker& SessionMaker::Debuggee(const std::vector<uint8_t>& packet) {
    m_writer->Packet(Side::Debuggee, packet.data(), packet.size());
    return *this;
}

SessionMaker& SessionMaker::Sizes(const uint8_t sizes[5]) {
    m_writer->IdSizes(sizes);
    return *this;
}

SessionMaker& SessionMaker::RawBytes(Side side, const std::vector<uint8_t>& bytes) {
    m_writer->Raw(side, bytes.data(), bytes.size());
    return *this;
}

// No record can be added after this call, since the writer is gone. The flush and the release come
// before the reading, so that the reader finds the whole file.
Session SessionMaker::End(Ender who) {
    m_writer->End(who);
    EXPECT_TRUE(m_writer->Flush());
    m_writer.reset();
    Session session;
    std::string why;
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(ReadSessionFile(m_path, &session, &why)) << why;
    return session;
}

std::vector<uint8_t> SessionMaker::Bytes() const {
    // Binary mode and stream buffer iterators keep every byte as it is, whitespace included. A
    // file that cannot be opened gives an empty vector.
    std::ifstream in(m_path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TestListener::TestListener() {
    std::string why;
    // Port 0 lets the system pick a free port, so tests do not compete for a fixed one.
    socket = Listen(zjdwp::host::Endpoint{"127.0.0.1", 0}, &bound, &why);
    EXPECT_TRUE(socket.Valid()) << why;
}

RawHost::RawHost(uint16_t port) {
    std::string why;
    m_socket = Connect(zjdwp::host::Endpoint{"127.0.0.1", port}, std::chrono::seconds(10), &why);
    if (!m_socket.Valid()) {
        ADD_FAILURE() << why;
        return;
    }
    const auto* handshake = reinterpret_cast<const uint8_t*>(kHandshake);
    EXPECT_TRUE(m_socket.SendAll(handshake, kHandshakeSize));
    std::vector<uint8_t> answer;
    while (answer.size() < kHandshakeSize) {
        // Taking one byte at a time keeps the loop from swallowing the start of a packet sent
        // right behind the handshake. The ten seconds apply to each byte, not to the whole answer.
        uint8_t byte = 0;
        if (WaitReadable(m_socket.Fd(), {}, std::chrono::seconds(10)) != Ready::Readable ||
            m_socket.Receive(&byte, 1) != 1) {
            ADD_FAILURE() << "no handshake came back";
            return;
        }
        answer.push_back(byte);
    }
    EXPECT_EQ(std::string(answer.begin(), answer.end()), kHandshake);
}

bool RawHost::Send(const std::vector<uint8_t>& packet) const {
    return m_socket.SendAll(packet.data(), packet.size());
}

std::vector<uint8_t> RawHost::Read(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Held bytes are looked at before any waiting, so a packet that has already arrived is
        // returned at once.
        if (m_pending.size() >= 4) {
            const size_t length = LoadBig(m_pending.data(), 4);
            // The length counts the header too. One below the header's size never yields a packet,
            // and Read then returns empty at the bound or the connection's end.
            if (length >= kPacketHeaderSize && m_pending.size() >= length) {
                std::vector<uint8_t> packet(m_pending.begin(), m_pending.begin() + static_cast<long>(length));
                // Only this packet is removed: if 42 bytes came in holding packets of 31 and 11,
                // the last 11 stay for the next call.
                m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(length));
                return packet;
            }
        }
        // Recomputed on every pass, so data that trickles in cannot stretch the wait past the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || WaitReadable(m_socket.Fd(), {}, left) != Ready::Readable) return {};
        uint8_t buffer[4096];
        const long got = m_socket.Receive(buffer, sizeof buffer);
        if (got <= 0) return {};
        m_pending.insert(m_pending.end(), buffer, buffer + got);
    }
}

bool RawHost::Ended(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || WaitReadable(m_socket.Fd(), {}, left) != Ready::Readable) return false;
        uint8_t buffer[4096];
        // Bytes that still arrive are thrown away and do not reach m_pending, so a later Read will
        // not see them. A failed receive counts as the end, just as an orderly close does.
        if (m_socket.Receive(buffer, sizeof buffer) <= 0) return true;
    }
}

}  // namespace zrecord::test
