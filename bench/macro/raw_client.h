// The floor of the workload runner: a JDWP client with one thread, one blocking socket and no queues. It
// writes a command, reads until its reply comes, and keeps the event packets it meets on the way; or it
// writes several commands at once and reads their replies as they come (Queue, Flush, ReadPacket).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/socket.h"

namespace bench {

// Big-endian packet data, written field by field.
class RawWriter {
  public:
    RawWriter& U8(uint8_t value) {
        m_bytes.push_back(value);
        return *this;
    }
    RawWriter& U32(uint32_t value) { return Big(value, 4); }
    RawWriter& U64(uint64_t value) { return Big(value, 8); }
    RawWriter& Id(uint64_t value) { return Big(value, 8); }
    RawWriter& String(const std::string& text) {
        U32(static_cast<uint32_t>(text.size()));
        for (char c : text) m_bytes.push_back(static_cast<uint8_t>(c));
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  private:
    RawWriter& Big(uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) m_bytes.push_back(uint8_t(value >> shift));
        return *this;
    }
    std::vector<uint8_t> m_bytes;
};

// Reads packet data front to back; past the end every read answers 0 and Ok() turns false.
class RawReader {
  public:
    RawReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit RawReader(const std::vector<uint8_t>& data) : RawReader(data.data(), data.size()) {}

    uint8_t U8() { return uint8_t(Big(1)); }
    uint32_t U32() { return uint32_t(Big(4)); }
    uint64_t U64() { return Big(8); }
    uint64_t Id() { return Big(8); }
    std::string String() {
        const uint32_t length = U32();
        if (!Have(length)) return {};
        std::string text(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return text;
    }
    void Skip(size_t count) {
        if (Have(count)) m_at += count;
    }
    bool Ok() const { return m_ok; }

  private:
    bool Have(size_t count) {
        if (m_ok && m_size - m_at >= count) return true;
        m_ok = false;
        return false;
    }
    uint64_t Big(size_t width) {
        if (!Have(width)) return 0;
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value = (value << 8) | m_data[m_at + i];
        m_at += width;
        return value;
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

struct RawPacket {
    uint32_t id = 0;
    uint8_t flags = 0;
    uint8_t commandSet = 0;  // of a command
    uint8_t command = 0;
    uint16_t errorCode = 0;  // of a reply
    std::vector<uint8_t> data;
};

class RawClient {
  public:
    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Connects to 127.0.0.1:port, exchanges the handshake and checks that every ID is 8 bytes wide.
    bool Connect(uint16_t port);
    // Sends a command and reads until its reply; false on a lost connection or an error reply.
    bool Call(uint8_t commandSet, uint8_t command, const RawWriter& data, RawPacket* reply);
    bool Call(uint8_t commandSet, uint8_t command, const RawWriter& data, std::vector<uint8_t>* reply);
    // The next event packet, read now or kept from an earlier wait for a reply.
    bool NextEvent(RawPacket* event);
    void Close();

    // A command put behind the others not yet written; its ID.
    uint32_t Queue(uint8_t commandSet, uint8_t command, const RawWriter& data);
    // Writes the queued commands in one go.
    bool Flush();
    // The next packet of any kind, waiting for it when none has been received whole.
    bool ReadPacket(RawPacket* packet);
    // Whether a whole packet has been received and not read yet.
    bool HasPacket() const;

  private:
    bool Fill(size_t count);

    zjdwp::platform::SocketHandle m_socket = zjdwp::platform::kInvalidSocket;
    uint32_t m_nextId = 1;
    std::deque<RawPacket> m_events;
    std::vector<uint8_t> m_out;  // queued commands
    std::vector<uint8_t> m_in = std::vector<uint8_t>(64 * 1024);
    size_t m_start = 0;  // unread bytes of m_in are [m_start, m_end)
    size_t m_end = 0;
};

}  // namespace bench
