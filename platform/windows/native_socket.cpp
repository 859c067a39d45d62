// Windows Sockets 2.2. The wake-up is a UDP socket connected to itself on the loopback address: setting it
// sends one datagram that is never read, so the socket stays readable, and select can watch it beside any
// other socket. Neither closesocket nor shutdown is needed to end a wait, which keeps to what Windows and
// Wine both do the same way (Wine's shutdown does not wake a blocked recv).
#include "platform/native_socket.h"

namespace zjdwp::platform::native {

static_assert(sizeof(SOCKET) == sizeof(uintptr_t), "SOCKET is the interface's JSocketHandle");

namespace {
constexpr WORD kVersion = MAKEWORD(2, 2);
}  // namespace

bool StartLibrary() {
    WSADATA data{};
    if (WSAStartup(kVersion, &data) != 0) return false;
    if (data.wVersion != kVersion) {
        WSACleanup();
        return false;
    }
    return true;
}

void StopLibrary() {
    WSACleanup();
}

bool EnsureLibrary() {
    // Held until the process ends.
    static const bool started = StartLibrary();
    return started;
}

Failure LastFailure() {
    switch (WSAGetLastError()) {
        case WSAEINTR:
        case WSAECONNABORTED:
            return Failure::Retry;
        case WSAEWOULDBLOCK:
        case WSAEINPROGRESS:
            return Failure::WouldBlock;
        default:
            return Failure::Fatal;
    }
}

namespace {

bool SetNonBlocking(Socket socket) {
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}

// A socket of the process's own, not handed on to child processes, not blocking.
Socket Prepare(Socket socket) {
    if (socket == INVALID_SOCKET) return kNoSocket;
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    if (!SetNonBlocking(socket)) {
        closesocket(socket);
        return kNoSocket;
    }
    return socket;
}

int ClampedCount(size_t count) {
    constexpr size_t kMost = 1u << 30;
    return static_cast<int>(count < kMost ? count : kMost);
}

}  // namespace

Socket OpenStream(int family) {
    return Prepare(::socket(family, SOCK_STREAM, IPPROTO_TCP));
}

bool BindExclusive(Socket socket, const sockaddr* address, socklen_t length) {
    // Without it another process could bind the same port with SO_REUSEADDR and take connections over.
    const BOOL on = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    if (address->sa_family == AF_INET6) {
        const DWORD only = 1;
        setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only), sizeof only);
    }
    return ::bind(socket, address, length) == 0;
}

Socket AcceptOne(Socket listener) {
    const Socket accepted = ::accept(listener, nullptr, nullptr);
    return accepted == INVALID_SOCKET ? kNoSocket : Prepare(accepted);
}

bool StartConnect(Socket socket, const sockaddr* address, socklen_t length) {
    return ::connect(socket, address, length) == 0;
}

bool ConnectSucceeded(Socket socket) {
    int error = 0;
    int length = sizeof error;
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
           error == 0;
}

long SendSome(Socket socket, const void* bytes, size_t count) {
    return ::send(socket, static_cast<const char*>(bytes), ClampedCount(count), 0);
}

long ReceiveSome(Socket socket, void* buffer, size_t capacity) {
    return ::recv(socket, static_cast<char*>(buffer), ClampedCount(capacity), 0);
}

void ShutdownBoth(Socket socket) {
    // A listening socket answers WSAENOTCONN; its wake-up has ended its waits all the same.
    ::shutdown(socket, SD_BOTH);
}

void Close(Socket socket) {
    closesocket(socket);
}

void SetNoDelay(Socket socket) {
    const BOOL on = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

Socket OpenWake() {
    const Socket wake = Prepare(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (wake == kNoSocket) return kNoSocket;
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof self;
    // Connected to itself, it takes datagrams from no other sender.
    if (::bind(wake, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
        getsockname(wake, reinterpret_cast<sockaddr*>(&self), &length) != 0 ||
        ::connect(wake, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
        closesocket(wake);
        return kNoSocket;
    }
    return wake;
}

void SetWake(Socket wake) {
    const char one = 1;
    ::send(wake, &one, 1, 0);
}

void CloseWake(Socket wake) {
    closesocket(wake);
}

Readiness WaitReady(Socket socket, Direction direction, Socket wake, int limit) {
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(wake, &readable);
    if (direction == Direction::Read) {
        FD_SET(socket, &readable);
    } else {
        // A connect that failed shows as an exception, not as writable.
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
    }
    timeval most{limit / 1000, (limit % 1000) * 1000};
    const int ready = select(0, &readable, &writable, &failed, limit < 0 ? nullptr : &most);
    return ready > 0 ? Readiness::Ready : ready == 0 ? Readiness::TimedOut : Readiness::Failed;
}

// Windows Sockets tell readiness only: the receiver waits for it instead.
Socket OpenArrivalWatch(Socket, Socket) {
    return kNoSocket;
}

Readiness WaitArrival(Socket, int) {
    return Readiness::Failed;
}

void CloseArrivalWatch(Socket) {}

}  // namespace zjdwp::platform::native
