#include "bench/macro/counting_relay.h"

#include <algorithm>
#include <string>

#include "bench/macro/measure.h"

namespace bench {

namespace platform = zjdwp::platform;

namespace {

constexpr size_t kHeaderSize = 11;

platform::SocketHandle ConnectLocal(uint16_t port) {
    platform::SocketAddress address;
    if (!platform::ResolveNumeric("127.0.0.1", port, &address)) return platform::kInvalidSocket;
    const platform::SocketHandle socket = platform::OpenStreamSocket(address.family);
    if (socket == platform::kInvalidSocket) return socket;
    if (!platform::Connect(socket, address)) {
        platform::Close(socket);
        return platform::kInvalidSocket;
    }
    platform::SetNoDelay(socket);
    return socket;
}

// The debuggee's agent takes a while to listen again after a client has gone.
platform::SocketHandle ConnectUpstream(uint16_t port) {
    const auto deadline = Clock::now() + kConnectLimit;
    for (;;) {
        const platform::SocketHandle socket = ConnectLocal(port);
        if (socket != platform::kInvalidSocket || Clock::now() > deadline) return socket;
        std::this_thread::sleep_for(kConnectPause);
    }
}

}  // namespace

void CommandCounter::Feed(const uint8_t* bytes, size_t count, CommandCounts* counts) {
    while (count > 0) {
        size_t used = 0;
        if (m_handshakeLeft > 0) {
            used = std::min(count, m_handshakeLeft);
            m_handshakeLeft -= used;
        } else if (m_dataLeft > 0) {
            used = std::min(count, m_dataLeft);
            m_dataLeft -= used;
        } else {
            used = std::min(count, kHeaderSize - m_headerHave);
            std::copy(bytes, bytes + used, m_header + m_headerHave);
            m_headerHave += used;
            if (m_headerHave == kHeaderSize) {
                const uint32_t length = (uint32_t{m_header[0]} << 24) | (uint32_t{m_header[1]} << 16) |
                                        (uint32_t{m_header[2]} << 8) | m_header[3];
                if (m_header[8] == 0) ++(*counts)[uint16_t((m_header[9] << 8) | m_header[10])];
                m_dataLeft = length > kHeaderSize ? length - kHeaderSize : 0;
                m_headerHave = 0;
            }
        }
        bytes += used;
        count -= used;
    }
}

CountingRelay::~CountingRelay() {
    if (m_acceptor.joinable()) {
        m_stopping = true;
        // A connection of its own wakes the blocked accept.
        const platform::SocketHandle wake = ConnectLocal(m_port);
        if (wake != platform::kInvalidSocket) platform::Close(wake);
        m_acceptor.join();
    }
    Take();
    if (m_listener != platform::kInvalidSocket) platform::Close(m_listener);
}

bool CountingRelay::Start(uint16_t* port) {
    platform::SocketAddress address;
    if (!platform::ResolveNumeric("127.0.0.1", 0, &address)) return false;
    m_listener = platform::OpenStreamSocket(address.family);
    std::string host;
    if (m_listener == platform::kInvalidSocket || !platform::Bind(m_listener, address) ||
        !platform::Listen(m_listener, 4) || !platform::BoundName(m_listener, &host, &m_port))
        return false;
    *port = m_port;
    m_acceptor = std::thread([this] { AcceptLoop(); });
    return true;
}

void CountingRelay::AcceptLoop() {
    for (;;) {
        const platform::SocketHandle client = platform::Accept(m_listener);
        if (m_stopping || client == platform::kInvalidSocket) {
            if (client != platform::kInvalidSocket) platform::Close(client);
            return;
        }
        std::lock_guard<std::mutex> hold(m_mutex);
        m_connections.emplace_back([this, client] { Serve(client); });
    }
}

void CountingRelay::Serve(platform::SocketHandle client) {
    platform::SetNoDelay(client);
    const platform::SocketHandle upstream = ConnectUpstream(m_upstreamPort);
    if (upstream == platform::kInvalidSocket) {
        platform::Close(client);
        return;
    }
    // Whichever side ends first ends both directions.
    std::thread down([client, upstream] {
        uint8_t buffer[64 * 1024];
        for (;;) {
            const long got = platform::Receive(upstream, buffer, sizeof buffer);
            if (got <= 0 || !platform::SendAll(client, buffer, static_cast<size_t>(got))) break;
        }
        platform::Shutdown(client);
        platform::Shutdown(upstream);
    });
    CommandCounter counter;
    CommandCounts counts;
    uint8_t buffer[64 * 1024];
    for (;;) {
        const long got = platform::Receive(client, buffer, sizeof buffer);
        if (got <= 0) break;
        counter.Feed(buffer, static_cast<size_t>(got), &counts);
        if (!platform::SendAll(upstream, buffer, static_cast<size_t>(got))) break;
    }
    platform::Shutdown(upstream);
    platform::Shutdown(client);
    down.join();
    platform::Close(upstream);
    platform::Close(client);
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const auto& [command, count] : counts) m_counts[command] += count;
}

CommandCounts CountingRelay::Take() {
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        connections.swap(m_connections);
    }
    for (std::thread& connection : connections) connection.join();
    std::lock_guard<std::mutex> hold(m_mutex);
    CommandCounts taken;
    taken.swap(m_counts);
    return taken;
}

}  // namespace bench
