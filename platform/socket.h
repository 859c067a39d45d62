// TCP sockets: the only code that knows the operating system's socket calls.
//
// Every socket carries a wake-up. Shutdown sets it, and from then on every call on the socket, in any thread,
// returns at once, a call already blocked included: the sockets never block in the system, they wait for
// "ready or woken". A thread blocked in a receive or an accept is therefore ended the same way on every
// system, whether or not the system's own shutdown would wake it. The handle is released only by Close, which
// the owner calls once no other thread can be inside a call on the socket, so no thread ever meets a handle
// the system has reused for another socket.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zjdwp::platform {

struct SocketObject;  // the system's handle and its wake-up
using SocketHandle = SocketObject*;
constexpr SocketHandle kInvalidSocket = nullptr;

// The system's own handle, as the interface shows it (JSocketHandle): a SOCKET on Windows, a file descriptor
// elsewhere; kNoNativeSocket for none.
#if defined(_WIN32)
using NativeSocket = uintptr_t;
#else
using NativeSocket = int;
#endif
constexpr NativeSocket kNoNativeSocket = static_cast<NativeSocket>(-1);
NativeSocket NativeOf(SocketHandle socket);

// Starts the system's socket library for the caller and checks that it offers what the library needs
// (Windows Sockets 2.2 exactly); false when it cannot. Each success is matched by one StopSocketLibrary.
// Elsewhere there is nothing to start. The other calls here start it by themselves when needed.
bool StartSocketLibrary();
void StopSocketLibrary();

// A resolved socket address, kept as opaque bytes so that no OS type leaks out of the platform layer.
struct SocketAddress {
    int family = 0;
    unsigned length = 0;
    alignas(8) unsigned char storage[128] = {};
};

// Resolves a numeric IPv4 or IPv6 address and a port (host names are refused); takes the first result.
bool ResolveNumeric(const std::string& host, uint16_t port, SocketAddress* out);

// Port of a resolved address, in host order.
uint16_t PortOf(const SocketAddress& address);

SocketHandle OpenStreamSocket(int family);
// Binds for exclusive use of the address: no other socket can take it over while this one holds it.
bool Bind(SocketHandle socket, const SocketAddress& address);
bool Listen(SocketHandle socket, int backlog);
// Waits until a peer connects; kInvalidSocket on failure or once the listener is shut down.
SocketHandle Accept(SocketHandle listener);
// Connects to a resolved address, as long as the system tries; false when refused, failed or shut down
// meanwhile.
bool Connect(SocketHandle socket, const SocketAddress& address);
// Connects, giving up once the limit has passed.
bool ConnectWithin(SocketHandle socket, const SocketAddress& address, std::chrono::milliseconds limit);
// Waits until the socket has bytes to read, the peer closed it or it was shut down: 1 then, 0 when the limit
// passed first, -1 on a socket error.
int WaitReadable(SocketHandle socket, std::chrono::milliseconds limit);

// Waits for bytes to arrive on one socket. Where the system tells each arrival once, a wait returns once for
// each arrival however long its bytes stay unread, so that a thread can watch for bytes that another thread
// reads; elsewhere it returns for as long as bytes wait to be read, as WaitReadable does. Either way it
// returns at once when the socket is shut down or the peer closed it.
class ArrivalWatch {
  public:
    explicit ArrivalWatch(SocketHandle socket);
    ~ArrivalWatch();
    ArrivalWatch(const ArrivalWatch&) = delete;
    ArrivalWatch& operator=(const ArrivalWatch&) = delete;

    // Whether each arrival is told once.
    bool OncePerArrival() const { return m_watch != kNoNativeSocket; }
    // 1 on an arrival (or readiness, see above), the peer closing or a shut-down socket; 0 when the limit
    // passed first; -1 on an error.
    int Wait(std::chrono::milliseconds limit);

  private:
    SocketHandle m_socket;
    NativeSocket m_watch;
};

// Writes every byte, however the system splits it; false on a socket error or once shut down.
bool SendAll(SocketHandle socket, const void* bytes, size_t count);
// One receive of at most `capacity` bytes: the count read, 0 when the peer closed or the socket was shut
// down, -1 on a socket error.
long Receive(SocketHandle socket, void* buffer, size_t capacity);
// The same without waiting: kNothingYet when no byte is there to read now.
constexpr long kNothingYet = -2;
long ReceiveNow(SocketHandle socket, void* buffer, size_t capacity);

// Sets the socket's wake-up, so that every call on it returns at once, now and later, in every thread, and
// ends both directions so that the peer sees the connection close. The handle stays allocated until Close.
void Shutdown(SocketHandle socket);
// Releases the handle and the wake-up; nothing may use the socket afterwards.
void Close(SocketHandle socket);

// Numeric host text and port of the address a socket is bound to.
bool BoundName(SocketHandle socket, std::string* host, uint16_t* port);

// Disables Nagle's algorithm so that small packets leave at once.
void SetNoDelay(SocketHandle socket);

}  // namespace zjdwp::platform
