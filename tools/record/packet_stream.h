// Takes one side's byte stream apart as it comes, however it is cut: first the 14-byte handshake, then
// packets by their length fields. A side that breaks the form (another handshake, a length below 11) speaks
// no JDWP from there on, and the rest of its bytes are handed on as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zrecord {

class PacketStream {
  public:
    class Sink {
      public:
        virtual ~Sink() = default;
        virtual void Handshake() {}
        // A whole packet, header included; the bytes last only for the call.
        virtual void Packet(const uint8_t* bytes, size_t count) = 0;
        virtual void Raw(const uint8_t* bytes, size_t count) = 0;
    };

    explicit PacketStream(bool handshakeFirst = true)
        : m_handshakeLeft(handshakeFirst ? kHandshakeLength : 0) {}

    void Feed(const uint8_t* bytes, size_t count, Sink& sink);
    // At the end of the stream: what was begun and not finished (a packet, a handshake) as raw bytes.
    void Finish(Sink& sink);

    bool Broken() const { return m_broken; }
    bool Handshaken() const { return m_handshakeLeft == 0 && !m_broken; }

  private:
    static constexpr size_t kHandshakeLength = 14;
    static constexpr size_t kHeader = 11;

    // Takes bytes of the handshake: how many; the side is broken when they are not the handshake's.
    size_t FeedHandshake(const uint8_t* bytes, size_t count, Sink& sink);
    void Break(const uint8_t* bytes, size_t count, Sink& sink);

    size_t m_handshakeLeft;
    bool m_broken = false;
    std::vector<uint8_t> m_pending;  // a packet begun in an earlier chunk
};

}  // namespace zrecord
