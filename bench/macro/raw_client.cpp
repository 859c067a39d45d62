/*
 * Speaks JDWP over one blocking socket: commands are serialised into an output buffer, written in
 * one go, and packets are cut out of an input buffer that may hold several at once. Connect must
 * succeed first, since it consumes the handshake and leaves the stream at a packet boundary. Call
 * is built from Queue, Flush and ReadPacket, and sets aside events it meets for NextEvent. Nothing
 * here locks, so one thread must own the client.
 */
#include "bench/macro/raw_client.h"

#include <cstring>
#include <thread>

#include "bench/macro/measure.h"
#include "zjdwp/virtual_machine.h"

namespace bench {

namespace {
constexpr char kHandshake[] = "JDWP-Handshake";
constexpr size_t kHandshakeLength = 14;
constexpr size_t kHeaderSize = 11;
constexpr uint8_t kReplyFlag = 0x80;
}  // namespace

RawClient::~RawClient() {
    Close();
}

void RawClient::Close() {
    if (m_socket == zjdwp::platform::kInvalidSocket) return;
    zjdwp::platform::Close(m_socket);
    m_socket = zjdwp::platform::kInvalidSocket;
}

bool RawClient::Connect(uint16_t port) {
    namespace platform = zjdwp::platform;
    platform::SocketAddress address;
    if (!platform::ResolveNumeric("127.0.0.1", port, &address)) return false;
    const auto deadline = Clock::now() + kConnectLimit;
    for (;;) {
        m_socket = platform::OpenStreamSocket(address.family);
        if (m_socket == platform::kInvalidSocket) return false;
        if (platform::Connect(m_socket, address)) break;
        // Each attempt gets a fresh socket; closing the failed one first keeps the retries from
        // leaking handles.
        Close();
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(kConnectPause);
    }
    platform::SetNoDelay(m_socket);
    if (!platform::SendAll(m_socket, kHandshake, kHandshakeLength) || !Fill(kHandshakeLength)) return false;
    if (std::memcmp(m_in.data() + m_start, kHandshake, kHandshakeLength) != 0) return false;
    // Fill may have received bytes beyond the handshake, so just its 14 are consumed and the rest
    // stay unread.
    m_start += kHandshakeLength;
    std::vector<uint8_t> sizes;
    if (!Call(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes, RawWriter(), &sizes)) return false;
    RawReader in(sizes);
    // The five sizes must be 8 because RawWriter::Id and RawReader::Id have that width fixed.
    for (int i = 0; i < 5; ++i)
        if (in.U32() != 8) return false;
    return in.Ok();
}

uint32_t RawClient::Queue(uint8_t commandSet, uint8_t command, const RawWriter& data) {
    const uint32_t id = m_nextId++;
    const std::vector<uint8_t>& body = data.Bytes();
    // The length counts the header too: a body of one 8-byte ID gives 19, sent as 0, 0, 0, 19.
    const uint32_t length = static_cast<uint32_t>(kHeaderSize + body.size());
    for (int i = 0; i < 4; ++i) m_out.push_back(uint8_t(length >> (24 - 8 * i)));
    for (int i = 0; i < 4; ++i) m_out.push_back(uint8_t(id >> (24 - 8 * i)));
    m_out.push_back(0);
    m_out.push_back(commandSet);
    m_out.push_back(command);
    m_out.insert(m_out.end(), body.begin(), body.end());
    return id;
}

bool RawClient::Flush() {
    const bool sent = m_out.empty() || zjdwp::platform::SendAll(m_socket, m_out.data(), m_out.size());
    m_out.clear();
    return sent;
}

// Makes sure `count` unread bytes are at hand, receiving as much as the socket offers at once.
bool RawClient::Fill(size_t count) {
    if (m_end - m_start >= count) return true;
    // Unread bytes move to the front to make room: with m_start 14, m_end 20 and count 11, six
    // bytes move and receiving resumes at offset 6. Pointers into m_in don't survive this.
    if (m_start > 0) {
        std::memmove(m_in.data(), m_in.data() + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
    }
    if (m_in.size() < count) m_in.resize(count);
    while (m_end < count) {
        const long got = zjdwp::platform::Receive(m_socket, m_in.data() + m_end, m_in.size() - m_end);
        if (got <= 0) return false;
        m_end += static_cast<size_t>(got);
    }
    return true;
}

bool RawClient::HasPacket() const {
    if (m_end - m_start < kHeaderSize) return false;
    RawReader header(m_in.data() + m_start, kHeaderSize);
    return m_end - m_start >= header.U32();
}

bool RawClient::ReadPacket(RawPacket* packet) {
    if (!Fill(kHeaderSize)) return false;
    RawReader header(m_in.data() + m_start, kHeaderSize);
    const uint32_t length = header.U32();
    packet->id = header.U32();
    packet->flags = header.U8();
    // A length below 11 would make the data range below run backwards.
    if (length < kHeaderSize || !Fill(length)) return false;
    // Taken after the second Fill, which may have moved or reallocated the buffer.
    const uint8_t* at = m_in.data() + m_start;
    if (packet->flags & kReplyFlag) {
        packet->errorCode = uint16_t((at[9] << 8) | at[10]);
    } else {
        packet->commandSet = at[9];
        packet->command = at[10];
    }
    packet->data.assign(at + kHeaderSize, at + length);
    m_start += length;
    return true;
}

bool RawClient::Call(uint8_t commandSet, uint8_t command, const RawWriter& data, RawPacket* reply) {
    const uint32_t id = Queue(commandSet, command, data);
    if (!Flush()) return false;
    for (;;) {
        if (!ReadPacket(reply)) return false;
        if (reply->flags & kReplyFlag) {
            // A reply with another ID is dropped, so read the replies to queued commands before
            // using Call.
            if (reply->id == id) return reply->errorCode == 0;
            continue;  // no other command is outstanding
        }
        m_events.push_back(*reply);
    }
}

bool RawClient::Call(uint8_t commandSet, uint8_t command, const RawWriter& data,
                     std::vector<uint8_t>* reply) {
    RawPacket packet;
    if (!Call(commandSet, command, data, &packet)) return false;
    *reply = std::move(packet.data);
    return true;
}

bool RawClient::NextEvent(RawPacket* event) {
    // Kept events arrived before anything still unread, so they go first to preserve order.
    if (!m_events.empty()) {
        *event = std::move(m_events.front());
        m_events.pop_front();
        return true;
    }
    for (;;) {
        if (!ReadPacket(event)) return false;
        if (!(event->flags & kReplyFlag)) return true;
    }
}

}  // namespace bench
