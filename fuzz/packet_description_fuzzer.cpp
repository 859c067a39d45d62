// The trace's description of packets, fed one connection's packets of arbitrary bytes both ways: every
// packet is described without reading past it, replies by the commands they answer, bodies by their
// layouts or in hexadecimal.
//
// Input: five bytes, the ID widths (field, method, object, reference type, frame) given to the describer,
// or none given when any is outside 1 to 8 (they are then learned from an IDSizes reply, as on a
// connection); then packets, each a byte whose low bit is its direction (1 from the debuggee), two bytes its
// whole length N (big-endian), and N bytes: the packet as it crossed, its length field set to N.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/packet_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    zjdwp::PacketDescriber describer;
    const int32_t sizes[5] = {data[0], data[1], data[2], data[3], data[4]};
    const bool given = describer.SetIdSizes(sizes);
    size_t at = 5;
    std::vector<uint8_t> packet;
    std::string line;
    while (size - at >= 3) {
        const auto direction =
            data[at] & 1 ? zjdwp::PacketDirection::FromDebuggee : zjdwp::PacketDirection::ToDebuggee;
        size_t length = static_cast<size_t>(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        if (length > size - at) length = size - at;
        packet.assign(data + at, data + at + length);
        at += length;
        if (length >= 4) {
            for (int i = 0; i < 4; ++i) packet[i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
        }
        line.clear();
        const bool described = describer.Describe(direction, packet.data(), packet.size(), &line);
        // Only what is not one whole packet goes undescribed; what is described says which way it went.
        if (described != (length >= 11)) std::abort();
        if (described &&
            line.compare(0, 3, direction == zjdwp::PacketDirection::ToDebuggee ? "-> " : "<- ") != 0)
            std::abort();
        if (given && !describer.IdSizesKnown()) std::abort();
    }
    return 0;
}
