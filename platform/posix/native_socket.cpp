// POSIX sockets; the wake-up is an eventfd, which stays readable once written and is never read.
#include "platform/native_socket.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

namespace zjdwp::platform::native {

bool StartLibrary() {
    return true;
}

void StopLibrary() {}

bool EnsureLibrary() {
    return true;
}

Failure LastFailure() {
    switch (errno) {
        case EINTR:
        case ECONNABORTED:  // a connection reset before accept took it
            return Failure::Retry;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EINPROGRESS:
            return Failure::WouldBlock;
        default:
            return Failure::Fatal;
    }
}

Socket OpenStream(int family) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    return fd < 0 ? kNoSocket : fd;
}

bool BindExclusive(Socket socket, const sockaddr* address, socklen_t length) {
    // Here SO_REUSEADDR only lets a listener bind over connections of an earlier one still closing; two
    // listeners can never share the address.
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address->sa_family == AF_INET6) ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    return ::bind(socket, address, length) == 0;
}

Socket AcceptOne(Socket listener) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return fd < 0 ? kNoSocket : fd;
}

bool StartConnect(Socket socket, const sockaddr* address, socklen_t length) {
    return ::connect(socket, address, length) == 0;
}

bool ConnectSucceeded(Socket socket) {
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

long SendSome(Socket socket, const void* bytes, size_t count) {
    return static_cast<long>(::send(socket, bytes, count, MSG_NOSIGNAL));
}

long ReceiveSome(Socket socket, void* buffer, size_t capacity) {
    return static_cast<long>(::recv(socket, buffer, capacity, 0));
}

void ShutdownBoth(Socket socket) {
    ::shutdown(socket, SHUT_RDWR);
}

void Close(Socket socket) {
    ::close(socket);
}

void SetNoDelay(Socket socket) {
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

Socket OpenWake() {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd < 0 ? kNoSocket : fd;
}

void SetWake(Socket wake) {
    const uint64_t one = 1;
    while (::write(wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CloseWake(Socket wake) {
    ::close(wake);
}

Readiness WaitReady(Socket socket, Direction direction, Socket wake, int limit) {
    pollfd watched[2] = {};
    watched[0].fd = socket;
    watched[0].events = direction == Direction::Read ? POLLIN : POLLOUT;
    watched[1].fd = wake;
    watched[1].events = POLLIN;
    // An interrupted wait starts again with the whole limit: a signal is rare, and the callers' own deadlines
    // still hold.
    for (;;) {
        // Errors and hang-ups count as ready: the call that follows reports them.
        const int ready = ::poll(watched, 2, limit < 0 ? -1 : limit);
        if (ready > 0) return Readiness::Ready;
        if (ready == 0) return Readiness::TimedOut;
        if (errno != EINTR) return Readiness::Failed;
    }
}

Socket OpenArrivalWatch(Socket socket, Socket wake) {
    const int watch = ::epoll_create1(EPOLL_CLOEXEC);
    if (watch < 0) return kNoSocket;
    epoll_event arrivals{};
    arrivals.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    arrivals.data.fd = socket;
    epoll_event woken{};
    woken.events = EPOLLIN;  // level: a set wake-up ends every wait
    woken.data.fd = wake;
    if (::epoll_ctl(watch, EPOLL_CTL_ADD, socket, &arrivals) != 0 ||
        ::epoll_ctl(watch, EPOLL_CTL_ADD, wake, &woken) != 0) {
        ::close(watch);
        return kNoSocket;
    }
    return watch;
}

Readiness WaitArrival(Socket watch, int limit) {
    epoll_event events[2];
    for (;;) {
        const int ready = ::epoll_wait(watch, events, 2, limit < 0 ? -1 : limit);
        if (ready > 0) return Readiness::Ready;
        if (ready == 0) return Readiness::TimedOut;
        if (errno != EINTR) return Readiness::Failed;
    }
}

void CloseArrivalWatch(Socket watch) {
    ::close(watch);
}

}  // namespace zjdwp::platform::native
