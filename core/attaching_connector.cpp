/*
 * Makes an outgoing connection to a debuggee and starts a virtual machine on it. Attach resolves
 * the address once, ConnectBefore tries it until a socket connects or time runs out, and
 * StartVirtualMachine gets the connected socket with the handshake limit.
 */
#include <chrono>
#include <cwchar>
#include <thread>

#include "core/debuggee_connection.h"
#include "platform/socket.h"
#include "zjdwp/connection.h"
#include "zjdwp/constants.h"

using namespace zjdwp;

namespace {

using Clock = std::chrono::steady_clock;
// How long a refused connection waits before it is tried again: a debuggee that is starting up opens its
// port soon.
constexpr std::chrono::milliseconds kRetryPause{50};

// One connection, tried until the deadline while the debuggee refuses it; kInvalidSocket when none was made.
platform::SocketHandle ConnectBefore(const platform::SocketAddress& address, Clock::time_point deadline,
                                     bool once) {
    for (;;) {
        // Each attempt gets its own socket, closed on failure; the loop ends at once if none can
        // be opened.
        const platform::SocketHandle socket = platform::OpenStreamSocket(address.family);
        if (socket == platform::kInvalidSocket) return socket;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (once ? platform::Connect(socket, address) : platform::ConnectWithin(socket, address, left))
            return socket;
        platform::Close(socket);
        // Gives up when the pause would reach the deadline: with a 120 ms limit, a failure at 80
        // ms is final, since 80 + 50 >= 120.
        if (once || Clock::now() + kRetryPause >= deadline) return platform::kInvalidSocket;
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace

int32_t JAttachingConnector::Attach(const wchar_t* address, uint16_t port, int64_t connectTimeout,
                                    int64_t handshakeTimeout, JVirtualMachine** vm) {
    *vm = nullptr;
    platform::SocketAddress resolved;
    if (!ResolveHostAddress(address, port, &resolved)) return JResult::TRANSPORT_ERROR;
    // Address, port and family are stored before connecting, so they stay set when the connection
    // fails.
    std::wcsncpy(m_address, address, sizeof m_address / sizeof m_address[0] - 1);
    m_port = port;
    m_family = resolved.family;
    // Zero or negative means a single attempt that ignores the deadline.
    const bool once = connectTimeout <= 0;
    const platform::SocketHandle socket =
        ConnectBefore(resolved, Clock::now() + std::chrono::milliseconds(once ? 0 : connectTimeout), once);
    if (socket == platform::kInvalidSocket) return JResult::TRANSPORT_ERROR;
    return StartVirtualMachine(socket, std::chrono::milliseconds(handshakeTimeout > 0 ? handshakeTimeout : 0),
                               vm);
}
