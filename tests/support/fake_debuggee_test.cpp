/*
 * Checks the scripted debuggee, the byte builder and the byte reader against bytes written out by
 * hand. In a socket test, Listener plays the library's side on the test thread: it accepts the
 * fake's connection, speaks first in the handshake, sends commands and compares whatever comes
 * back, while the fake reads and answers on a thread of its own. Handlers, cuts and options are
 * set before Start, and packets flow only after the handshake. Where both objects exist, the
 * Listener is declared first, so the fake is destroyed, and its thread joined, before the
 * listening side closes its sockets. The last two tests use no sockets.
 */
#include "tests/support/fake_debuggee.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "tests/support/byte_builder.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Keeps the order of the parts, so that several packets can go out in one write and be compared
// with ReceivedRaw, which has no packet boundaries.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The bare characters, with neither a terminating zero nor the four-byte length that ByteBuilder's
// String puts in front.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The library's half of a connection, written here on the platform sockets so that the fake is checked
// against bytes laid down by hand. A watchdog shuts the sockets down if a test stalls, so a broken fake fails
// the test instead of hanging it.
class Listener {
  public:
    // Port 0 lets the system choose a free port, which BoundName then reads back. GoogleTest's
    // fatal assertions cannot be used in a constructor, so a failure here is recorded and the
    // set-up goes on.
    Listener() {
        platform::SocketAddress address;
        EXPECT_TRUE(platform::ResolveNumeric("127.0.0.1", 0, &address));
        m_listener = platform::OpenStreamSocket(address.family);
        EXPECT_TRUE(platform::Bind(m_listener, address));
        // Listening starts here rather than in Accept, so a fake can connect as soon as the object
        // exists, even if Accept is never called.
        EXPECT_TRUE(platform::Listen(m_listener, 1));
        std::string host;
        EXPECT_TRUE(platform::BoundName(m_listener, &host, &m_port));
        // Started last, after m_listener has its final value, so the thread can read that handle
        // without racing the set-up.
        m_watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate also covers a destructor that finishes before this wait begins. On a
            // timeout the mutex is held again, which makes the read of m_peer below agree with
            // Accept.
            if (m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; })) return;
            ADD_FAILURE() << "test stalled";
            // Shut down, not closed: the test thread may still be using these handles, and the
            // destructor closes them once this thread is joined.
            platform::Shutdown(m_listener);
            platform::Shutdown(m_peer);
        });
    }
    ~Listener() {
        {
            // Setting the flag under the mutex keeps the change from falling between the
            // watchdog's check and its sleep, where the notification would be lost and the join
            // would last the full 30 seconds.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        // Joined before the handles are closed, so the watchdog cannot shut down a handle that has
        // been freed or reused.
        m_watchdog.join();
        platform::Close(m_peer);
        platform::Close(m_listener);
    }

    uint16_t Port() const { return m_port; }

    bool Accept() {
        // The blocking call stays outside the lock. The watchdog must take the mutex again when
        // its wait times out, so holding it here would keep it from ever ending a stalled accept.
        const platform::SocketHandle peer = platform::Accept(m_listener);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_peer = peer;
        // Without this the system may gather small writes, and the pieces that Send cuts would be
        // joined before they leave.
        if (peer != platform::kInvalidSocket) platform::SetNoDelay(peer);
        return peer != platform::kInvalidSocket;
    }

    // Sends `text` as the library's handshake and returns the answer: 14 bytes, fewer if the peer closed.
    std::string Handshake(const std::string& text = "JDWP-Handshake") {
        // The result is ignored because the fake may already have closed; Read then reports that
        // as a short or empty answer, which the refusal cases expect.
        Send(Text(text));
        const Bytes answer = Read(14);
        return std::string(answer.begin(), answer.end());
    }

    bool Send(const Bytes& bytes, const std::vector<size_t>& pieces = {}) {
        size_t offset = 0;
        // Sizes are used in a cycle and the last piece is trimmed: 31 bytes under {12, 3} go out
        // as 12, 3, 12, 3 and 1. A zero size only moves on to the next one, so at least one size
        // must be nonzero for the loop to end.
        for (size_t next = 0; offset < bytes.size(); ++next) {
            size_t piece = pieces.empty() ? bytes.size() : pieces[next % pieces.size()];
            piece = std::min(piece, bytes.size() - offset);
            if (!platform::SendAll(m_peer, bytes.data() + offset, piece)) return false;
            offset += piece;
        }
        return true;
    }

    // Exactly `count` bytes, fewer when the peer closed.
    Bytes Read(size_t count) {
        Bytes bytes(count);
        size_t have = 0;
        while (have < count) {
            // One receive may return less than was asked for, so the loop goes on from where it
            // stopped. A close and an error both end it, and the caller sees only the shorter
            // result.
            const long got = platform::Receive(m_peer, bytes.data() + have, count - have);
            if (got <= 0) break;
            have += static_cast<size_t>(got);
        }
        bytes.resize(have);
        return bytes;
    }

    // One whole packet, header included; cut short when the peer closed.
    Bytes ReadPacket() {
        Bytes packet = Read(kPacketHeaderSize);
        if (packet.size() < kPacketHeaderSize) return packet;
        // The length is big-endian and counts the header: 0, 0, 0, 22 means 11 more bytes to read.
        // Each byte is widened before its shift, so a high top byte cannot overflow an int.
        const size_t length = (size_t{packet[0]} << 24) | (size_t{packet[1]} << 16) |
                              (size_t{packet[2]} << 8) | size_t{packet[3]};
        // A packet of 11 has no data. A smaller length must stop here too, or the unsigned
        // subtraction below would wrap to a huge count.
        if (length <= kPacketHeaderSize) return packet;
        const Bytes data = Read(length - kPacketHeaderSize);
        packet.insert(packet.end(), data.begin(), data.end());
        return packet;
    }

    // Blocks until a byte arrives or the connection ends. A byte that does arrive is consumed, so
    // call this only when no more packets are expected.
    bool PeerClosed() { return Read(1).empty(); }

    // Ends the connection as the library does (a FIN); the handle is freed by the destructor.
    void Disconnect() { platform::Shutdown(m_peer); }

  private:
    platform::SocketHandle m_listener = platform::kInvalidSocket;
    // Accept writes this under m_mutex because the watchdog reads it; the test thread, its only
    // writer, reads it without the lock.
    platform::SocketHandle m_peer = platform::kInvalidSocket;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_watchdog;
};

TEST(FakeDebuggee, AnswersCommandsAndRecordsThemAsTheyCame) {
    Listener library;
    FakeDebuggee fake;
    fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version, [](const RecordedCommand& command) {
        return Answer::Ok(ByteBuilder().String("echo").Raw(command.data));
    });
    // Leaves id 6 open, so that the test can answer it later through SendReply.
    fake.On(JThreadReference::CmdSet, JThreadReference::Cmd_Name,
            [](const RecordedCommand&) { return Answer::None(); });
    fake.Start(library.Port());
    ASSERT_TRUE(library.Accept());
    EXPECT_EQ(library.Handshake(), "JDWP-Handshake");
    ASSERT_TRUE(fake.WaitForHandshake());

    const Bytes answered = {0, 0, 0, 14, 0, 0, 0, 5, 0, 1, 1, 0xAA, 0xBB, 0xCC};  // VirtualMachine.Version
    const Bytes unanswered = {0, 0, 0, 11, 0, 0, 0, 6, 0, 11, 1};                 // ThreadReference.Name
    const Bytes unhandled = {0, 0, 0, 11, 0, 0, 0, 7, 0, 9, 9};          // ObjectReference.IsCollected
    ASSERT_TRUE(library.Send(Join({answered, unanswered, unhandled})));  // one write, three packets
    // The length is 22: 11 for the header, 4 for the string's length, 4 for "echo" and the 3 bytes
    // of the command's own data.
    EXPECT_EQ(library.ReadPacket(),
              (Bytes{0, 0, 0, 22, 0, 0, 0, 5, 0x80, 0, 0, 0, 0, 0, 4, 'e', 'c', 'h', 'o', 0xAA, 0xBB, 0xCC}));
    // Nothing for id 6: the next bytes are the answer to id 7, NOT_IMPLEMENTED.
    EXPECT_EQ(library.ReadPacket(), (Bytes{0, 0, 0, 11, 0, 0, 0, 7, 0x80, 0, 99}));

    // A negative error code shows the 16-bit two's complement form on the wire: -2 becomes FF FE.
    ASSERT_TRUE(fake.SendReply(6, -2, {1}));
    EXPECT_EQ(library.ReadPacket(), (Bytes{0, 0, 0, 12, 0, 0, 0, 6, 0x80, 0xFF, 0xFE, 1}));
    // The first event has 5 bytes of body, hence length 16, and the second none, hence 11. Their
    // ids count down from 7FFFFFFF to 7FFFFFFE.
    ASSERT_TRUE(fake.SendEvent(ByteBuilder().U8(2).I32(1)));
    ASSERT_TRUE(fake.SendEvent(ByteBuilder()));
    EXPECT_EQ(library.ReadPacket(), (Bytes{0, 0, 0, 16, 0x7F, 0xFF, 0xFF, 0xFF, 0, 64, 100, 2, 0, 0, 0, 1}));
    EXPECT_EQ(library.ReadPacket(), (Bytes{0, 0, 0, 11, 0x7F, 0xFF, 0xFF, 0xFE, 0, 64, 100}));

    // Commands are recorded on the fake's thread, so the test waits for the count before it takes
    // the copy.
    ASSERT_TRUE(fake.WaitForCommands(3));
    const std::vector<RecordedCommand> commands = fake.Commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].length, 14);
    EXPECT_EQ(commands[0].id, 5);
    EXPECT_EQ(commands[0].flags, 0);
    EXPECT_EQ(commands[0].commandSet, JVirtualMachine::CmdSet);
    EXPECT_EQ(commands[0].command, JVirtualMachine::Cmd_Version);
    EXPECT_EQ(commands[0].data, (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(commands[1].id, 6);
    EXPECT_TRUE(commands[1].data.empty());
    EXPECT_EQ(commands[2].commandSet, JObjectReference::CmdSet);
    EXPECT_EQ(fake.CountOf(JThreadReference::CmdSet, JThreadReference::Cmd_Name), 1u);
    EXPECT_EQ(fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes), 0u);
    EXPECT_EQ(fake.LastDataOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version),
              (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_TRUE(fake.LastDataOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes).empty());
    ASSERT_EQ(fake.CommandsOf(JObjectReference::CmdSet, JObjectReference::Cmd_IsCollected).size(), 1u);
    EXPECT_EQ(fake.CommandsOf(JObjectReference::CmdSet, JObjectReference::Cmd_IsCollected)[0].id, 7);
    EXPECT_EQ(fake.ReceivedRaw(), Join({answered, unanswered, unhandled}));

    library.Disconnect();
    EXPECT_TRUE(fake.WaitForClosedByPeer());
}

TEST(FakeDebuggee, AnswersTheStartupExchange) {
    Listener library;
    FakeDebuggee fake;
    StartupInfo info;
    info.description = "d";
    info.vmVersion = "17";
    info.vmName = "vm";
    info.capabilities = {true, false, false, true, false, false, true};
    fake.AnswerStartup(info);
    Options options;
    // In order: field, method, object, reference type and frame IDs. All five differ, so two sizes
    // swapped in the answer would show.
    options.idSizes = IdSizes{4, 8, 2, 1, 3};
    fake.Start(library.Port(), options);
    ASSERT_TRUE(library.Accept());
    ASSERT_EQ(library.Handshake(), "JDWP-Handshake");

    ASSERT_TRUE(library.Send(Bytes{0, 0, 0, 11, 0, 0, 0, 0, 0, 1, 7}));
    EXPECT_EQ(library.ReadPacket(), (Bytes{0, 0, 0, 31, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 4, 0,
                                           0, 0, 8, 0,  0, 0, 2, 0, 0,    0, 1, 0, 0, 0, 3}));
    ASSERT_TRUE(library.Send(Bytes{0, 0, 0, 11, 0, 0, 0, 1, 0, 1, 1}));
    // 36 is the header's 11 plus 5 for "d", 4 for each version number and 6 each for "17" and
    // "vm", every string carrying a four-byte length.
    EXPECT_EQ(library.ReadPacket(), (Bytes{0, 0, 0, 36, 0, 0, 0, 1, 0x80, 0,   0,   0, 0, 0, 1, 'd', 0,  0, 0,
                                           1, 0, 0, 0,  4, 0, 0, 0, 2,    '1', '7', 0, 0, 0, 2, 'v', 'm'}));
    ASSERT_TRUE(library.Send(Bytes{0, 0, 0, 11, 0, 0, 0, 2, 0, 1, 12}));
    EXPECT_EQ(library.ReadPacket(), (Bytes{0, 0, 0, 18, 0, 0, 0, 2, 0x80, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

// Both directions under the same cut: the fake's answers and handshake leave in these pieces, and the
// library's packets reach the fake in them.
TEST(FakeDebuggee, KeepsPacketsWholeUnderAnyCut) {
    // The cuts go byte by byte, split the header, end exactly at it, run one byte past it, include
    // an empty piece, and exceed everything sent.
    const std::vector<std::vector<size_t>> cuts = {{1}, {5}, {11}, {12, 3}, {2, 0, 9}, {4096}};
    for (const std::vector<size_t>& cut : cuts) {
        SCOPED_TRACE(::testing::PrintToString(cut));
        Listener library;
        FakeDebuggee fake;
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Modifiers,
                [](const RecordedCommand& command) { return Answer::Ok(command.data); });
        Options options;
        // The handshake answer and the later packets are cut by separate settings, so both are
        // given the same sizes.
        options.handshakeChunks = cut;
        fake.SetChunks(cut);
        fake.Start(library.Port(), options);
        ASSERT_TRUE(library.Accept());
        EXPECT_EQ(library.Handshake(), "JDWP-Handshake");

        const Bytes first = {0, 0, 0, 19, 0, 0, 1, 0, 0, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8};
        const Bytes second = {0, 0, 0, 12, 0, 0, 1, 1, 0, 2, 3, 9};
        ASSERT_TRUE(library.Send(Join({first, second}), cut));
        EXPECT_EQ(library.ReadPacket(), (Bytes{0, 0, 0, 19, 0, 0, 1, 0, 0x80, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(library.ReadPacket(), (Bytes{0, 0, 0, 12, 0, 0, 1, 1, 0x80, 0, 0, 9}));
        ASSERT_TRUE(fake.WaitForCommand(JReferenceType::CmdSet, JReferenceType::Cmd_Modifiers, 2));
        const std::vector<RecordedCommand> commands = fake.Commands();
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(commands[1].data, (Bytes{9}));
    }
}

TEST(FakeDebuggee, HandshakeRefusals) {
    struct Case {
        const char* name;
        Options options;
        std::string libraryText;
        std::string answer;  // what reaches the library
        // Whether the fake sent its configured answer, not whether that answer was right; hence
        // true for the wrong one.
        bool handshaken;
    };
    Options wrongAnswer;
    wrongAnswer.handshake = "JDWP-HANDSHAKE";
    Options closing;
    closing.closeBeforeHandshake = true;
    // The library's wrong text has the full 14 bytes and differs only in the last, so the fake
    // must refuse it by content rather than wait for more.
    const Case cases[] = {
        {"fake answers wrongly", wrongAnswer, "JDWP-Handshake", "JDWP-HANDSHAKE", true},
        {"fake closes before the handshake", closing, "JDWP-Handshake", "", false},
        {"library speaks wrongly", Options{}, "JDWP-Handshak!", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener library;
        FakeDebuggee fake;
        fake.Start(library.Port(), c.options);
        ASSERT_TRUE(library.Accept());
        EXPECT_EQ(library.Handshake(c.libraryText), c.answer);
        EXPECT_EQ(fake.WaitForHandshake(), c.handshaken);
        // WaitForClosedByPeer is true only if the library's side ends first. In the refused cases
        // the fake has already closed, so it must report false.
        if (c.handshaken) {
            library.Disconnect();
            EXPECT_TRUE(fake.WaitForClosedByPeer());
        } else {
            EXPECT_TRUE(library.PeerClosed());
            EXPECT_FALSE(fake.WaitForClosedByPeer());
        }
        EXPECT_TRUE(fake.ReceivedRaw().empty());
    }
}

TEST(FakeDebuggee, EndsCleanlyAtAnyPoint) {
    {
        FakeDebuggee idle;
        EXPECT_FALSE(idle.WaitForHandshake());
        EXPECT_FALSE(idle.SendEvent(ByteBuilder()));
    }
    {
        // Connected into the backlog, waiting for a handshake that never comes.
        Listener library;
        // Destroyed before the Listener, perhaps while its thread still waits for the handshake
        // text; the destructor must end that wait to be able to join.
        FakeDebuggee waiting;
        waiting.Start(library.Port());
    }
    {
        // A port bound but never listened on refuses connections, and no other test can take it meanwhile
        // (a closed listener's port could be bound again by a test running beside this one).
        platform::SocketAddress address;
        ASSERT_TRUE(platform::ResolveNumeric("127.0.0.1", 0, &address));
        const platform::SocketHandle bound = platform::OpenStreamSocket(address.family);
        ASSERT_TRUE(platform::Bind(bound, address));
        std::string host;
        uint16_t deadPort = 0;
        ASSERT_TRUE(platform::BoundName(bound, &host, &deadPort));
        FakeDebuggee refused;
        refused.Start(deadPort);
        EXPECT_FALSE(refused.WaitForHandshake());
        EXPECT_FALSE(refused.WaitForClosedByPeer());
        // Kept open until the connection attempt has failed, so the port stays taken throughout.
        platform::Close(bound);
    }

    Listener library;
    FakeDebuggee closed;
    closed.Start(library.Port());
    ASSERT_TRUE(library.Accept());
    ASSERT_EQ(library.Handshake(), "JDWP-Handshake");
    closed.Close();
    EXPECT_TRUE(library.PeerClosed());
    EXPECT_FALSE(closed.WaitForClosedByPeer());
    EXPECT_FALSE(closed.SendRaw({0}));
}

TEST(ByteBuilder, WritesBigEndianValuesAndIdsOfTheAnnouncedSizes) {
    EXPECT_EQ(ByteBuilder().U8(0xFE).Bool(true).Bool(false).I16(-2).I32(0x01020304).I64(-1).Bytes(),
              (Bytes{0xFE, 1, 0, 0xFF, 0xFE, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The length counts bytes, not characters: the accented letter takes two in UTF-8, so the
    // second string has length 3.
    EXPECT_EQ(ByteBuilder().String("").String("h\xC3\xA9").Bytes(),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 3, 'h', 0xC3, 0xA9}));

    struct IdCase {
        uint64_t value;
        int size;
        Bytes wire;
        // Differs from the value when the size is too small: four bytes keep only the low half,
        // 55667788, and a size of 0 writes nothing and reads back as 0.
        std::optional<uint64_t> readBack;
    };
    const IdCase ids[] = {
        {0x1122334455667788, 8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, 0x1122334455667788},
        {0x1122334455667788, 4, {0x55, 0x66, 0x77, 0x88}, 0x55667788},
        {0x0102, 2, {0x01, 0x02}, 0x0102},
        {7, 0, {}, 0},
        {7, 9, {0, 0, 0, 0, 0, 0, 0, 0, 7}, std::nullopt},  // too wide to read back
    };
    for (const IdCase& id : ids) {
        EXPECT_EQ(ByteBuilder().Id(id.value, id.size).Bytes(), id.wire) << id.size;
        EXPECT_EQ(ByteReader(id.wire).Id(id.size), id.readBack) << id.size;
    }

    const IdSizes mixed{2, 8, 4, 4, 1};
    ByteBuilder body(mixed);
    // The location is a tag byte, a type ID and a method ID in the announced sizes, here 4 and 8
    // bytes, and an index of 8 bytes whatever the sizes; 300 ends in 01 2C.
    body.ObjectID(0xA1).RefTypeID(0xB2).MethodID(0xC3).FieldID(0xD4).FrameID(0xE5).Location(1, 0x10, 0x20,
                                                                                            300);
    EXPECT_EQ(body.Bytes(),
              (Bytes{0, 0, 0, 0xA1, 0, 0, 0, 0xB2, 0, 0, 0, 0,    0, 0, 0, 0xC3, 0, 0xD4, 0xE5, 1,
                     0, 0, 0, 0x10, 0, 0, 0, 0,    0, 0, 0, 0x20, 0, 0, 0, 0,    0, 0,    1,    0x2C}));
    // The bytes carry no widths, so the reader must be given the same sizes as the builder.
    ByteReader in(body.Bytes(), mixed);
    EXPECT_EQ(in.ObjectID(), 0xA1u);
    EXPECT_EQ(in.RefTypeID(), 0xB2u);
    EXPECT_EQ(in.MethodID(), 0xC3u);
    EXPECT_EQ(in.FieldID(), 0xD4u);
    EXPECT_EQ(in.FrameID(), 0xE5u);
    EXPECT_EQ(in.Location(), (WireLocation{1, 0x10, 0x20, 300}));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Failed());
}

TEST(ByteReader, FailsPastTheEndAndStaysFailed) {
    // The final 0x80 shows that a nonzero byte other than 1 also reads as true; the next read
    // finds nothing left.
    ByteReader values(Bytes{0xFF, 0xFE, 0, 0, 0, 2, 'h', 'i', 0x80});
    EXPECT_EQ(values.I16(), -2);
    EXPECT_EQ(values.String(), "hi");
    EXPECT_EQ(values.Bool(), true);
    EXPECT_EQ(values.U8(), std::nullopt);
    EXPECT_TRUE(values.Failed());

    // The string claims 5 bytes and only 3 follow. The failed read also gives back the four length
    // bytes, so 7 remain.
    ByteReader shortString(Bytes{0, 0, 0, 5, 'a', 'b', 1});
    EXPECT_EQ(shortString.String(), std::nullopt);
    EXPECT_EQ(shortString.Remaining(), 7u);     // nothing consumed
    EXPECT_EQ(shortString.U8(), std::nullopt);  // sticky, though bytes remain

    // A length of -1 must fail rather than be taken as a huge unsigned count.
    ByteReader negative(Bytes{0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(negative.String(), std::nullopt);

    // Holds the tag and a four-byte type ID but no method ID or index. The location fails as a
    // whole, leaving all 5 bytes unread.
    ByteReader shortLocation(ByteBuilder(IdSizes{8, 8, 8, 4, 8}).U8(1).RefTypeID(3).Bytes(),
                             IdSizes{8, 8, 8, 4, 8});
    EXPECT_EQ(shortLocation.Location(), std::nullopt);
    EXPECT_EQ(shortLocation.Remaining(), 5u);

    // Sixteen bytes are enough for nine, so it is the width that fails here, and the failure then
    // holds for the two-byte read as well.
    ByteReader wide(Bytes(16, 0));
    EXPECT_EQ(wide.Id(9), std::nullopt);
    EXPECT_EQ(wide.Raw(2), std::nullopt);
}

}  // namespace
}  // namespace zjdwp::test
