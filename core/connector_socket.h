// What the host threads of one connector share: its socket, and the Accept calls waiting on it, which
// StopListening on another thread must be able to end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

#include "platform/socket.h"
#include "zjdwp/connection.h"

namespace zjdwp {

struct ConnectorSocket {
    // `shown` is the connector's public socket member, kept in step with the socket.
    explicit ConnectorSocket(JSocketHandle* shown) : shown(shown) {}

    // The socket, created on first use for the family; the lock must be held.
    platform::SocketHandle Open(int32_t family);
    // With the lock held: ends every Accept on the socket, waits until each has let go of what it uses, then
    // closes the socket. A close already under way is waited for instead.
    void Close(std::unique_lock<std::mutex>& lock);

    std::mutex mutex;                 // guards everything below, and the connector's public members
    std::condition_variable changed;  // an Accept let go of a socket, or a close ended
    JSocketHandle* const shown;
    platform::SocketHandle socket = platform::kInvalidSocket;
    int accepting = 0;                             // Accept calls waiting on `socket`
    std::set<platform::SocketHandle> handshaking;  // accepted connections still in their handshake
    bool closing = false;                          // a close waits for the Accept calls to let go
    uint64_t closes = 0;                           // an Accept that saw this change gives its connection up
};

}  // namespace zjdwp
