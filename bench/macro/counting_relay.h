// A relay between a client and the debuggee that notes every packet either side sends: when it passed, its
// command (a reply by the command it answers), its error code and its length. The runner checks with it
// that the three clients do the same JDWP work inside their timed operations; it never stands in a timed
// pass.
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

// A command as (command set << 8) | command.
using CommandKey = uint16_t;

struct PacketRecord {
    enum class Kind : uint8_t { Command, Reply, Event };

    int64_t at = 0;  // NowNs() once its header had passed
    Kind kind = Kind::Command;
    CommandKey command = 0;  // of a reply: the command it answers, 0 when none was seen
    uint16_t errorCode = 0;
    uint32_t length = 0;
};

// Commands of the connection seen so far by ID, shared by its two directions.
class PendingCommands {
  public:
    void Sent(uint32_t id, CommandKey command);
    // The command a reply answers; 0 when no command had that ID.
    CommandKey Answered(uint32_t id);

  private:
    std::mutex m_mutex;
    std::map<uint32_t, CommandKey> m_commands;  // guarded by m_mutex
};

// Finds the packets in the bytes one side writes, past its handshake. The client's commands are commands,
// the debuggee's are events.
class PacketScanner {
  public:
    PacketScanner(bool fromDebuggee, PendingCommands* pending)
        : m_fromDebuggee(fromDebuggee), m_pending(pending) {}
    void Feed(const uint8_t* bytes, size_t count, std::vector<PacketRecord>* records);

  private:
    void Header(std::vector<PacketRecord>* records);

    const bool m_fromDebuggee;
    PendingCommands* const m_pending;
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
    // noted since the last call, in the order the packets passed.
    std::vector<PacketRecord> Take();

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
    std::vector<PacketRecord> m_records;     // guarded by m_mutex
};

}  // namespace bench
