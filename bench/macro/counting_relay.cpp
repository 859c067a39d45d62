/*
 * Accepts clients on a loopback port, opens a connection to the debuggee for each and copies the
 * bytes both ways unchanged while picking out the packet headers. A connection has one thread per
 * direction. The two share a PendingCommands, because a reply carries only an ID and gets its
 * command from the packet sent under that ID. Records gather in lists local to the connection and
 * reach the shared list when it ends, which is why Take joins the connection threads before it
 * sorts and hands over the records.
 */
#include "bench/macro/counting_relay.h"

#include <algorithm>
#include <string>

#include "bench/macro/measure.h"

namespace bench {

namespace platform = zjdwp::platform;

namespace {

// A JDWP header is a length (4 bytes), an ID (4), flags (1) and then either an error code (2) or a
// command set and a command (1 each). The length includes the header itself.
constexpr size_t kHeaderSize = 11;
constexpr uint8_t kReplyFlag = 0x80;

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
        // The deadline is checked after an attempt, so at least one is made. Past the deadline the
        // invalid handle is returned, and Serve then drops the client.
        if (socket != platform::kInvalidSocket || Clock::now() > deadline) return socket;
        std::this_thread::sleep_for(kConnectPause);
    }
}

}  // namespace

void PendingCommands::Sent(uint32_t id, CommandKey command) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // An ID used again replaces the older entry, so a reply is matched to the latest command sent
    // under it.
    m_commands[id] = command;
}

CommandKey PendingCommands::Answered(uint32_t id) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_commands.find(id);
    if (found == m_commands.end()) return 0;
    const CommandKey command = found->second;
    // Erasing the entry keeps the map down to commands still unanswered, and a second reply with
    // the same ID gets 0.
    m_commands.erase(found);
    return command;
}

void PacketScanner::Header(std::vector<PacketRecord>* records) {
    // JDWP numbers are big-endian: the bytes 00 00 01 02 give 258.
    const auto big = [this](size_t at, size_t width) {
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i) value = (value << 8) | m_header[at + i];
        return value;
    };
    PacketRecord record;
    record.at = NowNs();
    record.length = big(0, 4);
    const uint32_t id = big(4, 4);
    if (m_header[8] & kReplyFlag) {
        record.kind = PacketRecord::Kind::Reply;
        record.command = m_pending->Answered(id);
        record.errorCode = static_cast<uint16_t>(big(9, 2));
    } else {
        record.kind = m_fromDebuggee ? PacketRecord::Kind::Event : PacketRecord::Kind::Command;
        // The command set and the command are neighbouring bytes, so reading them as one 16-bit
        // number already gives the CommandKey form: 01 07 becomes 0x0107.
        record.command = static_cast<CommandKey>(big(9, 2));
        if (!m_fromDebuggee) m_pending->Sent(id, record.command);
    }
    records->push_back(record);
    // A length of 11 means no data. Without the test, a smaller length would wrap around in the
    // unsigned subtraction, and the packets after it would be skipped as data.
    m_dataLeft = record.length > kHeaderSize ? record.length - kHeaderSize : 0;
    m_headerHave = 0;
}

void PacketScanner::Feed(const uint8_t* bytes, size_t count, std::vector<PacketRecord>* records) {
    // Each pass takes what the current stage still needs: handshake, data or header. The stage is
    // kept in members, so packets may be split or joined across calls. If 15 bytes of a 20-byte
    // packet arrive first, they complete the header, use 4 of its 9 data bytes and leave 5 for the
    // next call.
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
            if (m_headerHave == kHeaderSize) Header(records);
        }
        bytes += used;
        count -= used;
    }
}

CountingRelay::~CountingRelay() {
    if (m_acceptor.joinable()) {
        // Set before the connection below is made, so that AcceptLoop sees it once accept returns
        // and closes that connection instead of serving it.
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
    // Port 0 lets the system pick a free port, and BoundName reads back which one it was.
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
    // Whichever side ends first ends both directions. A command is noted before it is passed on, and so
    // always before its reply.
    PendingCommands pending;
    std::vector<PacketRecord> fromDebuggee;
    std::thread down([client, upstream, &pending, &fromDebuggee] {
        PacketScanner scanner(true, &pending);
        uint8_t buffer[64 * 1024];
        for (;;) {
            const long got = platform::Receive(upstream, buffer, sizeof buffer);
            if (got <= 0) break;
            scanner.Feed(buffer, static_cast<size_t>(got), &fromDebuggee);
            if (!platform::SendAll(client, buffer, static_cast<size_t>(got))) break;
        }
        // Shutting down both sockets also ends a Receive the other direction is blocked in. The
        // handles are closed only after the join, when neither thread uses them any more.
        platform::Shutdown(client);
        platform::Shutdown(upstream);
    });
    PacketScanner scanner(false, &pending);
    std::vector<PacketRecord> fromClient;
    uint8_t buffer[64 * 1024];
    for (;;) {
        const long got = platform::Receive(client, buffer, sizeof buffer);
        if (got <= 0) break;
        scanner.Feed(buffer, static_cast<size_t>(got), &fromClient);
        if (!platform::SendAll(upstream, buffer, static_cast<size_t>(got))) break;
    }
    platform::Shutdown(upstream);
    platform::Shutdown(client);
    down.join();
    platform::Close(upstream);
    platform::Close(client);
    // After the join nothing writes to `fromDebuggee`, so it can be read here. The lock guards
    // m_records against other connections that end at the same time.
    std::lock_guard<std::mutex> hold(m_mutex);
    m_records.insert(m_records.end(), fromClient.begin(), fromClient.end());
    m_records.insert(m_records.end(), fromDebuggee.begin(), fromDebuggee.end());
}

std::vector<PacketRecord> CountingRelay::Take() {
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // The threads are taken out under the lock but joined without it: Serve needs the same
        // mutex to deliver its records, so joining while holding it would deadlock.
        connections.swap(m_connections);
    }
    for (std::thread& connection : connections) connection.join();
    std::lock_guard<std::mutex> hold(m_mutex);
    std::vector<PacketRecord> taken;
    taken.swap(m_records);
    // The records lie grouped by connection and direction, so they are put in order of time here.
    // Equal times keep the order in which they were added.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const PacketRecord& a, const PacketRecord& b) { return a.at < b.at; });
    return taken;
}

}  // namespace bench
