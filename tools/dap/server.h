// Serves sessions: reads the editor's messages through the framing, hands requests to a session and ends
// the session when the editor disconnects, its input ends or its framing is lost.
#pragma once

#include <iosfwd>

#include "tools/dap/byte_stream.h"

namespace zdap {

// How a session ended.
enum class SessionEnd { Disconnected, InputEnded, FramingLost };

// One session over the stream; a framing that is lost is told to the editor (an output event) and to err.
SessionEnd ServeSession(ByteSource& input, ByteSink& output, std::ostream& err);

}  // namespace zdap
