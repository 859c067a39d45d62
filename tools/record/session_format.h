// The session file of zjdwp-record: a header, then records in the order things crossed the relay. Every
// number is big-endian. docs/session-format.md describes it for readers of other tools.
//
//   header   8 bytes "ZJDWPSES", 2 bytes the format's version, 8 bytes when the recording began
//            (microseconds since 1970-01-01 UTC)
//   record   1 byte its kind, 8 bytes its time (microseconds since the recording began, never going back),
//            then by kind:
//     'h'    a packet from the host to the debuggee, as it crossed: its 11-byte header, whose length
//            field (at least 11) gives the whole packet's size, then its data
//     'd'    a packet from the debuggee to the host, the same way
//     'i'    the ID sizes the debuggee announced, 5 bytes (field, method, object, reference type, frame,
//            each from 1 to 8), written right after the IDSizes reply that carried them
//     'r'    bytes of one side that made no packet: 1 byte the side ('h' or 'd'), 4 bytes their count,
//            the bytes (a side that is not speaking JDWP, or a packet cut off by the end of its connection)
//     'e'    the end, the last record: 1 byte who ended the session ('h' the host closed its connection,
//            'd' the debuggee did, 's' the recorder was stopped)
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrecord {

constexpr char kMagic[8] = {'Z', 'J', 'D', 'W', 'P', 'S', 'E', 'S'};
constexpr uint16_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 8 + 2 + 8;
constexpr size_t kRecordLead = 1 + 8;  // kind and time
constexpr size_t kPacketHeaderSize = 11;
constexpr uint8_t kReplyFlag = 0x80;

// The record kinds, and the sides as records name them.
enum class Kind : uint8_t {
    HostPacket = 'h',
    DebuggeePacket = 'd',
    IdSizes = 'i',
    Raw = 'r',
    End = 'e',
};

enum class Side : uint8_t { Host = 'h', Debuggee = 'd' };

// Who ended a session.
enum class Ender : uint8_t { Host = 'h', Debuggee = 'd', Stopped = 's' };

// The 14 bytes each side sends first; the debugger speaks first and the debuggee answers the same.
constexpr char kHandshake[] = "JDWP-Handshake";
constexpr size_t kHandshakeSize = sizeof kHandshake - 1;

inline void StoreBig(uint8_t* at, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}
inline uint64_t LoadBig(const uint8_t* at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | at[i];
    return value;
}

}  // namespace zrecord
