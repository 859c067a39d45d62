// The system's own socket calls that the portable sockets of socket.cpp are built on, one implementation per
// system (platform/posix, platform/windows). Every socket made here is non-blocking.
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstddef>

#include "platform/socket.h"

namespace zjdwp::platform::native {

#if defined(_WIN32)
using Socket = SOCKET;
#else
using Socket = int;
#endif
static_assert(sizeof(Socket) == sizeof(NativeSocket), "the interface's socket handle is the system's");
constexpr Socket kNoSocket = static_cast<Socket>(kNoNativeSocket);

bool StartLibrary();
void StopLibrary();
// Starts the library once for the whole process, the first time a socket is asked for.
bool EnsureLibrary();

// How the last failed call on this thread ended.
enum class Failure {
    Retry,       // interrupted, or a connection that went away before it was accepted: call again
    WouldBlock,  // not ready: wait, then call again
    Fatal,
};
Failure LastFailure();

Socket OpenStream(int family);
// Exclusive use of the address, and IPv6 only for an IPv6 socket; then binds.
bool BindExclusive(Socket socket, const sockaddr* address, socklen_t length);
Socket AcceptOne(Socket listener);
// Starts a connect: true when connected at once; otherwise LastFailure says whether to wait for it.
bool StartConnect(Socket socket, const sockaddr* address, socklen_t length);
// The outcome of a connect that was waited for: true when connected.
bool ConnectSucceeded(Socket socket);
long SendSome(Socket socket, const void* bytes, size_t count);
long ReceiveSome(Socket socket, void* buffer, size_t capacity);
void ShutdownBoth(Socket socket);
void Close(Socket socket);
void SetNoDelay(Socket socket);

// A wake-up: once set it stays set, and every wait below that watches it returns.
Socket OpenWake();
void SetWake(Socket wake);
void CloseWake(Socket wake);

enum class Direction { Read, Write };
enum class Readiness { Ready, TimedOut, Failed };
// Waits until the socket is ready in that direction (or has failed) or the wake-up is set, at most `limit`
// milliseconds (below 0: no limit); Failed when the wait itself fails.
Readiness WaitReady(Socket socket, Direction direction, Socket wake, int limit);

// A watch that tells each arrival of bytes on a socket once (an edge), however long the bytes then stay
// unread, and the wake-up for as long as it is set. kNoSocket where the system cannot tell arrivals: the
// caller then waits for readiness.
Socket OpenArrivalWatch(Socket socket, Socket wake);
// Waits until bytes arrived since the last wait, the peer closed, or the wake-up is set, at most `limit`
// milliseconds (below 0: no limit).
Readiness WaitArrival(Socket watch, int limit);
void CloseArrivalWatch(Socket watch);

}  // namespace zjdwp::platform::native
