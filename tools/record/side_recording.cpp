#include "tools/record/side_recording.h"

namespace zrecord {

namespace {
constexpr uint8_t kVirtualMachineSet = 1;
constexpr uint8_t kIdSizesCommand = 7;
}  // namespace

void SideRecording::Packet(const uint8_t* bytes, size_t count) {
    m_writer.Packet(m_side, bytes, count);
    const bool reply = (bytes[8] & kReplyFlag) != 0;
    const auto id = static_cast<int64_t>(LoadBig(bytes + 4, 4));
    if (m_side == Side::Host) {
        if (!reply && bytes[9] == kVirtualMachineSet && bytes[10] == kIdSizesCommand)
            m_sizes.command.store(id);
        return;
    }
    // A reply of NONE to that command, with its five sizes.
    if (!reply || id != m_sizes.command.load() || bytes[9] != 0 || bytes[10] != 0 ||
        count < kPacketHeaderSize + 20 || m_sizes.recorded.exchange(true))
        return;
    uint8_t sizes[5];
    for (size_t i = 0; i < 5; ++i) {
        const uint64_t size = LoadBig(bytes + kPacketHeaderSize + 4 * i, 4);
        // Widths no reader could use are not kept: the session is then read without them.
        if (size < 1 || size > 8) return;
        sizes[i] = static_cast<uint8_t>(size);
    }
    m_writer.IdSizes(sizes);
}

}  // namespace zrecord
