// The adapter's streams as POSIX gives them: file descriptors, BSD sockets, no SIGPIPE on a send.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/dap/system_stream.h"

namespace zdap {

// A socket sits in both descriptors at once, while the standard streams are two different ones.
// isSocket picks the system call in Write and decides whether the destructor closes anything.
struct SystemStream::Handles {
    int input = -1;
    int output = -1;
    bool isSocket = false;
};

std::unique_ptr<SystemStream> SystemStream::Stdio() {
    auto handles = std::make_unique<Handles>();
    handles->input = STDIN_FILENO;
    handles->output = STDOUT_FILENO;
    return std::make_unique<SystemStream>(std::move(handles));
}

SystemStream::SystemStream(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

SystemStream::~SystemStream() {
    // One close is enough, since a socket's input and output are the same descriptor. The
    // process's own stdin and stdout are left open.
    if (m_handles->isSocket) ::close(m_handles->input);
}

// Gives the count of bytes read, which may be less than size, 0 at the end of the input and -1 on
// an error. A signal that interrupts the wait only starts it again.
long SystemStream::Read(char* buffer, size_t size) {
    for (;;) {
        const ssize_t read = ::read(m_handles->input, buffer, size);
        if (read >= 0) return static_cast<long>(read);
        if (errno != EINTR) return -1;
    }
}

bool SystemStream::Write(const char* bytes, size_t size) {
    while (size > 0) {
        // With MSG_NOSIGNAL a closed peer shows up as an error, hence false. The flag belongs to
        // send, which works on sockets alone, so other descriptors go through write.
        const ssize_t written = m_handles->isSocket ? ::send(m_handles->output, bytes, size, MSG_NOSIGNAL)
                                                    : ::write(m_handles->output, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // The system may take only a part: when 60 of 100 bytes went out, the next round sends the
        // last 40.
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

struct TcpListener::Handles {
    int socket = -1;
    uint16_t port = 0;
};

std::unique_ptr<TcpListener> TcpListener::Listen(const std::string& address, uint16_t port,
                                                 std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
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
    // The error text is built before freeaddrinfo and close, since either may change errno.
    if (::bind(socket, found->ai_addr, found->ai_addrlen) != 0 || ::listen(socket, 4) != 0) {
        *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::freeaddrinfo(found);
        ::close(socket);
        return nullptr;
    }
    ::freeaddrinfo(found);
    // With port 0 the system chooses a free port, so the real one is asked of the bound socket
    // instead of being copied from the argument.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
    auto handles = std::make_unique<Handles>();
    handles->socket = socket;
    handles->port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return std::make_unique<TcpListener>(std::move(handles));
}

TcpListener::TcpListener(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

TcpListener::~TcpListener() {
    ::close(m_handles->socket);
}

uint16_t TcpListener::Port() const {
    return m_handles->port;
}

std::unique_ptr<SystemStream> TcpListener::Accept() {
    for (;;) {
        const int connection = ::accept4(m_handles->socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            const int yes = 1;
            ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto handles = std::make_unique<SystemStream::Handles>();
            handles->input = handles->output = connection;
            handles->isSocket = true;
            return std::make_unique<SystemStream>(std::move(handles));
        }
        // A signal, or a client that left before it was accepted, does not end the wait; other
        // errors give null.
        if (errno != EINTR && errno != ECONNABORTED) return nullptr;
    }
}

}  // namespace zdap
