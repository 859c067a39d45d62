// The base protocol's framing of outgoing messages: each body goes out whole behind its Content-Length
// header, never interleaved with another, from any thread.
#pragma once

#include <mutex>
#include <string>

#include "tools/dap/byte_stream.h"

namespace zdap {

class MessageWriter {
  public:
    explicit MessageWriter(ByteSink& sink) : m_sink(sink) {}

    // False once the output is gone; later writes then fail at once.
    bool Write(const std::string& body);

  private:
    ByteSink& m_sink;
    std::mutex m_mutex;
    bool m_gone = false;
};

}  // namespace zdap
