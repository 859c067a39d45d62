// A relay between a client and the debuggee that counts the commands the client sends, by command set and
// command. The runner checks with it that the three clients do the same JDWP work; it never stands in a
// timed pass.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace bench {

// Commands counted by (command set << 8) | command.
using CommandCounts = std::map<uint16_t, int64_t>;

// Counts the command packets in the byte stream a client writes, past its handshake.
class CommandCounter {
  public:
    void Feed(const uint8_t* bytes, size_t count, CommandCounts* counts);

  private:
    size_t m_handshakeLeft = 14;
    uint8_t m_header[11] = {};
    size_t m_headerHave = 0;
    size_t m_dataLeft = 0;
};

class CountingRelay {
  public:
    explicit CountingRelay(uint16_t upstreamPort) : m_upstreamPort(upstreamPort) {}
    ~CountingRelay();
    CountingRelay(const CountingRelay&) = delete;
    CountingRelay& operator=(const CountingRelay&) = delete;

    // Listens on 127.0.0.1 and accepts clients one after another; the port clients connect to.
    bool Start(uint16_t* port);
    // Waits for every relayed connection to end (call it once the client is gone) and hands over what was
    // counted since the last call.
    CommandCounts Take();

  private:
    void AcceptLoop();
    void Serve(zjdwp::platform::SocketHandle client);

    const uint16_t m_upstreamPort;
    uint16_t m_port = 0;
    zjdwp::platform::SocketHandle m_listener = zjdwp::platform::kInvalidSocket;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_connections;  // guarded by m_mutex
    CommandCounts m_counts;                  // guarded by m_mutex
};

}  // namespace bench
