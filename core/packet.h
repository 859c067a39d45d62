// One JDWP packet in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/pooled_allocator.h"

namespace zjdwp {

// Header of every packet: length, id, flags, then command set and command (commands) or an error code
// (replies).
constexpr int32_t kHeaderSize = 11;
constexpr uint8_t kReplyFlag = 0x80;

// A packet's data bytes; a large body lives in a block kept for the next one. resize(n) leaves the bytes
// it adds unset (the reads and writes that follow fill them); resize(n, 0) zeroes them.
using PacketBytes = std::vector<uint8_t, PooledAllocator<uint8_t>>;

}  // namespace zjdwp

struct JDWPMessage {
    JDWPMessage() = default;
    // A command packet with room for `initialCapacity` data bytes.
    JDWPMessage(int32_t id, uint8_t commandSet, uint8_t command, size_t initialCapacity = 0);

    // Only JDWP's reply bit makes a reply; a packet with other flags is a command.
    bool IsReply() const { return (flags & zjdwp::kReplyFlag) != 0; }
    // The one command a debuggee sends: Event.Composite.
    bool IsEventSet() const;
    int32_t DataSize() const { return length - zjdwp::kHeaderSize; }

    // Header in wire order: length and id big-endian, flags, command set and command (or the error code).
    void WriteHeader(uint8_t out[zjdwp::kHeaderSize]) const;
    // Takes the header apart. False for a length below the header's own 11 bytes: the stream is broken. The
    // data is left empty; it grows as its bytes arrive.
    bool ReadHeader(const uint8_t in[zjdwp::kHeaderSize]);

    int32_t length = zjdwp::kHeaderSize;  // whole packet, header included
    int32_t id = 0;
    uint8_t flags = 0;
    uint8_t commandSet = 0;
    uint8_t command = 0;
    int16_t errorCode = 0;
    zjdwp::PacketBytes data;  // holds length - 11 bytes once the packet is complete
    // Made by the library itself (the disconnect event, internal markers), not received.
    bool local = false;
};
