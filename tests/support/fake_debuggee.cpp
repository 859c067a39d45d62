/*
 * Plays the debuggee's end of a JDWP connection over a real socket. A worker thread connects or
 * accepts, exchanges the handshake, then reads packets, records them and answers commands through
 * handlers looked up by command set and command. Meanwhile the test's thread registers handlers,
 * sends events and waits on the records. m_mutex guards the shared state and m_changed announces
 * changes to it, while m_writeMutex keeps packets from mixing on the socket. Handlers for the
 * first commands belong in place before Start or Listen, as the worker may need them right after
 * the handshake.
 */
#include "tests/support/fake_debuggee.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <iterator>

#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

const std::string kHandshake = "JDWP-Handshake";

int32_t PacketLength(const std::vector<uint8_t>& data) {
    // The length field counts the header too: 4 data bytes behind the 11-byte JDWP header give 15.
    return static_cast<int32_t>(kPacketHeaderSize + data.size());
}

int32_t LoadInt32(const uint8_t* in) {
    // Widened to unsigned first, because a uint8_t promotes to int, where a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<int32_t>((uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) |
                                uint32_t{in[3]});
}

}  // namespace

std::vector<uint8_t> EncodeCommand(int32_t id, uint8_t commandSet, uint8_t command,
                                   const std::vector<uint8_t>& data) {
    return ByteBuilder().I32(PacketLength(data)).I32(id).U8(0).U8(commandSet).U8(command).Raw(data).Bytes();
}

std::vector<uint8_t> EncodeReply(int32_t id, int16_t error, const std::vector<uint8_t>& data) {
    // The two-byte error code takes the place of a command's set and command bytes, so both kinds
    // of header have the same size.
    return ByteBuilder().I32(PacketLength(data)).I32(id).U8(kReplyFlag).I16(error).Raw(data).Bytes();
}

FakeDebuggee::FakeDebuggee() = default;

FakeDebuggee::~FakeDebuggee() {
    // Close makes a blocked Receive or Accept return, so that the join can finish. Were the
    // handles freed before the join, the system could reuse their numbers while the worker still
    // calls with them.
    Close();
    if (m_thread.joinable()) m_thread.join();
    platform::Close(m_socket);
    platform::Close(m_listener);
}

void FakeDebuggee::Start(uint16_t port, Options options) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started) return;
        m_started = true;
        m_idSizes = options.idSizes;
    }
    // The socket exists before the thread does, so that Close can always reach it, even during the connect.
    platform::SocketAddress address;
    if (platform::ResolveNumeric(options.address, port, &address))
        m_socket = platform::OpenStreamSocket(address.family);
    // Reached both when the address does not resolve and when no socket opens. No thread will run,
    // so MarkEnded must release the waiters.
    if (m_socket == platform::kInvalidSocket) {
        MarkEnded(false);
        return;
    }
    m_thread = std::thread(&FakeDebuggee::Run, this, address, std::move(options));
}

uint16_t FakeDebuggee::Listen(Options options) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_started) return 0;
        m_started = true;
        m_idSizes = options.idSizes;
    }
    platform::SocketAddress address;
    std::string host;
    uint16_t port = 0;
    // Port 0 lets the system choose, and BoundName below reads the choice back. Listening has
    // begun before the port is returned, so a client may connect at once.
    if (platform::ResolveNumeric(options.address, 0, &address))
        m_listener = platform::OpenStreamSocket(address.family);
    if (m_listener == platform::kInvalidSocket || !platform::Bind(m_listener, address) ||
        !platform::Listen(m_listener, 1) || !platform::BoundName(m_listener, &host, &port)) {
        MarkEnded(false);
        return 0;
    }
    m_thread = std::thread(&FakeDebuggee::Serve, this, std::move(options));
    return port;
}

void FakeDebuggee::Serve(Options options) {
    const platform::SocketHandle accepted = platform::Accept(m_listener);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Decided under the lock that Close takes: either Close finds the socket here and shuts it
        // down, or this sees m_closing and does not store it.
        if (accepted != platform::kInvalidSocket && !m_closing) m_socket = accepted;
    }
    if (m_socket == platform::kInvalidSocket) {
        platform::Close(accepted);
        MarkEnded(false);
        return;
    }
    Converse(options);
}

void FakeDebuggee::Run(platform::SocketAddress address, Options options) {
    // Close may have run while the connect was under way, so m_closing is looked at again before
    // the conversation starts.
    if (!platform::Connect(m_socket, address) || Closing()) {
        MarkEnded(false);
        return;
    }
    Converse(options);
}

void FakeDebuggee::Converse(const Options& options) {
    platform::SetNoDelay(m_socket);
    if (options.closeBeforeHandshake) {
        platform::Shutdown(m_socket);
        MarkEnded(false);
        return;
    }
    if (Handshake(options)) ReadPackets();
}

// The library speaks first; answer only once its 14 bytes are in, however they were cut.
bool FakeDebuggee::Handshake(const Options& options) {
    std::string received;
    while (received.size() < kHandshake.size()) {
        char buffer[32];
        // Asks only for what is missing, 4 bytes once 10 are in, so that packets sent right behind
        // the handshake stay in the socket for ReadPackets.
        const long got = platform::Receive(m_socket, buffer, kHandshake.size() - received.size());
        if (got <= 0) {
            MarkEnded(true);
            return false;
        }
        received.append(buffer, static_cast<size_t>(got));
    }
    if (received != kHandshake) {
        platform::Shutdown(m_socket);
        MarkEnded(false);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_writeMutex);
        WriteLocked(std::vector<uint8_t>(options.handshake.begin(), options.handshake.end()),
                    options.handshakeChunks);
    }
    // Taken after the write lock is released; no code here holds both at once, so they cannot
    // deadlock. The flag is set after the handshake is written, so an event sent once
    // WaitForHandshake returns true follows it on the wire.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handshaken = true;
    m_changed.notify_all();
    return true;
}

void FakeDebuggee::ReadPackets() {
    std::vector<uint8_t> pending;
    bool framing = true;  // off once a length below the header shows the stream can no longer be cut up
    for (;;) {
        {
            // A debuggee that stops reading: the library's writes pile up in the socket buffers.
            std::unique_lock<std::mutex> lock(m_mutex);
            // Checked between receives only: a Receive already blocked when StopReading is called
            // still takes up to 4096 bytes. Close also ends this wait, so the destructor's join
            // does not hang on a paused reader.
            m_changed.wait(lock, [this] { return !m_paused || m_closing; });
        }
        uint8_t buffer[4096];
        const long got = platform::Receive(m_socket, buffer, sizeof buffer);
        if (got <= 0) {
            MarkEnded(true);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Stored before any cutting, so that ReceivedRaw also holds bytes that never form a
            // packet.
            m_raw.insert(m_raw.end(), buffer, buffer + got);
        }
        // Reading goes on after framing is lost, so that the bytes are still recorded and the end
        // of the connection is still noticed.
        if (!framing) continue;
        pending.insert(pending.end(), buffer, buffer + got);
        size_t offset = 0;
        // A receive may hold several packets or part of one. With 30 bytes pending and packets of
        // 11 and 25, the first is cut off, the remaining 19 are too few, and they wait for the
        // next receive.
        while (pending.size() - offset >= kPacketHeaderSize) {
            const uint8_t* header = pending.data() + offset;
            const int32_t length = LoadInt32(header);
            // A length of 0 would never move the offset on, and a negative one would become huge
            // in the casts below.
            if (length < static_cast<int32_t>(kPacketHeaderSize)) {
                framing = false;
                break;
            }
            if (pending.size() - offset < static_cast<size_t>(length)) break;
            RecordedCommand packet;
            packet.length = length;
            packet.id = LoadInt32(header + 4);
            packet.flags = header[8];
            // In a reply these two bytes hold the error code, so they name a command only when
            // flags is 0.
            packet.commandSet = header[9];
            packet.command = header[10];
            packet.data.assign(header + kPacketHeaderSize, header + length);
            offset += static_cast<size_t>(length);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Recorded before it is answered, so a test woken by this may run before the reply
                // has gone out.
                m_commands.push_back(packet);
                m_changed.notify_all();
            }
            if (packet.flags == 0) Respond(packet);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(offset));
    }
}

void FakeDebuggee::Respond(const RecordedCommand& command) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_handlers.find({command.commandSet, command.command});
        // The handler is copied under the lock but called outside it. The IDSizes handler of
        // AnswerStartup locks m_mutex itself, and a std::mutex must not be locked twice by one
        // thread.
        handler = found != m_handlers.end() ? found->second : m_default;
    }
    // Stands when neither a handler for the command nor a default is set.
    Answer answer = Answer::Error(JDWPError::NOT_IMPLEMENTED);
    if (handler) {
        // A throwing handler would end the whole test program from this thread; make it a failure instead.
        try {
            answer = handler(command);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "handler for " << int(command.commandSet) << "/" << int(command.command)
                          << " threw: " << e.what();
            answer = Answer::Error(JDWPError::INTERNAL);
        } catch (...) {
            ADD_FAILURE() << "handler for " << int(command.commandSet) << "/" << int(command.command)
                          << " threw";
            answer = Answer::Error(JDWPError::INTERNAL);
        }
    }
    // A handler can withhold the reply. It runs on the reading thread, so a slow one also holds up
    // the packets behind it.
    if (answer.reply) SendReply(command.id, answer.error, answer.data);
}

// The caller must hold m_writeMutex, which keeps a packet sent in pieces whole.
bool FakeDebuggee::WriteLocked(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces) {
    if (m_socket == platform::kInvalidSocket) return false;
    // True for an empty list as well. Past this point some piece is above 0, so the modulo below
    // has a divisor and the loop makes progress.
    if (std::all_of(pieces.begin(), pieces.end(), [](size_t piece) { return piece == 0; }))
        return platform::SendAll(m_socket, bytes.data(), bytes.size());
    size_t offset = 0;
    for (size_t next = 0; offset < bytes.size(); ++next) {
        // The sizes are used in turn: pieces 1 and 3 cut 9 bytes into 1, 3, 1, 3, 1. Zeros are
        // skipped.
        const size_t piece = std::min(pieces[next % pieces.size()], bytes.size() - offset);
        if (piece == 0) continue;
        if (!platform::SendAll(m_socket, bytes.data() + offset, piece)) return false;
        offset += piece;
    }
    return true;
}

bool FakeDebuggee::Closing() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closing;
}

void FakeDebuggee::MarkEnded(bool byPeer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ended = true;
    // The shutdown in Close also makes Receive return, which would look like the peer leaving if
    // m_closing were not asked.
    m_closedByPeer = byPeer && !m_closing;
    m_changed.notify_all();
}

bool FakeDebuggee::WaitForHandshake(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Without a start, or after the end, no handshake can come, so the wait stops early and the
    // flag tells which case it was.
    m_changed.wait_for(lock, bound, [&] { return !m_started || m_handshaken || m_ended; });
    return m_handshaken;
}

void FakeDebuggee::On(uint8_t commandSet, uint8_t command, Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[{commandSet, command}] = std::move(handler);
}

void FakeDebuggee::SetDefault(Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = std::move(handler);
}

void FakeDebuggee::AnswerStartup(StartupInfo info) {
    On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes, [this](const RecordedCommand&) {
        IdSizes sizes;
        {
            // The widths are read when the command arrives, because Start or Listen may set them
            // after this handler is registered. The other two handlers keep a copy of info.
            std::lock_guard<std::mutex> lock(m_mutex);
            sizes = m_idSizes;
        }
        return Answer::Ok(ByteBuilder()
                              .I32(sizes.field)
                              .I32(sizes.method)
                              .I32(sizes.object)
                              .I32(sizes.refType)
                              .I32(sizes.frame));
    });
    On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version, [info](const RecordedCommand&) {
        return Answer::Ok(ByteBuilder()
                              .String(info.description)
                              .I32(info.jdwpMajor)
                              .I32(info.jdwpMinor)
                              .String(info.vmVersion)
                              .String(info.vmName));
    });
    On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Capabilities, [info](const RecordedCommand&) {
        ByteBuilder body;
        for (bool capability : info.capabilities) body.Bool(capability);
        return Answer::Ok(body);
    });
}

bool FakeDebuggee::SendReply(int32_t id, int16_t error, const std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    return WriteLocked(EncodeReply(id, error, data), m_chunks);
}

bool FakeDebuggee::SendEvent(const ByteBuilder& body) {
    int32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Event IDs count down. Two threads sending at once get different IDs but may write them
        // in either order.
        id = m_nextEventId--;
    }
    std::lock_guard<std::mutex> lock(m_writeMutex);
    return WriteLocked(EncodeCommand(id, JEventSet::CmdSet, JEventSet::Cmd_Composite, body.Bytes()),
                       m_chunks);
}

bool FakeDebuggee::SendRaw(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    return WriteLocked(bytes, m_chunks);
}

void FakeDebuggee::SetChunks(std::vector<size_t> sizes) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // WriteLocked reads m_chunks under the same lock, so new sizes apply from the next packet and
    // never in the middle of one.
    m_chunks = std::move(sizes);
}

void FakeDebuggee::StopReading() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = true;
}

void FakeDebuggee::Close() {
    platform::SocketHandle socket = platform::kInvalidSocket;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the shutdowns, so that the worker they wake already sees that this side is
        // closing.
        m_closing = true;
        socket = m_socket;
    }
    m_changed.notify_all();
    // Shutdown, not Close: the reader may still be inside Receive or Accept on these handles; they are freed
    // after the join.
    platform::Shutdown(socket);
    platform::Shutdown(m_listener);
}

bool FakeDebuggee::WaitForCommands(size_t count, std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts recorded packets since the start, replies included, whereas WaitForCommand counts
    // commands only. After the end none can be added, so waiting on is pointless.
    m_changed.wait_for(lock, bound, [&] { return m_commands.size() >= count || m_ended; });
    return m_commands.size() >= count;
}

bool FakeDebuggee::WaitForCommand(uint8_t commandSet, uint8_t command, size_t count,
                                  std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto enough = [&] {
        return static_cast<size_t>(
                   std::count_if(m_commands.begin(), m_commands.end(), [&](const RecordedCommand& c) {
                       return c.flags == 0 && c.commandSet == commandSet && c.command == command;
                   })) >= count;
    };
    m_changed.wait_for(lock, bound, [&] { return enough() || m_ended; });
    return enough();
}

bool FakeDebuggee::WaitForClosedByPeer(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, bound, [&] { return !m_started || m_ended; });
    // False on a timeout too, not only when this side closed.
    return m_closedByPeer;
}

std::vector<RecordedCommand> FakeDebuggee::Commands() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A copy made under the lock, so the caller can walk it while the worker adds more.
    return m_commands;
}

std::vector<RecordedCommand> FakeDebuggee::CommandsOf(uint8_t commandSet, uint8_t command) const {
    std::vector<RecordedCommand> found;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::copy_if(m_commands.begin(), m_commands.end(), std::back_inserter(found),
                 [&](const RecordedCommand& c) {
                     return c.flags == 0 && c.commandSet == commandSet && c.command == command;
                 });
    return found;
}

std::vector<uint8_t> FakeDebuggee::LastDataOf(uint8_t commandSet, uint8_t command) const {
    const std::vector<RecordedCommand> found = CommandsOf(commandSet, command);
    // Empty both when the command never came and when it came without data; CountOf tells the two
    // apart.
    return found.empty() ? std::vector<uint8_t>() : found.back().data;
}

size_t FakeDebuggee::CountOf(uint8_t commandSet, uint8_t command) const {
    return CommandsOf(commandSet, command).size();
}

std::vector<uint8_t> FakeDebuggee::ReceivedRaw() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_raw;
}

}  // namespace zjdwp::test
