// POSIX sockets, a pipe for each waker, and poll.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/record/net.h"

namespace zrecord {

namespace {

using Clock = std::chrono::steady_clock;

// Null until RouteSignals has run. The signal handler and Interrupt both cope with that.
Waker* g_interrupt = nullptr;

// A handler may call only async-signal-safe functions. Set does a single write to a pipe, which is
// one of them.
void OnSignal(int) {
    if (g_interrupt) g_interrupt->Set();
}

// The socket address of a numeric IPv4 or IPv6 address; false for anything else.
bool Resolve(const zjdwp::host::Endpoint& endpoint, sockaddr_storage* address, socklen_t* length) {
    const std::string host = endpoint.address.empty() ? "127.0.0.1" : endpoint.address;
    // Zeroing first leaves the IPv6 fields that are not filled in below, such as the scope, at
    // zero.
    std::memset(address, 0, sizeof *address);
    auto* v4 = reinterpret_cast<sockaddr_in*>(address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(endpoint.port);
        *length = sizeof *v4;
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(endpoint.port);
        *length = sizeof *v6;
        return true;
    }
    // Host names end up here, localhost included, because inet_pton does no lookup.
    return false;
}

std::string Where(const zjdwp::host::Endpoint& endpoint) {
    return zjdwp::host::EndpointText(endpoint);
}

}  // namespace

Socket::~Socket() {
    if (m_fd >= 0) close(m_fd);
}

// Closes its own descriptor before taking the other's, which is left at -1. The self check keeps a
// socket from closing itself.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

// Hands ownership to the caller. With -1 left behind, the destructor closes nothing, so a
// descriptor is not closed twice.
int Socket::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool Socket::SendAll(const uint8_t* bytes, size_t count) const {
    while (count > 0) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
        // to a closed connection into an error instead of a SIGPIPE.
        const ssize_t sent = send(m_fd, bytes, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

long Socket::Receive(uint8_t* into, size_t capacity) const {
    for (;;) {
        const ssize_t got = recv(m_fd, into, capacity, 0);
        // The handlers are installed without SA_RESTART, so a signal can interrupt the read; that
        // is not an end of the stream.
        if (got < 0 && errno == EINTR) continue;
        return static_cast<long>(got);
    }
}

void Socket::ShutdownWrite() const {
    shutdown(m_fd, SHUT_WR);
}

// The descriptor stays open, so its number cannot be reused while another thread still reads from
// it. The owner closes it later.
void Socket::Shutdown() const {
    shutdown(m_fd, SHUT_RDWR);
}

Waker::Waker() {
    int fds[2];
    if (pipe(fds) == 0) {
        m_read = fds[0];
        m_write = fds[1];
        fcntl(m_read, F_SETFL, O_NONBLOCK);
        // With a non-blocking write end, Set cannot hang on a full pipe, even inside the signal
        // handler.
        fcntl(m_write, F_SETFL, O_NONBLOCK);
    }
}

Waker::~Waker() {
    if (m_read >= 0) close(m_read);
    if (m_write >= 0) close(m_write);
}

void Waker::Set() const {
    // Never read: the pipe stays readable once set. A full pipe is set already.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(m_write, &byte, 1);
}

void RouteSignals() {
    // The waker exists and is published before the handlers go in, so the first signal already
    // finds it.
    static Waker interrupt;
    g_interrupt = &interrupt;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

const Waker& Interrupt() {
    static Waker never;  // for a process that routes no signals
    return g_interrupt ? *g_interrupt : never;
}

bool Interrupted() {
    pollfd watched{Interrupt().Fd(), POLLIN, 0};
    // A zero timeout makes this a look without a wait. The pipe is not drained, so once
    // interrupted the answer stays true.
    return poll(&watched, 1, 0) == 1;
}

Ready WaitReadable(int fd, const std::vector<const Waker*>& wakers, std::chrono::milliseconds limit) {
    std::vector<pollfd> watched;
    // The socket is entry 0 and the wakers follow; the loop over the results starts at 1 for that
    // reason.
    watched.push_back({fd, POLLIN, 0});
    for (const Waker* waker : wakers) watched.push_back({waker->Fd(), POLLIN, 0});
    // Fixed once, so a wait resumed after a signal gets only the time that is left. A negative
    // limit leaves it unused.
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int wait = -1;
        if (limit.count() >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // Clamped because poll takes a negative timeout as no limit: a deadline 5 ms past must
            // give 0, not -5.
            wait = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        const int ready = poll(watched.data(), watched.size(), wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return Ready::TimedOut;
        if (ready < 0) return Ready::Readable;  // the read that follows meets the error
        // Wakers are checked first, so a wake-up wins over bytes that arrived with it; those bytes
        // stay in the socket.
        for (size_t i = 1; i < watched.size(); ++i)
            if (watched[i].revents) return Ready::Woken;
        return Ready::Readable;
    }
}

bool IsNumeric(const zjdwp::host::Endpoint& endpoint) {
    sockaddr_storage address;
    socklen_t length = 0;
    return Resolve(endpoint, &address, &length);
}

Socket Listen(const zjdwp::host::Endpoint& endpoint, zjdwp::host::Endpoint* bound, std::string* why) {
    sockaddr_storage address;
    socklen_t length = 0;
    if (!Resolve(endpoint, &address, &length)) {
        *why = "the address " + endpoint.address + " is not numeric";
        return Socket();
    }
    Socket listener(socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    // Has to come before bind. It lets a restarted tool take a port whose old connections still
    // linger in TIME_WAIT.
    if (listener.Valid()) setsockopt(listener.Fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (!listener.Valid() || bind(listener.Fd(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener.Fd(), 4) != 0) {
        *why = "cannot listen on " + Where(endpoint) + ": " + std::strerror(errno);
        return Socket();
    }
    sockaddr_storage actual;
    socklen_t actualLength = sizeof actual;
    // With port 0 the system picks the port during bind, so only the socket itself can tell which
    // one it is.
    getsockname(listener.Fd(), reinterpret_cast<sockaddr*>(&actual), &actualLength);
    *bound = endpoint;
    if (bound->address.empty()) bound->address = "127.0.0.1";
    bound->port = ntohs(actual.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&actual)->sin6_port
                                                     : reinterpret_cast<sockaddr_in*>(&actual)->sin_port);
    return listener;
}

Socket Accept(const Socket& listener, const Waker* stop) {
    std::vector<const Waker*> wakers = {&Interrupt()};
    if (stop) wakers.push_back(stop);
    for (;;) {
        if (WaitReadable(listener.Fd(), wakers, std::chrono::milliseconds(-1)) != Ready::Readable)
            return Socket();
        Socket accepted(accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC));
        if (accepted.Valid()) {
            const int on = 1;
            // Turns off Nagle's algorithm, so small packets go out without waiting for earlier
            // ones to be acknowledged.
            setsockopt(accepted.Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return accepted;
        }
        // The peer may give up between the wait and accept4; that costs one connection, and the
        // wait starts again.
        if (errno != EINTR && errno != ECONNABORTED) return Socket();
    }
}

Socket Connect(const zjdwp::host::Endpoint& endpoint, std::chrono::milliseconds limit, std::string* why) {
    sockaddr_storage address;
    socklen_t length = 0;
    if (!Resolve(endpoint, &address, &length)) {
        *why = "the address " + endpoint.address + " is not numeric";
        return Socket();
    }
    // Looked at only after a refusal, so even a limit of 0 gets one try.
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Each try gets a new socket, since POSIX leaves a socket's state unspecified after a
        // failed connect.
        Socket connection(socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (connection.Valid() &&
            connect(connection.Fd(), reinterpret_cast<sockaddr*>(&address), length) == 0) {
            const int on = 1;
            setsockopt(connection.Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return connection;
        }
        // Saved at once, because the calls that follow may change errno.
        const int error = errno;
        // A side that is starting up opens its port soon; anything else is final.
        if (error != ECONNREFUSED || Clock::now() >= deadline || Interrupted()) {
            *why = "cannot connect to " + Where(endpoint) + ": " + std::strerror(error);
            return Socket();
        }
        // A pause before the next try, which Ctrl-C cuts short.
        pollfd watched{Interrupt().Fd(), POLLIN, 0};
        // After a Ctrl-C the loop makes one more try, and a refusal then ends it through
        // Interrupted.
        poll(&watched, 1, 50);
    }
}

}  // namespace zrecord
