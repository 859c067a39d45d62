// Standard input and output, or a TCP connection, as the adapter's byte stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/dap/byte_stream.h"

namespace zdap {

class FdStream : public ByteSource, public ByteSink {
  public:
    // A socket is closed with the stream; standard input and output are not.
    FdStream(int input, int output, bool isSocket);
    ~FdStream() override;
    FdStream(const FdStream&) = delete;
    FdStream& operator=(const FdStream&) = delete;

    long Read(char* buffer, size_t size) override;
    bool Write(const char* bytes, size_t size) override;

  private:
    int m_input;
    int m_output;
    bool m_isSocket;
};

// Listens on a numeric loopback or other address for editors that connect (--port).
class TcpListener {
  public:
    // Null, with the reason, when the address cannot be bound.
    static std::unique_ptr<TcpListener> Listen(const std::string& address, uint16_t port, std::string* error);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    uint16_t Port() const { return m_port; }
    // The next connection's stream; null when accepting failed.
    std::unique_ptr<FdStream> Accept();

  private:
    TcpListener(int socket, uint16_t port) : m_socket(socket), m_port(port) {}

    int m_socket;
    uint16_t m_port;
};

}  // namespace zdap
