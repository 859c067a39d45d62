// The operating system's part of the session tools: TCP connections to hosts and debuggees, waits that
// Ctrl-C ends, and a wake-up that one thread sets for another. Declared once; net_posix.cpp defines it.
#pragma once

#include <zjdwp/host/endpoint.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zrecord {

// A socket, closed with its owner.
class Socket {
  public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept : m_fd(other.Release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    int Release();

    // Writes every byte; false once the peer is gone or the socket was shut down.
    bool SendAll(const uint8_t* bytes, size_t count) const;
    // One read: the count, 0 at the end of the stream, -1 on an error.
    long Receive(uint8_t* into, size_t capacity) const;
    // Ends the writing half (the peer reads the end of the stream), or both halves: a thread blocked
    // reading it returns.
    void ShutdownWrite() const;
    void Shutdown() const;

  private:
    int m_fd = -1;
};

// Set from any thread, or from the handler of Ctrl-C; a wait that watches it ends.
class Waker {
  public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    void Set() const;
    int Fd() const { return m_read; }

  private:
    int m_read = -1;
    int m_write = -1;
};

// Makes Ctrl-C (SIGINT) and SIGTERM set the process's interrupt waker instead of ending the process, and
// writes to a closed connection fail instead of ending it.
void RouteSignals();
const Waker& Interrupt();
bool Interrupted();

enum class Ready { Readable, Woken, TimedOut };
// Waits until the socket has bytes (or its end, or an error), a waker is set, or the limit passes
// (negative: no limit).
Ready WaitReadable(int fd, const std::vector<const Waker*>& wakers, std::chrono::milliseconds limit);

// Whether the endpoint's address is numeric, as every address here must be (an empty one is 127.0.0.1).
bool IsNumeric(const zjdwp::host::Endpoint& endpoint);

// Listens on the endpoint (an empty address is 127.0.0.1); *bound says where, the port the system chose
// among it. An invalid socket with *why when it cannot.
Socket Listen(const zjdwp::host::Endpoint& endpoint, zjdwp::host::Endpoint* bound, std::string* why);
// Waits for a connection (Ctrl-C ends the wait, and so does `stop` when given); invalid when none came.
Socket Accept(const Socket& listener, const Waker* stop = nullptr);
// Connects, trying a refused connection again until the limit has passed; invalid with *why otherwise.
Socket Connect(const zjdwp::host::Endpoint& endpoint, std::chrono::milliseconds limit, std::string* why);

}  // namespace zrecord
