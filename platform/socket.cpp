#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zjdwp::platform {

static_assert(sizeof(SocketAddress::storage) >= sizeof(sockaddr_storage), "address storage too small");

bool ResolveNumeric(const std::string& host, uint16_t port, SocketAddress* out) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &results) != 0 || results == nullptr) return false;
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
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return fd < 0 ? kInvalidSocket : fd;
}

bool Bind(SocketHandle socket, const SocketAddress& address) {
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address.family == AF_INET6) ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(address.storage), address.length) == 0;
}

bool Listen(SocketHandle socket, int backlog) {
    return ::listen(socket, backlog) == 0;
}

SocketHandle Accept(SocketHandle listener) {
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != EINTR && errno != ECONNABORTED) return kInvalidSocket;
    }
}

bool Connect(SocketHandle socket, const SocketAddress& address) {
    for (;;) {
        if (::connect(socket, reinterpret_cast<const sockaddr*>(address.storage), address.length) == 0)
            return true;
        if (errno != EINTR) return false;
    }
}

namespace {

// The milliseconds left until the deadline, for poll; never below 0.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// Polls one socket for the events until the deadline: 1 when they came, 0 at the deadline, -1 on an error.
int PollUntil(SocketHandle socket, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd watched{socket, events, 0};
        const int ready = ::poll(&watched, 1, MillisecondsUntil(deadline));
        if (ready > 0) return 1;
        if (ready == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

bool ConnectWithin(SocketHandle socket, const SocketAddress& address, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr*>(address.storage), address.length) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EINTR) && PollUntil(socket, POLLOUT, deadline) == 1) {
        int error = 0;
        socklen_t length = sizeof error;
        connected = ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    return ::fcntl(socket, F_SETFL, flags) == 0 && connected;
}

int WaitReadable(SocketHandle socket, std::chrono::milliseconds limit) {
    return PollUntil(socket, POLLIN, std::chrono::steady_clock::now() + limit);
}

bool SendAll(SocketHandle socket, const void* bytes, size_t count) {
    auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t sent = ::send(socket, next, count, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        next += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

long Receive(SocketHandle socket, void* buffer, size_t capacity) {
    for (;;) {
        const ssize_t got = ::recv(socket, buffer, capacity, 0);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) return -1;
    }
}

void Shutdown(SocketHandle socket) {
    if (socket != kInvalidSocket) ::shutdown(socket, SHUT_RDWR);
}

void Close(SocketHandle socket) {
    if (socket != kInvalidSocket) ::close(socket);
}

bool BoundName(SocketHandle socket, std::string* host, uint16_t* port) {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return false;
    char text[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, text, sizeof text, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return false;
    *host = text;
    *port = static_cast<uint16_t>(std::strtoul(service, nullptr, 10));
    return true;
}

void SetNoDelay(SocketHandle socket) {
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace zjdwp::platform
