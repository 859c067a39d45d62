// A port of loopback that nothing holds now, for a debuggee that listens: bound once to let the system
// choose it, then let go. 0 when none could be had.
#pragma once

#include <cstdint>
#include <string>

#include "platform/socket.h"

namespace zjdwp::test {

inline uint16_t FreePort() {
    platform::SocketAddress address;
    if (!platform::ResolveNumeric("127.0.0.1", 0, &address)) return 0;
    const platform::SocketHandle socket = platform::OpenStreamSocket(address.family);
    std::string host;
    uint16_t port = 0;
    if (!platform::Bind(socket, address) || !platform::BoundName(socket, &host, &port)) port = 0;
    platform::Close(socket);
    return port;
}

}  // namespace zjdwp::test
