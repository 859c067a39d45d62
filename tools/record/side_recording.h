// What the relay does with one side's stream as it is taken apart: each packet, and each run of bytes that
// made none, goes into the session; the debuggee's answer to the host's IDSizes command adds the ID sizes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "tools/record/packet_stream.h"
#include "tools/record/session_format.h"
#include "tools/record/session_writer.h"

namespace zrecord {

// Shared by the two sides: the host's IDSizes command, whose reply carries the sizes.
struct SizesWatch {
    std::atomic<int64_t> command{-1};
    std::atomic<bool> recorded{false};
};

class SideRecording : public PacketStream::Sink {
  public:
    SideRecording(Side side, SessionWriter& writer, SizesWatch& sizes)
        : m_side(side), m_writer(writer), m_sizes(sizes) {}

    void Packet(const uint8_t* bytes, size_t count) override;
    void Raw(const uint8_t* bytes, size_t count) override { m_writer.Raw(m_side, bytes, count); }

  private:
    Side m_side;
    SessionWriter& m_writer;
    SizesWatch& m_sizes;
};

}  // namespace zrecord
