// The session file: what the recorder writes reads back as it was written, and a file that is no session,
// of a later format, damaged or cut short anywhere is refused with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sessions/session_kit.h"
#include "tests/support/byte_builder.h"
#include "tests/support/fake_debuggee.h"
#include "zjdwp/zjdwp.h"

namespace zrecord::test {
namespace {

using zjdwp::test::ByteBuilder;
using zjdwp::test::EncodeCommand;
using zjdwp::test::EncodeReply;

// These widths match the ones IdSizesReply carries. The fifth differs from the other four, so a
// check of index 4 notices when the order changes.
const uint8_t kSizes[5] = {8, 8, 8, 8, 4};

// With no body, the packet is a bare header of 11 bytes. The byte offsets used in the tests below
// depend on that length.
std::vector<uint8_t> IdSizesCommand() {
    return EncodeCommand(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes, {});
}
// Carries the command's ID, 1, and error 0, which makes it the answer to that command. Five 4-byte
// widths after the 11-byte header give 31 bytes.
std::vector<uint8_t> IdSizesReply() {
    return EncodeReply(1, 0, ByteBuilder().I32(8).I32(8).I32(8).I32(8).I32(4).Bytes());
}

// Every kind of record, as the relay writes them.
std::vector<uint8_t> WholeFile() {
    SessionMaker maker("session_whole.bin");
    maker.Host(IdSizesCommand()).Debuggee(IdSizesReply()).Sizes(kSizes).RawBytes(Side::Debuggee, {1, 2, 3});
    // End has to come before Bytes, because it flushes the records to the file and lets the writer
    // go. The session it returns is not needed here.
    maker.End(Ender::Host);
    return maker.Bytes();
}

// Gives the reason for a refusal, or "read" when the bytes are accepted. One string comparison
// thus catches both a wrong reason and a refusal that did not happen.
std::string Refusal(const std::vector<uint8_t>& bytes) {
    Session session;
    std::string why;
    if (ParseSession(bytes.data(), bytes.size(), &session, &why)) return "read";
    return why;
}

TEST(SessionFile, ReadsBackWhatTheRecorderWrote) {
    SessionMaker maker("session_read_back.bin");
    maker.Host(IdSizesCommand()).Debuggee(IdSizesReply()).Sizes(kSizes).RawBytes(Side::Host, {0xde, 0xad});
    const Session session = maker.End(Ender::Debuggee);
    EXPECT_EQ(session.version, kFormatVersion);
    // A time in seconds or milliseconds would fall far below this limit, so the check also pins
    // the unit.
    EXPECT_GT(session.began, 1700000000ull * 1000000);  // the wall clock's microseconds, after 2023
    // Four calls of the maker plus End give five records. The count is asserted, since the lines
    // below index into the list.
    ASSERT_EQ(session.records.size(), 5u);
    EXPECT_EQ(session.records[0].kind, Kind::HostPacket);
    EXPECT_EQ(session.records[0].bytes, IdSizesCommand());
    EXPECT_EQ(session.records[1].kind, Kind::DebuggeePacket);
    EXPECT_EQ(session.records[1].bytes, IdSizesReply());
    EXPECT_TRUE(session.records[1].IsReply());
    EXPECT_EQ(session.records[2].kind, Kind::IdSizes);
    // Asserted rather than expected, because the next line dereferences it.
    ASSERT_TRUE(session.idSizes);
    EXPECT_EQ((*session.idSizes)[4], 4);
    EXPECT_EQ(session.records[3].kind, Kind::Raw);
    EXPECT_EQ(session.records[3].side, Side::Host);
    EXPECT_EQ(session.records[3].bytes, (std::vector<uint8_t>{0xde, 0xad}));
    EXPECT_EQ(session.ender, Ender::Debuggee);
    // Equal times are allowed: two records may be written within the same tick of the clock.
    for (size_t i = 1; i < session.records.size(); ++i)
        EXPECT_GE(session.records[i].time, session.records[i - 1].time);
}

// A file cut anywhere is refused: inside the header, inside a record, or between records (no end).
TEST(SessionFile, RefusesTheFileCutShortAnywhere) {
    const std::vector<uint8_t> whole = WholeFile();
    // The uncut file must be readable, or the refusals below would prove nothing about the cuts.
    ASSERT_EQ(Refusal(whole), "read");
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::string why =
            Refusal(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        // A file that ends within the magic, the empty one included, cannot be told from a foreign
        // file, so it gets that reason instead of being called cut short.
        if (cut < sizeof kMagic)
            EXPECT_EQ(why, "it is no session file of zjdwp-record: it does not begin with ZJDWPSES") << cut;
        else
            EXPECT_EQ(why.rfind("the file is cut short", 0), 0u) << cut << ": " << why;
    }
    // Byte 11 lies past the magic but before byte 18, where the header ends.
    EXPECT_EQ(Refusal(std::vector<uint8_t>(whole.begin(), whole.begin() + 11)),
              "the file is cut short inside its header, at byte 11");
    // Record 1 is the command, 11 bytes after its lead of 9, from byte 18.
    EXPECT_EQ(Refusal(std::vector<uint8_t>(whole.begin(), whole.begin() + 30)),
              "the file is cut short at byte 30, inside its record 1 (at byte 18)");
    // The header's 18 bytes, the lead of 9 and the packet of 11 add up to 38, so this cut falls
    // exactly between two records: nothing is torn, and only the missing end gives it away.
    EXPECT_EQ(
        Refusal(std::vector<uint8_t>(whole.begin(), whole.begin() + 38)),
        "the file is cut short: it ends after its record 1, without the record of how the session ended");
}

TEST(SessionFile, RefusesWhatIsNoSessionOrDamaged) {
    const std::vector<uint8_t> whole = WholeFile();
    // Byte offsets in the whole file: header 0-17; record 1 (the command) 18-37; record 2 (the reply, 31
    // bytes) 38-77; record 3 (the sizes) 78-91; record 4 (raw) 92-108; the end 109-118.
    struct Case {
        const char* what;
        // The offset of the single byte that is overwritten; it must lie within the whole file.
        size_t at;
        uint8_t value;
        // The full text of the refusal, compared exactly, including the record number and its
        // offset.
        const char* why;
    };
    // Byte 30 is the last of the length at 27-30, so writing 5 there turns 11 into 5. Byte 39
    // belongs to the time of record 2, right after its kind byte; 0xff pushes that time beyond the
    // next one, so the refusal names record 3 although record 2 was altered.
    const Case cases[] = {
        {"another magic", 0, 'X', "it is no session file of zjdwp-record: it does not begin with ZJDWPSES"},
        {"a later format", 9, 2,
         "it is a session file of format version 2, and this program reads version 1"},
        {"a kind of no record", 18, 'A',
         "the file is damaged: in its record 1 (at byte 18), it is of no known kind (0x41)"},
        {"a packet shorter than its header", 30, 5,
         "the file is damaged: in its record 1 (at byte 18), a packet's length is 5, below the header's 11"},
        {"a time that goes back", 39, 0xff,
         "the file is damaged: in its record 3 (at byte 78), its time goes back"},
        {"an ID size of 9", 87, 9, "the file is damaged: in its record 3 (at byte 78), an ID size is 9"},
        {"raw bytes of no side", 101, 'x',
         "the file is damaged: in its record 4 (at byte 92), its bytes are of no side"},
        {"an end of nobody", 118, 'q',
         "the file is damaged: in its record 5 (at byte 109), it names nobody who ended the session"},
    };
    // Each case starts from a fresh copy, so the damage of one never reaches the next.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = whole;
        ASSERT_LT(c.at, bytes.size()) << c.what;
        bytes[c.at] = c.value;
        EXPECT_EQ(Refusal(bytes), c.why) << c.what;
    }
    // The end record closes the file at byte 118, so the added byte sits at 119, where a sixth
    // record would start.
    std::vector<uint8_t> longer = whole;
    longer.push_back('e');
    EXPECT_EQ(Refusal(longer),
              "the file is damaged: in its record 6 (at byte 119), there is more after the record of how the "
              "session "
              "ended");
}

}  // namespace
}  // namespace zrecord::test
