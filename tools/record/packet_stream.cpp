/*
 * Cuts a byte stream that arrives in arbitrary chunks into a handshake, whole packets and raw
 * bytes, and hands each to the caller's sink. Feed first takes what is left of the handshake, then
 * completes a packet held over from earlier chunks, then passes whole packets straight from the
 * chunk without copying. Once the form is broken, later bytes go out raw. Finish belongs after the
 * last Feed.
 */
#include "tools/record/packet_stream.h"

#include <algorithm>
#include <cstring>

#include "tools/record/session_format.h"

namespace zrecord {

namespace {
size_t LengthAt(const uint8_t* bytes) {
    return static_cast<size_t>(LoadBig(bytes, 4));
}
}  // namespace

void PacketStream::Break(const uint8_t* bytes, size_t count, Sink& sink) {
    m_broken = true;
    // The held-over bytes came first, so they go out first and the stream keeps its order.
    if (!m_pending.empty()) sink.Raw(m_pending.data(), m_pending.size());
    m_pending.clear();
    if (count) sink.Raw(bytes, count);
}

size_t PacketStream::FeedHandshake(const uint8_t* bytes, size_t count, Sink& sink) {
    const size_t done = kHandshakeLength - m_handshakeLeft;
    const size_t taken = std::min(count, m_handshakeLeft);
    // Compares only the bytes at hand: after 5 good bytes, 3 new ones are held against positions 5
    // to 7.
    if (std::memcmp(bytes, kHandshake + done, taken) != 0) {
        // What came of the handshake so far was right; it goes out raw with the rest.
        m_pending.assign(reinterpret_cast<const uint8_t*>(kHandshake),
                         reinterpret_cast<const uint8_t*>(kHandshake) + done);
        Break(bytes, count, sink);
        return count;
    }
    m_handshakeLeft -= taken;
    if (m_handshakeLeft == 0) sink.Handshake();
    return taken;
}

void PacketStream::Feed(const uint8_t* bytes, size_t count, Sink& sink) {
    if (m_broken) {
        if (count) sink.Raw(bytes, count);
        return;
    }
    size_t at = 0;
    if (m_handshakeLeft > 0) {
        at = FeedHandshake(bytes, count, sink);
        if (m_broken) return;
    }
    // A packet begun before: first its header, then the rest of it.
    while (!m_pending.empty() && at < count) {
        // The length counts the header. With 4 bytes held of a 20-byte packet, 7 complete the
        // header, then 9 the packet.
        const size_t want = m_pending.size() < kHeader ? kHeader : LengthAt(m_pending.data());
        const size_t taken = std::min(want - m_pending.size(), count - at);
        m_pending.insert(m_pending.end(), bytes + at, bytes + at + taken);
        at += taken;
        if (m_pending.size() < want) return;  // the chunk is used up
        if (want == kHeader) {
            const size_t length = LengthAt(m_pending.data());
            if (length < kHeader) return Break(bytes + at, count - at, sink);
            if (length > kHeader) continue;  // the header is in; now the data
        }
        sink.Packet(m_pending.data(), m_pending.size());
        m_pending.clear();
    }
    // Whole packets straight from the chunk; a tail begun goes to m_pending.
    while (at < count) {
        const size_t left = count - at;
        if (left >= 4) {
            const size_t length = LengthAt(bytes + at);
            // Also keeps the loop moving: a length of 0 would never advance it.
            if (length < kHeader) return Break(bytes + at, left, sink);
            if (left >= length) {
                sink.Packet(bytes + at, length);
                at += length;
                continue;
            }
        }
        m_pending.assign(bytes + at, bytes + count);
        return;
    }
}

void PacketStream::Finish(Sink& sink) {
    if (m_broken) return;
    if (m_handshakeLeft > 0 && m_handshakeLeft < kHandshakeLength) {
        const size_t done = kHandshakeLength - m_handshakeLeft;
        // The handshake bytes were not stored, but they matched, so the constant stands in for
        // them.
        sink.Raw(reinterpret_cast<const uint8_t*>(kHandshake), done);
    }
    if (!m_pending.empty()) sink.Raw(m_pending.data(), m_pending.size());
    m_pending.clear();
}

}  // namespace zrecord
