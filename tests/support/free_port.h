// A port of loopback that nothing holds now, for a debuggee that listens: bound once to see that it is free,
// then let go. It is taken below the systems' ephemeral ranges (Linux from 32768, Windows from 49152), so
// that the local port of some other connection cannot take it before the debuggee binds it. 0 when none could
// be had.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

#include "platform/socket.h"

namespace zjdwp::test {

inline uint16_t FreePort() {
    constexpr uint16_t kLowest = 20000;
    constexpr uint16_t kHighest = 32000;
    // Tests in parallel processes each draw their own ports.
    static std::minstd_rand draw(static_cast<unsigned>(
        std::random_device{}() ^ std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> ports(kLowest, kHighest);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<uint16_t>(ports(draw));
        platform::SocketAddress address;
        if (!platform::ResolveNumeric("127.0.0.1", port, &address)) return 0;
        const platform::SocketHandle socket = platform::OpenStreamSocket(address.family);
        const bool free = platform::Bind(socket, address);
        platform::Close(socket);
        if (free) return port;
    }
    return 0;
}

}  // namespace zjdwp::test
