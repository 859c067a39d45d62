// The base protocol's framing of incoming messages: header lines ("Content-Length: N"), an empty line, then
// N bytes of JSON. It knows nothing of what the bodies say.
#pragma once

#include <cstddef>
#include <string>

#include "tools/dap/byte_stream.h"

namespace zdap {

class MessageReader {
  public:
    // The most bytes of a message's header lines; no editor sends more than a few dozen.
    static constexpr size_t kMaxHeaderBytes = 8 * 1024;
    // The largest body taken by default; a request with thousands of breakpoints is still far below it.
    static constexpr size_t kDefaultMaxBody = 16 * 1024 * 1024;

    enum class Status {
        Message,  // body holds the next message
        End,      // the input ended between two messages
        Broken,   // the framing is lost (problem says why): no later byte can be trusted to start a message
    };
    struct Result {
        Status status = Status::End;
        std::string body;
        std::string problem;
    };

    explicit MessageReader(ByteSource& source, size_t maxBody = kDefaultMaxBody);

    // Blocks until a whole message, the end of the input or a broken frame. Memory for a body grows with the
    // bytes that arrive, never with what its header announces.
    Result Next();

  private:
    // Reads more input into m_buffer; false at the end of the input or on failure.
    bool Fill();
    Result Broken(std::string problem);
    // The header block up to its empty line, or Broken.
    bool ReadHeader(std::string* header, Result* failure);
    bool ParseHeader(const std::string& header, size_t* length, Result* failure);

    ByteSource& m_source;
    size_t m_maxBody;
    std::string m_buffer;  // bytes read but not yet taken
    bool m_broken = false;
    bool m_failed = false;  // the source failed (rather than ended)
};

}  // namespace zdap
