// The recorder's relay: passes every byte between a host and a debuggee unchanged, in both directions, and
// records each packet as it passes, before passing it on, so that a reply never stands in the session
// before the command it answers. One thread per direction.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "tools/record/net.h"
#include "tools/record/session_format.h"
#include "tools/record/session_writer.h"
#include "tools/record/side_recording.h"

namespace zrecord {

class Relay {
  public:
    Relay(Socket host, Socket debuggee, SessionWriter& writer);

    // Begins the session file, relays until a side ends its connection (or `stop` is set), then waits at
    // most `linger` for the other side to end too, so that what it still sends is recorded; writes the end
    // record and says who ended.
    Ender Run(const Waker& stop, std::chrono::milliseconds linger = std::chrono::milliseconds(2000));

  private:
    // One direction: reads `from`, records, writes `to`. Sets `done` when `from` ended or `to` failed.
    void Pass(Side from, const Socket& in, const Socket& out, const Waker& done);

    Socket m_host;
    Socket m_debuggee;
    SessionWriter& m_writer;
    SizesWatch m_sizes;
    std::atomic<int> m_firstEnded{0};  // the side whose stream ended first, as its Side byte
};

}  // namespace zrecord
