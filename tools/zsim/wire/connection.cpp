/*
 * Opens the TCP connection to a debugger, either by dialling out with retries or by accepting one
 * caller, and returns it with the JDWP handshake done. Both ways resolve a numeric address first
 * and end in Handshaken, which owns the socket until it returns it. Failures come back as text in
 * Connected::error with the socket left invalid, and sockets opened on the way are closed here. On
 * success the caller takes over the socket.
 */
#include "tools/zsim/wire/connection.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace zsim {
namespace {

using namespace zjdwp::platform;
using std::chrono::milliseconds;

constexpr char kHandshake[] = "JDWP-Handshake";
// sizeof counts the terminating zero, which is not sent: 15 - 1 = 14.
constexpr size_t kHandshakeLength = sizeof kHandshake - 1;
// How long a debugger may take to listen (--connect) or to send its handshake.
constexpr milliseconds kConnectBound{10000};
constexpr milliseconds kRetryPause{100};

// The debugger speaks first; the debuggee answers with the same 14 bytes.
bool AnswerHandshake(SocketHandle socket) {
    char received[kHandshakeLength];
    size_t got = 0;
    // One deadline covers the whole handshake, so a peer that sends a byte at a time does not get
    // a fresh 10 seconds with each.
    const auto deadline = std::chrono::steady_clock::now() + kConnectBound;
    while (got < kHandshakeLength) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || WaitReadable(socket, left) != 1) return false;
        // TCP may deliver the text in pieces, say 5 bytes and then 9, so reads add up in
        // `received`. Asking for just the missing bytes leaves a command sent right behind the
        // handshake in the socket for the next reader.
        const long count = Receive(socket, received + got, kHandshakeLength - got);
        if (count <= 0) return false;
        got += static_cast<size_t>(count);
    }
    return std::memcmp(received, kHandshake, kHandshakeLength) == 0 &&
           SendAll(socket, kHandshake, kHandshakeLength);
}

// Takes over the socket: closes it when the handshake fails, otherwise hands it on in the result.
Connected Handshaken(SocketHandle socket, const std::string& where) {
    Connected connected;
    SetNoDelay(socket);
    if (!AnswerHandshake(socket)) {
        Close(socket);
        connected.error = "the debugger at " + where + " did not send the JDWP handshake";
        return connected;
    }
    connected.socket = socket;
    return connected;
}

// An IPv6 address goes in brackets to keep its colons apart from the port's: ::1 with port 8000
// gives [::1]:8000.
std::string Endpoint(const std::string& address, uint16_t port) {
    return (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
           std::to_string(port);
}

}  // namespace

Connected ConnectToDebugger(const std::string& address, uint16_t port) {
    Connected connected;
    const std::string where = Endpoint(address, port);
    SocketAddress resolved;
    if (!ResolveNumeric(address, port, &resolved)) {
        connected.error =
            "cannot connect to " + where + ": the address is not a numeric IPv4 or IPv6 address";
        return connected;
    }
    const auto deadline = std::chrono::steady_clock::now() + kConnectBound;
    for (;;) {
        // A new socket for each try, since one whose connect has failed cannot be portably used
        // again.
        SocketHandle socket = OpenStreamSocket(resolved.family);
        if (socket == kInvalidSocket) {
            connected.error = "cannot connect to " + where + ": no socket could be opened";
            return connected;
        }
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        // Once a connection is made its handshake is final: a peer that fails it is reported, not
        // tried again.
        if (left.count() > 0 && ConnectWithin(socket, resolved, left)) return Handshaken(socket, where);
        Close(socket);
        // Gives up when the pause would reach the deadline: with 60 ms left, sleeping 100 ms would
        // leave no time for another try.
        if (std::chrono::steady_clock::now() + kRetryPause >= deadline) break;
        std::this_thread::sleep_for(kRetryPause);  // the debugger may not listen yet
    }
    connected.error = "cannot connect to " + where + ": no debugger listened there within " +
                      std::to_string(kConnectBound.count() / 1000) + " s";
    return connected;
}

Connected WaitForDebugger(const std::string& address, uint16_t port, std::ostream& out) {
    Connected connected;
    const std::string host = address.empty() ? "127.0.0.1" : address;
    SocketAddress resolved;
    if (!ResolveNumeric(host, port, &resolved)) {
        connected.error = "cannot listen on " + Endpoint(host, port) +
                          ": the address is not a numeric IPv4 or IPv6 address";
        return connected;
    }
    SocketHandle listener = OpenStreamSocket(resolved.family);
    // The order matters: Bind and Listen run only on a socket that opened, and the next line
    // closes it only in that case.
    if (listener == kInvalidSocket || !Bind(listener, resolved) || !Listen(listener, 1)) {
        if (listener != kInvalidSocket) Close(listener);
        connected.error =
            "cannot listen on " + Endpoint(host, port) + ": the address is in use or not this machine's";
        return connected;
    }
    std::string boundHost;
    uint16_t boundPort = port;
    BoundName(listener, &boundHost, &boundPort);
    // Flushed so that whoever reads the port from this output has it before Accept blocks.
    if (port == 0) out << "zsim: listening on " << Endpoint(boundHost, boundPort) << "\n" << std::flush;
    SocketHandle socket = Accept(listener);
    // Closed after the first caller, as one debugger is served; a second finds nobody listening.
    Close(listener);
    if (socket == kInvalidSocket) {
        connected.error = "no debugger could attach on " + Endpoint(boundHost, boundPort);
        return connected;
    }
    return Handshaken(socket, Endpoint(boundHost, boundPort));
}

}  // namespace zsim
