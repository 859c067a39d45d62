// The adapter's streams as Windows gives them: standard input and output as raw handles in binary mode (a
// DAP message's bytes are counted, so no line end may change), Winsock for --port. No handle of the
// adapter's is inherited by the programs it launches.
// Winsock before windows.h, which would bring its older interface otherwise.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <zjdwp/host/system.h>

#include <algorithm>
#include <cstdio>

#include "tools/dap/system_stream.h"

namespace zdap {

struct SystemStream::Handles {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    SOCKET socket = INVALID_SOCKET;
};

std::unique_ptr<SystemStream> SystemStream::Stdio() {
    // Whatever else writes through the C runtime writes bytes too.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    auto handles = std::make_unique<Handles>();
    handles->input = ::GetStdHandle(STD_INPUT_HANDLE);
    handles->output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    for (HANDLE handle : {handles->input, handles->output})
        ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    return std::make_unique<SystemStream>(std::move(handles));
}

SystemStream::SystemStream(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

SystemStream::~SystemStream() {
    if (m_handles->socket != INVALID_SOCKET) ::closesocket(m_handles->socket);
}

long SystemStream::Read(char* buffer, size_t size) {
    const int most = static_cast<int>(std::min<size_t>(size, 1 << 30));
    if (m_handles->socket != INVALID_SOCKET) {
        const int got = ::recv(m_handles->socket, buffer, most, 0);
        return got == SOCKET_ERROR ? -1 : got;
    }
    // A pipe whose writer has closed it fails the read (Windows) or reads nothing (Wine): both are the end.
    DWORD got = 0;
    if (!::ReadFile(m_handles->input, buffer, static_cast<DWORD>(most), &got, nullptr))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(got);
}

bool SystemStream::Write(const char* bytes, size_t size) {
    while (size > 0) {
        const int most = static_cast<int>(std::min<size_t>(size, 1 << 30));
        long written = 0;
        if (m_handles->socket != INVALID_SOCKET) {
            written = ::send(m_handles->socket, bytes, most, 0);
            if (written == SOCKET_ERROR) return false;
        } else {
            DWORD wrote = 0;
            if (!::WriteFile(m_handles->output, bytes, static_cast<DWORD>(most), &wrote, nullptr))
                return false;
            written = static_cast<long>(wrote);
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

struct TcpListener::Handles {
    SOCKET socket = INVALID_SOCKET;
    uint16_t port = 0;
};

std::unique_ptr<TcpListener> TcpListener::Listen(const std::string& address, uint16_t port,
                                                 std::string* error) {
    // Started for the life of the process.
    WSADATA data;
    if (const int failed = ::WSAStartup(MAKEWORD(2, 2), &data)) {
        ::SetLastError(static_cast<DWORD>(failed));
        *error = "Windows Sockets cannot start: " + zjdwp::host::system::LastSystemError();
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        *error = address + " is no numeric address";
        return nullptr;
    }
    const SOCKET listening = ::socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
    if (listening == INVALID_SOCKET) {
        *error = "no socket: " + zjdwp::host::system::LastSystemError();
        ::freeaddrinfo(found);
        return nullptr;
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(listening), HANDLE_FLAG_INHERIT, 0);
    // No other program may bind the port beside the adapter (Windows lets SO_REUSEADDR take a bound port).
    const BOOL yes = TRUE;
    ::setsockopt(listening, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    if (::bind(listening, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 ||
        ::listen(listening, 4) != 0) {
        *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " +
                 zjdwp::host::system::LastSystemError();
        ::freeaddrinfo(found);
        ::closesocket(listening);
        return nullptr;
    }
    ::freeaddrinfo(found);
    sockaddr_storage bound{};
    int length = sizeof bound;
    ::getsockname(listening, reinterpret_cast<sockaddr*>(&bound), &length);
    auto handles = std::make_unique<Handles>();
    handles->socket = listening;
    handles->port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return std::make_unique<TcpListener>(std::move(handles));
}

TcpListener::TcpListener(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

TcpListener::~TcpListener() {
    ::closesocket(m_handles->socket);
}

uint16_t TcpListener::Port() const {
    return m_handles->port;
}

std::unique_ptr<SystemStream> TcpListener::Accept() {
    for (;;) {
        const SOCKET connection = ::accept(m_handles->socket, nullptr, nullptr);
        if (connection != INVALID_SOCKET) {
            ::SetHandleInformation(reinterpret_cast<HANDLE>(connection), HANDLE_FLAG_INHERIT, 0);
            const BOOL yes = TRUE;
            ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes),
                         sizeof yes);
            auto handles = std::make_unique<SystemStream::Handles>();
            handles->socket = connection;
            return std::make_unique<SystemStream>(std::move(handles));
        }
        if (::WSAGetLastError() != WSAECONNRESET) return nullptr;
    }
}

}  // namespace zdap
