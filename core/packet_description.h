// One line of text per packet, as a person reads a connection: direction, kind, id, command by name, error by
// name, length and the body decoded where its layout is known (core/packet_layouts.h), else in hexadecimal.
// The trace writes these lines, and the interface hands them to the tools (JPacketDescriber).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/id_sizes.h"
#include "core/packet.h"

namespace zjdwp {

enum class PacketDirection : uint8_t { ToDebuggee = 0, FromDebuggee = 1 };

// Follows one connection: a reply is described by the command it answers, so the describer keeps the
// commands it saw until their replies come, and it learns the ID widths from the IDSizes reply when nobody
// gave them before. Not thread-safe: one connection's packets are described one at a time.
class PacketDescriber {
  public:
    PacketDescriber() = default;
    PacketDescriber(const PacketDescriber&) = delete;
    PacketDescriber& operator=(const PacketDescriber&) = delete;

    // The widths of field, method, object, reference type and frame IDs; false (nothing changed) unless every
    // one is from 1 to 8.
    bool SetIdSizes(const int32_t sizes[5]);
    bool IdSizesKnown() const { return m_sizes.known.load(std::memory_order_relaxed); }

    // Appends the packet's line, without a line end: "-> command id=5 VirtualMachine.IDSizes (1.7)
    // length=11".
    void Describe(PacketDirection direction, const JDWPMessage& packet, std::string* out);
    // The same for a whole packet in its wire form; false (nothing appended) for bytes that are not one
    // packet: fewer than 11, or a length field that does not match.
    bool Describe(PacketDirection direction, const uint8_t* bytes, size_t count, std::string* out);

  private:
    // Commands not answered yet, by the side that sent them: command set and command by packet id.
    static constexpr size_t kMostAsked = 1 << 16;
    std::unordered_map<int32_t, uint16_t> m_asked[2];
    IdSizes m_sizes;
};

}  // namespace zjdwp
