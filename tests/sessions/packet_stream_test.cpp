// One side's bytes taken apart into the handshake and packets however the connection cuts them, and what
// is no JDWP handed on as raw bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/fake_debuggee.h"
#include "tools/record/packet_stream.h"
#include "tools/record/session_format.h"
#include "zjdwp/zjdwp.h"

namespace zrecord::test {
namespace {

using zjdwp::test::ByteBuilder;
using zjdwp::test::EncodeCommand;
using zjdwp::test::EncodeReply;

// Keeps what a PacketStream hands on, so a test can compare it once the whole stream has been fed.
// One Seen serves one run, since nothing here resets it.
struct Seen : PacketStream::Sink {
    void Handshake() override { ++handshakes; }
    // Copies the bytes, so the later comparison does not depend on the pointer staying valid after
    // the call.
    void Packet(const uint8_t* bytes, size_t count) override { packets.emplace_back(bytes, bytes + count); }
    // Appends, so raw bytes handed on in several calls compare equal to the same bytes handed on
    // in one.
    void Raw(const uint8_t* bytes, size_t count) override { raw.insert(raw.end(), bytes, bytes + count); }
    int handshakes = 0;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> raw;
};

std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<uint8_t> kHandshakeBytes(kHandshake, kHandshake + kHandshakeSize);

TEST(PacketStream, FramesTheSameHoweverTheStreamIsCut) {
    // Commands and replies, with and without data. The last has 3000 bytes of data after its
    // 11-byte header, so even pieces of 1000 cut it.
    const std::vector<std::vector<uint8_t>> packets = {
        EncodeCommand(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes, {}),
        EncodeReply(1, 0, ByteBuilder().I32(8).I32(8).I32(8).I32(8).I32(8).Bytes()),
        EncodeReply(2, JDWPError::INVALID_SLOT, {}),
        EncodeCommand(3, JStringReference::CmdSet, JStringReference::Cmd_Value,
                      std::vector<uint8_t>(3000, 7)),
    };
    const std::vector<uint8_t> stream = Joined({kHandshakeBytes, Joined(packets)});
    // The sizes fall around the form's own borders: the header has 11 bytes and the handshake 14.
    // A first piece of 14 ends exactly with the handshake, while one of 15 also brings the first
    // byte of the next packet's length.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{10}, size_t{11}, size_t{12}, size_t{14}, size_t{15},
                         size_t{1000}, stream.size()}) {
        PacketStream framer;
        Seen seen;
        for (size_t at = 0; at < stream.size(); at += piece)
            framer.Feed(stream.data() + at, std::min(piece, stream.size() - at), seen);
        framer.Finish(seen);
        EXPECT_EQ(seen.handshakes, 1) << piece;
        EXPECT_EQ(seen.packets, packets) << piece;
        EXPECT_TRUE(seen.raw.empty()) << piece;
        EXPECT_TRUE(framer.Handshaken());
    }
}

// From the first byte that breaks the form, every byte goes on as raw bytes, none lost and none twice.
TEST(PacketStream, HandsOnWhatIsNoJdwpAsRawBytes) {
    const std::vector<uint8_t> packet = EncodeCommand(1, 1, 1, {});
    // The length field reads 5, but a length counts the 11-byte header too, so no packet can have
    // it.
    const std::vector<uint8_t> shortLength = {0, 0, 0, 5, 1, 2, 3};
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        size_t packets;
        std::vector<uint8_t> raw;
    };
    // Agrees with the handshake for nine bytes and differs at the tenth. Fed byte by byte, those
    // nine must still come out as raw.
    const std::vector<uint8_t> otherHandshake = {'J', 'D', 'W', 'P', '-', 'H', 'a', 'n', 'd', 'x'};
    // In the second case the well-formed packet after the bad length is expected as raw too:
    // framing does not resume.
    const Case cases[] = {
        {"another handshake", Joined({otherHandshake, packet}), 0, Joined({otherHandshake, packet})},
        {"a length below the header's", Joined({kHandshakeBytes, packet, shortLength, packet}), 1,
         Joined({shortLength, packet})},
        {"a packet cut off by the end",
         Joined({kHandshakeBytes, packet, {0, 0, 0, 20, 9}}),
         1,
         {0, 0, 0, 20, 9}},
        {"a handshake cut off by the end", {'J', 'D', 'W'}, 0, {'J', 'D', 'W'}},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{3}, c.stream.size()}) {
            PacketStream framer;
            Seen seen;
            for (size_t at = 0; at < c.stream.size(); at += piece)
                framer.Feed(c.stream.data() + at, std::min(piece, c.stream.size() - at), seen);
            // The two cut-off cases need this call: until the end is known, their bytes could
            // still be the start of something whole.
            framer.Finish(seen);
            EXPECT_EQ(seen.packets.size(), c.packets) << c.what << " in pieces of " << piece;
            EXPECT_EQ(seen.raw, c.raw) << c.what << " in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace zrecord::test
