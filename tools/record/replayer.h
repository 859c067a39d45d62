// Plays the debuggee's side of a recorded session to a host over one connection: answers the handshake,
// then follows the script, and when the host parts from the recording says where, with the recorded and the
// sent packet described as the library's trace describes them, and ends the connection.
#pragma once

#include <chrono>
#include <string>

#include "tools/record/net.h"
#include "tools/record/session_reader.h"

namespace zrecord {

struct ReplayOutcome {
    enum class How { Followed, Parted, NoHandshake, Stopped };
    How how = How::Followed;
    // What a person reads: lines without the program's name, the last without its line end.
    std::string report;
};

// Whether the session can be replayed at all: false with *why for one that holds bytes that made no packet.
bool Replayable(const Session& session, std::string* why);

class Replayer {
  public:
    // `idleLimit`: how long the host may stay silent while the recording waits for it.
    Replayer(const Session& session, std::chrono::milliseconds idleLimit);

    ReplayOutcome Run(const Socket& host, const Waker& stop);

  private:
    const Session& m_session;
    std::chrono::milliseconds m_idleLimit;
};

// One line per record, as a person reads a session: its time, then the packet described, the ID sizes or
// the end.
std::string SessionText(const Session& session);

}  // namespace zrecord
