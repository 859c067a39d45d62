// A scripted debuggee for unit tests: it connects to the library's listening connector over loopback, as the
// database server's debugging agent does, answers commands through handlers and records every byte it
// receives. It frames packets itself, so that it checks the library's wire form instead of sharing it.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/socket.h"
#include "tests/support/byte_builder.h"

namespace zjdwp::test {

// The framing, which the fake does itself; the numbers of commands and errors are the protocol table's.
constexpr size_t kPacketHeaderSize = 11;
constexpr uint8_t kReplyFlag = 0x80;

// One packet the library sent, as it crossed the wire. The library sends only commands; a packet with a
// nonzero flags byte is recorded as it came (bytes 9 and 10 then hold an error code) and not answered.
struct RecordedCommand {
    int32_t length = 0;
    int32_t id = 0;
    uint8_t flags = 0;
    uint8_t commandSet = 0;
    uint8_t command = 0;
    std::vector<uint8_t> data;
};

// Whole packets, header included, for SendRaw.
std::vector<uint8_t> EncodeCommand(int32_t id, uint8_t commandSet, uint8_t command,
                                   const std::vector<uint8_t>& data);
std::vector<uint8_t> EncodeReply(int32_t id, int16_t error, const std::vector<uint8_t>& data);

// What the fake answers to a command.
struct Answer {
    bool reply = true;  // false: send nothing (the test may answer later with SendReply)
    int16_t error = 0;
    std::vector<uint8_t> data;

    static Answer Ok(const ByteBuilder& body) { return Answer{true, 0, body.Bytes()}; }
    static Answer Ok(std::vector<uint8_t> data = {}) { return Answer{true, 0, std::move(data)}; }
    static Answer Error(int16_t code) { return Answer{true, code, {}}; }
    static Answer None() { return Answer{false, 0, {}}; }
};

struct Options {
    std::string address = "127.0.0.1";
    std::string handshake = "JDWP-Handshake";  // what it answers with (a wrong one for refusal tests)
    bool closeBeforeHandshake = false;         // connect, then close at once
    std::vector<size_t> handshakeChunks;  // cut the handshake answer into these pieces (empty: one write)
    IdSizes idSizes;                      // announced by the built-in IDSizes answer
};

// What the built-in Version and Capabilities answers announce.
struct StartupInfo {
    std::string description = "Fake debuggee";
    int32_t jdwpMajor = 1;
    int32_t jdwpMinor = 4;
    std::string vmVersion = "1.0";
    std::string vmName = "Fake VM";
    // canWatchFieldModification, canWatchFieldAccess, canGetBytecodes, canGetSyntheticAttribute,
    // canGetOwnedMonitorInfo, canGetCurrentContendedMonitor, canGetMonitorInfo
    std::array<bool, 7> capabilities{};
};

class FakeDebuggee {
  public:
    using Handler = std::function<Answer(const RecordedCommand&)>;

    FakeDebuggee();
    // Closes the connection and joins the reader; safe at any point, before Start included.
    ~FakeDebuggee();
    FakeDebuggee(const FakeDebuggee&) = delete;
    FakeDebuggee& operator=(const FakeDebuggee&) = delete;

    // Connects in the background and does the handshake there, returning at once: the library's Accept runs
    // meanwhile on the test's thread. Only the first call counts.
    void Start(uint16_t port, Options options = {});
    // The other way round, for the library's attaching connector: listens on the options' address at a port
    // the system chooses and converses with the one debugger that connects, in the background. The port, or
    // 0 when it cannot listen.
    uint16_t Listen(Options options = {});
    // True once the library's handshake text matched and the fake has sent its answer (the configured one,
    // right or wrong); false at once when the connection ended before that, or when the bound passes.
    bool WaitForHandshake(std::chrono::milliseconds bound = std::chrono::seconds(10));

    // Answers to (command set, command); handlers run on the fake's reader thread and may call the Send
    // functions and Close. Unhandled commands get error 99 (NOT_IMPLEMENTED) unless SetDefault says
    // otherwise.
    void On(uint8_t commandSet, uint8_t command, Handler handler);
    void SetDefault(Handler handler);
    // Built-in answers for the library's start-up exchange: VirtualMachine IDSizes (with options.idSizes),
    // Version and Capabilities.
    void AnswerStartup(StartupInfo info = {});

    // Writes from any thread, never interleaved with another packet; false when the bytes could not be
    // written (not connected, closed). Event packets are composite event commands with ids counting down
    // from 0x7fffffff, so that they never meet the library's own ids in a test.
    bool SendReply(int32_t id, int16_t error, const std::vector<uint8_t>& data);
    bool SendEvent(const ByteBuilder& body);
    bool SendRaw(const std::vector<uint8_t>& bytes);  // as they are: bad headers, partial packets
    // Cuts every later write into separate sends of these sizes, cycling from the start for each packet
    // (e.g. {1} byte by byte, {11, 1000} header apart from data); empty: one send per packet. TCP_NODELAY is
    // set, so the pieces leave as separate segments, though a reader that lags may still find them joined.
    void SetChunks(std::vector<size_t> sizes);
    // Reads nothing more after the packet at hand (until Close), as a debuggee that hangs would.
    void StopReading();
    // Ends both directions at once; the reader thread then stops.
    void Close();

    bool WaitForCommands(size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10));
    bool WaitForCommand(uint8_t commandSet, uint8_t command, size_t count = 1,
                        std::chrono::milliseconds bound = std::chrono::seconds(10));
    // True once the library closed its side; false at once when the fake closed first, or when the bound
    // passes.
    bool WaitForClosedByPeer(std::chrono::milliseconds bound = std::chrono::seconds(10));

    std::vector<RecordedCommand> Commands() const;  // every packet received, in order
    // The commands of that command set and command, in order; the data of the last of them (none: empty).
    std::vector<RecordedCommand> CommandsOf(uint8_t commandSet, uint8_t command) const;
    std::vector<uint8_t> LastDataOf(uint8_t commandSet, uint8_t command) const;
    size_t CountOf(uint8_t commandSet, uint8_t command) const;
    std::vector<uint8_t> ReceivedRaw() const;  // every byte received after the handshake

  private:
    void Run(platform::SocketAddress address, Options options);
    void Serve(Options options);
    // Everything after the connection is made: the handshake, then the packets.
    void Converse(const Options& options);
    bool Handshake(const Options& options);
    void ReadPackets();
    void Respond(const RecordedCommand& command);
    bool Closing() const;
    void MarkEnded(bool byPeer);
    bool WriteLocked(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces);

    platform::SocketHandle m_socket = platform::kInvalidSocket;    // set by Start before the thread exists
    platform::SocketHandle m_listener = platform::kInvalidSocket;  // set by Listen before the thread exists
    std::thread m_thread;

    // Guards everything below up to the write mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_closing = false;
    bool m_handshaken = false;
    bool m_ended = false;
    bool m_closedByPeer = false;
    bool m_paused = false;
    IdSizes m_idSizes;
    std::map<std::pair<uint8_t, uint8_t>, Handler> m_handlers;
    Handler m_default;
    std::vector<RecordedCommand> m_commands;
    std::vector<uint8_t> m_raw;
    int32_t m_nextEventId = 0x7fffffff;

    // Held for the whole of one packet's sends, never while a handler runs.
    std::mutex m_writeMutex;
    std::vector<size_t> m_chunks;
};

}  // namespace zjdwp::test
