// Standard input and output, or a TCP connection, as the adapter's byte stream. Declared once; each system
// defines them in its own folder (posix/, windows/), keeping its handles in a struct of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/dap/byte_stream.h"

namespace zdap {

class SystemStream : public ByteSource, public ByteSink {
  public:
    struct Handles;
    // The process's standard input and output, their bytes passed as they are (never a line end changed).
    static std::unique_ptr<SystemStream> Stdio();
    explicit SystemStream(std::unique_ptr<Handles> handles);
    // A connection is closed with the stream; standard input and output are not.
    ~SystemStream() override;
    SystemStream(const SystemStream&) = delete;
    SystemStream& operator=(const SystemStream&) = delete;

    long Read(char* buffer, size_t size) override;
    bool Write(const char* bytes, size_t size) override;

  private:
    std::unique_ptr<Handles> m_handles;
};

// Listens on a numeric loopback or other address for editors that connect (--port).
class TcpListener {
  public:
    struct Handles;
    // Null, with the reason, when the address cannot be bound.
    static std::unique_ptr<TcpListener> Listen(const std::string& address, uint16_t port, std::string* error);
    explicit TcpListener(std::unique_ptr<Handles> handles);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    uint16_t Port() const;
    // The next connection's stream; null when accepting failed.
    std::unique_ptr<SystemStream> Accept();

  private:
    std::unique_ptr<Handles> m_handles;
};

}  // namespace zdap
