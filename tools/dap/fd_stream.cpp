/*
 * Carries bytes over POSIX descriptors and makes TCP streams for editors that connect. Listen
 * binds a socket and wraps it in a listener; Accept then blocks until a connection arrives and
 * hands it out as a stream of its own. Stream and listener each close their own socket, so a
 * stream can outlive the listener it came from.
 */
#include "tools/dap/fd_stream.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zdap {

FdStream::FdStream(int input, int output, bool isSocket)
    : m_input(input), m_output(output), m_isSocket(isSocket) {}

FdStream::~FdStream() {
    // Accept passes one descriptor as both input and output, so a single close is enough; a second
    // could hit a number already reused.
    if (m_isSocket) ::close(m_input);
}

long FdStream::Read(char* buffer, size_t size) {
    for (;;) {
        const ssize_t read = ::read(m_input, buffer, size);
        if (read >= 0) return static_cast<long>(read);
        if (errno != EINTR) return -1;
    }
}

bool FdStream::Write(const char* bytes, size_t size) {
    while (size > 0) {
        // A call may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a send to a
        // closed connection fail with EPIPE instead of raising SIGPIPE.
        const ssize_t written =
            m_isSocket ? ::send(m_output, bytes, size, MSG_NOSIGNAL) : ::write(m_output, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::unique_ptr<TcpListener> TcpListener::Listen(const std::string& address, uint16_t port,
                                                 std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With AI_NUMERICHOST no name is looked up, so "localhost" is refused.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        *error = address + " is no numeric address";
        return nullptr;
    }
    const int socket = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        *error = std::string("no socket: ") + std::strerror(errno);
        ::freeaddrinfo(found);
        return nullptr;
    }
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(socket, found->ai_addr, found->ai_addrlen) != 0 || ::listen(socket, 4) != 0) {
        *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::freeaddrinfo(found);
        ::close(socket);
        return nullptr;
    }
    ::freeaddrinfo(found);
    // For port 0 the system picks the port, so the real one is read back from the socket.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
    const uint16_t boundPort = bound.ss_family == AF_INET6
                                   ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return std::unique_ptr<TcpListener>(new TcpListener(socket, boundPort));
}

TcpListener::~TcpListener() {
    ::close(m_socket);
}

std::unique_ptr<FdStream> TcpListener::Accept() {
    for (;;) {
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            // Small messages go out at once instead of waiting to be joined with later ones.
            const int yes = 1;
            ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            return std::make_unique<FdStream>(connection, connection, true);
        }
        // A connection dropped before it was accepted does not harm the listener, so the wait goes
        // on.
        if (errno != EINTR && errno != ECONNABORTED) return nullptr;
    }
}

}  // namespace zdap
