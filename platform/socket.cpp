/*
 * Runs TCP calls on non-blocking system sockets so that one thread can end a call another is
 * blocked in. A SocketObject joins the system's handle to a wake-up and a shut flag. The accept,
 * send and receive loops check the flag, try the call, and if it would block wait for the socket
 * or its wake-up before going round again. Shutdown sets the flag and then the wake-up, and
 * neither is undone here, so later calls end at once too. Close frees the object and must come
 * last, when no thread uses the handle any more.
 */
#include "platform/socket.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/native_socket.h"

namespace zjdwp::platform {

struct SocketObject {
    SocketObject(native::Socket s, native::Socket w) : socket(s), wake(w) {}

    const native::Socket socket;
    const native::Socket wake;
    // Goes from false to true once, in Shutdown, and never back; a woken thread reads it to tell a
    // shutdown from a ready socket.
    std::atomic<bool> shut{false};
};

// AddressOf casts these bytes to a sockaddr and ResolveNumeric copies one into them, so every
// address family must fit.
static_assert(sizeof(SocketAddress::storage) >= sizeof(sockaddr_storage), "address storage too small");

namespace {

// Gives the system's socket a wake-up; null (the socket closed) when either cannot be had.
SocketHandle Wrap(native::Socket socket) {
    if (socket == native::kNoSocket) return kInvalidSocket;
    const native::Socket wake = native::OpenWake();
    // The non-throwing new turns lack of memory into null, so the cleanup below still runs and
    // neither handle leaks.
    SocketHandle made = wake == native::kNoSocket ? nullptr : new (std::nothrow) SocketObject(socket, wake);
    if (!made) {
        if (wake != native::kNoSocket) native::CloseWake(wake);
        native::Close(socket);
    }
    return made;
}

bool IsShut(SocketHandle socket) {
    return socket->shut.load(std::memory_order_acquire);
}

// After a failed call: true to call again (at once, or once the socket is ready or shut down), false to give
// up.
bool Again(SocketHandle socket, native::Direction direction) {
    // Must directly follow the failed call: on POSIX the reason is read from errno, which another
    // call could overwrite.
    switch (native::LastFailure()) {
        case native::Failure::Retry:
            return true;
        case native::Failure::WouldBlock:
            // No limit is needed, since Shutdown sets the wake-up and ends the wait. True may
            // therefore mean woken rather than ready, and the callers' loops check the shut flag
            // before they try again.
            return native::WaitReady(socket->socket, direction, socket->wake, -1) !=
                   native::Readiness::Failed;
        case native::Failure::Fatal:
            break;
    }
    return false;
}

// What a receive answers when the system's call failed: a shutdown that came meanwhile, from another thread,
// is the cause (Windows fails a receive on a socket shut down for receiving, where Linux answers 0), and it
// ends the receive as a shutdown before the call would have.
long FailedReceive(SocketHandle socket) {
    return IsShut(socket) ? 0 : -1;
}

const sockaddr* AddressOf(const SocketAddress& address) {
    return reinterpret_cast<const sockaddr*>(address.storage);
}

// Milliseconds for a wait of the system: the limit, within what an int holds; below 0 for none.
int WaitLimit(std::chrono::milliseconds limit) {
    // Has the type of limit.count() because std::min needs both alike. A limit of 3,000,000,000
    // ms, too big for an int, becomes 1,073,741,824 ms, about 12 days.
    constexpr std::chrono::milliseconds::rep kMost = 1 << 30;
    return static_cast<int>(std::min(limit.count(), kMost));
}

bool ConnectWaiting(SocketHandle socket, const SocketAddress& address, int limit) {
    if (IsShut(socket)) return false;
    if (native::StartConnect(socket->socket, AddressOf(address), static_cast<socklen_t>(address.length)))
        return true;
    // An interrupted connect goes on by itself as one that would block does: wait for either's outcome.
    if (native::LastFailure() == native::Failure::Fatal) return false;
    // A set wake-up also counts as ready, so the flag is checked after the wait; without that, a
    // shutdown could pass for a finished connect.
    if (native::WaitReady(socket->socket, native::Direction::Write, socket->wake, limit) !=
            native::Readiness::Ready ||
        IsShut(socket))
        return false;
    // Ready to write only means that the attempt is over; the socket's pending error tells whether
    // it worked.
    return native::ConnectSucceeded(socket->socket);
}

}  // namespace

NativeSocket NativeOf(SocketHandle socket) {
    return socket ? static_cast<NativeSocket>(socket->socket) : kNoNativeSocket;
}

bool StartSocketLibrary() {
    return native::StartLibrary();
}

void StopSocketLibrary() {
    native::StopLibrary();
}

bool ResolveNumeric(const std::string& host, uint16_t port, SocketAddress* out) {
    if (!native::EnsureLibrary()) return false;
    addrinfo hints{};
    // Both flags keep getaddrinfo from looking up names, so the call does not wait on a name
    // server.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &results) != 0 || results == nullptr) return false;
    // *out is written only when the address fits, so a failed call leaves it as it was; the list
    // is freed either way.
    bool ok = results->ai_addrlen <= sizeof(out->storage);
    if (ok) {
        out->family = results->ai_family;
        out->length = static_cast<unsigned>(results->ai_addrlen);
        std::memcpy(out->storage, results->ai_addr, results->ai_addrlen);
    }
    freeaddrinfo(results);
    return ok;
}

uint16_t PortOf(const SocketAddress& address) {
    if (address.family == AF_INET) {
        // Copied out rather than cast, which avoids reading the byte array through another type.
        // Port 8000 is stored as the bytes 1F 40, and ntohs gives 8000 on any machine.
        sockaddr_in in{};
        std::memcpy(&in, address.storage, sizeof in);
        return ntohs(in.sin_port);
    }
    if (address.family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address.storage, sizeof in6);
        return ntohs(in6.sin6_port);
    }
    return 0;
}

SocketHandle OpenStreamSocket(int family) {
    if (!native::EnsureLibrary()) return kInvalidSocket;
    return Wrap(native::OpenStream(family));
}

bool Bind(SocketHandle socket, const SocketAddress& address) {
    return native::BindExclusive(socket->socket, AddressOf(address), static_cast<socklen_t>(address.length));
}

bool Listen(SocketHandle socket, int backlog) {
    return ::listen(socket->socket, backlog) == 0;
}

SocketHandle Accept(SocketHandle listener) {
    while (!IsShut(listener)) {
        const native::Socket accepted = native::AcceptOne(listener->socket);
        // Wrap takes over the accepted handle and closes it if no wake-up can be had; the caller
        // then gets kInvalidSocket.
        if (accepted != native::kNoSocket) return Wrap(accepted);
        if (!Again(listener, native::Direction::Read)) break;
    }
    return kInvalidSocket;
}

bool Connect(SocketHandle socket, const SocketAddress& address) {
    return ConnectWaiting(socket, address, -1);
}

bool ConnectWithin(SocketHandle socket, const SocketAddress& address, std::chrono::milliseconds limit) {
    // A negative limit is raised to 0 first, because the system wait takes a value below 0 as no
    // limit: -5 ms checks once instead of waiting for good.
    return ConnectWaiting(socket, address, WaitLimit(std::max(limit, std::chrono::milliseconds(0))));
}

namespace {

// 1, 0 or -1 for a wait's outcome, as the waits here answer it.
int Outcome(native::Readiness readiness) {
    switch (readiness) {
        case native::Readiness::Ready:
            return 1;
        case native::Readiness::Nudged:
            return 2;
        case native::Readiness::TimedOut:
            return 0;
        case native::Readiness::Failed:
            break;
    }
    return -1;
}

}  // namespace

int WaitReadable(SocketHandle socket, std::chrono::milliseconds limit) {
    if (IsShut(socket)) return 1;  // a receive answers at once
    return Outcome(native::WaitReady(socket->socket, native::Direction::Read, socket->wake,
                                     WaitLimit(std::max(limit, std::chrono::milliseconds(0)))));
}

// Owns a wake-up tied to no socket. Set, Clear and the destructor check Valid first, so they do
// nothing when none could be opened.
SocketNudge::SocketNudge()
    : m_wake(native::EnsureLibrary() ? static_cast<NativeSocket>(native::OpenWake()) : kNoNativeSocket) {}

SocketNudge::~SocketNudge() {
    if (Valid()) native::CloseWake(static_cast<native::Socket>(m_wake));
}

void SocketNudge::Set() {
    if (Valid()) native::SetWake(static_cast<native::Socket>(m_wake));
}

void SocketNudge::Clear() {
    if (Valid()) native::ClearWake(static_cast<native::Socket>(m_wake));
}

// Waits on three things at once: the socket, its own wake-up and the nudge. Outcome answers 2 for
// Nudged, so callers can tell it from the 1 of a ready or shut-down socket.
int WaitReadable(SocketHandle socket, const SocketNudge& nudge, std::chrono::milliseconds limit) {
    if (IsShut(socket)) return 1;
    return Outcome(native::WaitReady(socket->socket, native::Direction::Read, socket->wake,
                                     WaitLimit(std::max(limit, std::chrono::milliseconds(0))),
                                     static_cast<native::Socket>(nudge.Native())));
}

// Keeps the handle without owning it: the destructor closes only the watch, so the socket must
// stay open while Wait, Pause or Resume may run. A null socket gets no watch, and Wait then
// answers -1.
ArrivalWatch::ArrivalWatch(SocketHandle socket)
    : m_socket(socket),
      m_watch(socket == kInvalidSocket
                  ? kNoNativeSocket
                  : static_cast<NativeSocket>(native::OpenArrivalWatch(socket->socket, socket->wake))) {}

void ArrivalWatch::Pause() {
    if (OncePerArrival())
        native::WatchArrivals(static_cast<native::Socket>(m_watch), m_socket->socket, false);
}

void ArrivalWatch::Resume() {
    if (OncePerArrival()) native::WatchArrivals(static_cast<native::Socket>(m_watch), m_socket->socket, true);
}

ArrivalWatch::~ArrivalWatch() {
    if (OncePerArrival()) native::CloseArrivalWatch(static_cast<native::Socket>(m_watch));
}

int ArrivalWatch::Wait(std::chrono::milliseconds limit) {
    if (m_socket == kInvalidSocket) return -1;
    // Without a watch this falls back to plain readiness, which returns again and again while
    // bytes stay unread.
    if (!OncePerArrival()) return WaitReadable(m_socket, limit);
    if (IsShut(m_socket)) return 1;
    return Outcome(native::WaitArrival(static_cast<native::Socket>(m_watch),
                                       WaitLimit(std::max(limit, std::chrono::milliseconds(0)))));
}

bool SendAll(SocketHandle socket, const void* bytes, size_t count) {
    auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        if (IsShut(socket)) return false;
        const long sent = native::SendSome(socket->socket, next, count);
        // The system may take only part: if 4 of 10 bytes go, next moves on by 4 and 6 remain. A
        // later failure returns false although those 4 were sent.
        if (sent >= 0) {
            next += sent;
            count -= static_cast<size_t>(sent);
        } else if (!Again(socket, native::Direction::Write)) {
            return false;
        }
    }
    return true;
}

long Receive(SocketHandle socket, void* buffer, size_t capacity) {
    while (!IsShut(socket)) {
        const long got = native::ReceiveSome(socket->socket, buffer, capacity);
        if (got >= 0) return got;
        // Again has already waited when it returns true, so the loop does not spin.
        if (!Again(socket, native::Direction::Read)) return FailedReceive(socket);
    }
    return 0;
}

long ReceiveNow(SocketHandle socket, void* buffer, size_t capacity) {
    while (!IsShut(socket)) {
        const long got = native::ReceiveSome(socket->socket, buffer, capacity);
        if (got >= 0) return got;
        switch (native::LastFailure()) {
            case native::Failure::Retry:
                // Goes on with the while loop, not the switch, so the shut flag is checked again
                // before the next try.
                continue;
            case native::Failure::WouldBlock:
                return kNothingYet;
            case native::Failure::Fatal:
                return FailedReceive(socket);
        }
    }
    return 0;
}

void Shutdown(SocketHandle socket) {
    // The exchange lets only the first of several callers go on; the rest return. The flag is set
    // before the wake-up, so a thread that wakes finds it set and does not go back to waiting.
    if (socket == kInvalidSocket || socket->shut.exchange(true, std::memory_order_acq_rel)) return;
    native::SetWake(socket->wake);
    native::ShutdownBoth(socket->socket);
}

void Close(SocketHandle socket) {
    if (socket == kInvalidSocket) return;
    native::Close(socket->socket);
    native::CloseWake(socket->wake);
    // The flag and both handles go with the object, so even a call that only checks for shutdown
    // would read freed memory after this.
    delete socket;
}

bool BoundName(SocketHandle socket, std::string* host, uint16_t* port) {
    sockaddr_storage bound{};
    // Passed in as the room available and handed back as the address's real length, which
    // getnameinfo needs.
    socklen_t length = sizeof bound;
    if (::getsockname(socket->socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return false;
    char text[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    // The numeric flags give the address and port as digits with no name lookup, so strtoul can
    // read the port: "8000" gives 8000. The outputs are written only after both calls succeed.
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, text, sizeof text, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return false;
    *host = text;
    *port = static_cast<uint16_t>(std::strtoul(service, nullptr, 10));
    return true;
}

void SetNoDelay(SocketHandle socket) {
    native::SetNoDelay(socket->socket);
}

}  // namespace zjdwp::platform
