// TCP sockets: the only code that knows the operating system's socket calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zjdwp::platform {

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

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
bool Bind(SocketHandle socket, const SocketAddress& address);
bool Listen(SocketHandle socket, int backlog);
// Blocks until a peer connects; kInvalidSocket on failure.
SocketHandle Accept(SocketHandle listener);
// Connects to a resolved address, as long as the system tries.
bool Connect(SocketHandle socket, const SocketAddress& address);
// Connects, giving up once the limit has passed.
bool ConnectWithin(SocketHandle socket, const SocketAddress& address, std::chrono::milliseconds limit);
// Waits until the socket has bytes to read or the peer closed it: 1 then, 0 when the limit passed first, -1
// on a socket error.
int WaitReadable(SocketHandle socket, std::chrono::milliseconds limit);

// Writes every byte, however the system splits it; false on a socket error.
bool SendAll(SocketHandle socket, const void* bytes, size_t count);
// One receive of at most `capacity` bytes: the count read, 0 when the peer closed, -1 on a socket error.
long Receive(SocketHandle socket, void* buffer, size_t capacity);

// Ends both directions so that a thread blocked in Receive or Accept on the socket returns at once;
// the handle stays allocated until Close.
void Shutdown(SocketHandle socket);
void Close(SocketHandle socket);

// Numeric host text and port of the address a socket is bound to.
bool BoundName(SocketHandle socket, std::string* host, uint16_t* port);

// Disables Nagle's algorithm so that small packets leave at once.
void SetNoDelay(SocketHandle socket);

}  // namespace zjdwp::platform
