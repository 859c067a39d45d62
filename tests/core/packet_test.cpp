/*
 * Checks the JDWP packet code byte by byte: headers, the writer that appends to a packet's data
 * and keeps its length in step, the reader that walks the data by position, and the ID helpers of
 * mirrors. Integers travel big-endian, and IDs take as many bytes as the virtual machine has
 * announced, which an offline one supplies here without a connection. Reader and writer both
 * remember their first failure and answer it from then on, so tests start a new one after
 * provoking an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/packet.h"
#include "core/packet_reader.h"
#include "core/packet_writer.h"
#include "core/utf8.h"
#include "tests/support/offline_vm.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/values.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {
namespace {

// Comparable with a packet's data as it stands.
using Bytes = PacketBytes;

// Builds a packet as if it had been received. The length counts the 11 header bytes as well, so
// three bytes of data give 14.
JDWPMessage PacketWith(const Bytes& data) {
    JDWPMessage packet;
    packet.data = data;
    packet.length = kHeaderSize + static_cast<int32_t>(data.size());
    return packet;
}

TEST(PacketHeader, RoundTripsCommandAndReplyHeaders) {
    JDWPMessage command(0x01020304, JEventRequest::CmdSet, JEventRequest::Cmd_Set);
    command.length = 17;
    uint8_t wire[kHeaderSize];
    command.WriteHeader(wire);
    // In order: the length 17, the id, flags 0 for a command, command set 15 and command 1.
    EXPECT_EQ(Bytes(wire, wire + kHeaderSize), (Bytes{0, 0, 0, 17, 1, 2, 3, 4, 0, 15, 1}));

    // Flag 0x80 marks a reply, whose last two bytes are an error code instead of a command set and
    // command: 0x0015 is 21, INVALID_CLASS. A length of 11 is a header alone, hence no data.
    const uint8_t reply[kHeaderSize] = {0, 0, 0, 11, 0, 0, 0, 9, 0x80, 0x00, 0x15};
    JDWPMessage read;
    ASSERT_TRUE(read.ReadHeader(reply));
    EXPECT_TRUE(read.IsReply());
    EXPECT_EQ(read.id, 9);
    EXPECT_EQ(read.errorCode, JDWPError::INVALID_CLASS);
    EXPECT_EQ(read.DataSize(), 0);

    const uint8_t negative[kHeaderSize] = {0, 0, 0, 11, 0, 0, 0, 1, 0x80, 0xFF, 0xFE};
    ASSERT_TRUE(read.ReadHeader(negative));
    // 0xFFFE read as unsigned would give 65534.
    EXPECT_EQ(read.errorCode, -2);  // signed 16 bits
}

TEST(PacketHeader, LengthBelowHeaderIsBroken) {
    // 10 is the largest length that cannot hold the header's own 11 bytes.
    for (uint8_t length : {0, 1, 10}) {
        const uint8_t header[kHeaderSize] = {0, 0, 0, length, 0, 0, 0, 1, 0, 1, 1};
        JDWPMessage packet;
        EXPECT_FALSE(packet.ReadHeader(header)) << int(length);
    }
    // 0x80000000 is negative as a signed 32-bit length, so it falls under the same rule.
    const uint8_t negative[kHeaderSize] = {0x80, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1};
    JDWPMessage packet;
    EXPECT_FALSE(packet.ReadHeader(negative));
    // A huge announced length allocates nothing up front.
    const uint8_t huge[kHeaderSize] = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 1, 1};
    EXPECT_TRUE(packet.ReadHeader(huge));
    EXPECT_EQ(packet.data.capacity(), 0u);
}

class WriterTest : public ::testing::Test {
  protected:
    // The second, third and fourth numbers are the widths of method, object and reference type
    // IDs. Object IDs differ from the other two here, so a mix-up of widths changes the bytes
    // written.
    test::OfflineVM vm{8, 4, 8, 4, 8};
};

TEST_F(WriterTest, WritesBigEndianPrimitivesAndIdsAtTheirWidths) {
    JDWPMessage packet(1, JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
    JDWPWriter out(vm.get(), &packet);
    // IDs are held in 8-byte buffers whatever their width; a narrower one is the leading bytes, so
    // width 4 writes 1, 2, 3, 4.
    const uint8_t id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    JDWPLocation location;
    location.typeTag = JTypeTag::CLASS;
    std::memcpy(location.classID, id, 8);
    std::memcpy(location.methodID, id, 8);
    location.index = 0x0102;
    ASSERT_EQ(out.WriteByte(0xAB), JResult::SUCCESS);
    ASSERT_EQ(out.WriteInt(-2), JResult::SUCCESS);
    ASSERT_EQ(out.WriteLong(0x0102030405060708), JResult::SUCCESS);
    ASSERT_EQ(out.WriteObjectID(id), JResult::SUCCESS);  // 8
    ASSERT_EQ(out.WriteRefTypID(id), JResult::SUCCESS);  // 4
    ASSERT_EQ(out.WriteMethodID(id), JResult::SUCCESS);  // 4
    ASSERT_EQ(out.WriteLocation(&location), JResult::SUCCESS);
    // 1 + 4 + 8 bytes of numbers, 8 + 4 + 4 of IDs, then the location: tag 1, class 4, method 4
    // and an index of 8, which makes 46 in all.
    const Bytes expected = {0xAB, 0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3,
                            4,    5,    6,    7,    8,    1, 2, 3, 4, 1, 2, 3, 4, 1, 1, 2,
                            3,    4,    1,    2,    3,    4, 0, 0, 0, 0, 0, 0, 1, 2};
    EXPECT_EQ(packet.data, expected);
    EXPECT_EQ(packet.length, kHeaderSize + static_cast<int32_t>(expected.size()));
}

TEST_F(WriterTest, StringsGrowTheBufferByTheirOwnSize) {
    JDWPMessage packet(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString);
    JDWPWriter out(vm.get(), &packet);
    const std::wstring text(300, L'a');
    ASSERT_EQ(out.WriteString(text.c_str()), JResult::SUCCESS);
    EXPECT_EQ(out.Capacity(), 556u);  // 256 for the count, then 300 for the text
    ASSERT_EQ(packet.data.size(), 304u);
    // The count 300 is 1 * 256 + 44.
    EXPECT_EQ(Bytes(packet.data.begin(), packet.data.begin() + 4), (Bytes{0, 0, 1, 44}));
    EXPECT_EQ(packet.length, 11 + 304);

    // Empty and null strings are refused before their count is written, so the length stays as it
    // was.
    EXPECT_EQ(out.WriteString(L""), JDWPError::INTERNAL);
    EXPECT_EQ(out.WriteString(nullptr), JDWPError::INTERNAL);
    EXPECT_EQ(packet.length, 11 + 304);

    JDWPMessage wide(2, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString);
    // A new writer, because the one above now answers its failure to every write.
    JDWPWriter wideOut(vm.get(), &wide);
    ASSERT_EQ(wideOut.WriteString(L"\u00e9\u20ac"), JResult::SUCCESS);
    // The count is in UTF-8 bytes, not characters: two characters of 2 and 3 bytes give 5.
    EXPECT_EQ(wide.data, (Bytes{0, 0, 0, 5, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
}

TEST_F(WriterTest, EventRequestSetReservesItsPrefix) {
    JDWPMessage bare(1, JEventRequest::CmdSet, JEventRequest::Cmd_Set, 6);
    JDWPWriter prefixOnly(vm.get(), &bare);
    // Six bytes are reserved as soon as the writer is made: one for the event kind, one for the
    // suspend policy and four for the modifier count. With the header that is 17.
    EXPECT_EQ(bare.length, 17);  // a request without modifiers
    EXPECT_EQ(bare.data, Bytes(6, 0));

    JDWPMessage packet(2, JEventRequest::CmdSet,
                       JEventRequest::Cmd_Set);  // no initial buffer: the writer makes room itself
    JDWPWriter out(vm.get(), &packet);
    ASSERT_EQ(out.WriteByte(7), JResult::SUCCESS);
    // The setters fill the reserved bytes in place, so they work after modifiers have been
    // appended, when their count is known. They add nothing to the length: 11 + 6 + 1 = 18.
    out.SetEventKind(JEventKind::BREAKPOINT);
    out.SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD);
    out.SetModifierCount(0x01020304);
    EXPECT_EQ(packet.data, (Bytes{2, 1, 1, 2, 3, 4, 7}));
    EXPECT_EQ(packet.length, 18);
}

TEST_F(WriterTest, IdsOfUnknownWidthAreRefused) {
    // Only the object ID width is known; -1 stands for a width not announced yet.
    test::OfflineVM fresh(-1, -1, 4, -1, -1);
    const uint8_t id[8] = {};
    JDWPMessage refused(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version);
    EXPECT_EQ(JDWPWriter(fresh.get(), &refused).WriteRefTypID(id), JDWPError::INTERNAL);
    // The refusal comes before anything is appended, so no partial ID is left in the packet.
    EXPECT_TRUE(refused.data.empty());
    JDWPMessage object(2, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version);
    EXPECT_EQ(JDWPWriter(fresh.get(), &object).WriteObjectID(id), JResult::SUCCESS);
    EXPECT_EQ(object.data.size(), 4u);  // objects default to 4 bytes
}

// After a failed write nothing more is appended, and every write answers the first failure.
TEST_F(WriterTest, KeepsItsFirstFailure) {
    test::OfflineVM fresh(-1, -1, 4, -1, -1);
    JDWPMessage packet(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version);
    JDWPWriter out(fresh.get(), &packet);
    const uint8_t id[8] = {};
    ASSERT_EQ(out.WriteInt(7), JResult::SUCCESS);
    EXPECT_EQ(out.WriteString(L""), JDWPError::INTERNAL);
    // Object IDs have a known width here, so this write would succeed by itself; it fails only
    // because of the string before it.
    EXPECT_EQ(out.WriteObjectID(id), JDWPError::INTERNAL);
    EXPECT_EQ(out.WriteByte(1), JDWPError::INTERNAL);
    EXPECT_EQ(out.Result(), JDWPError::INTERNAL);
    EXPECT_EQ(packet.data, (Bytes{0, 0, 0, 7}));
    EXPECT_EQ(packet.length, kHeaderSize + 4);
}

class ReaderTest : public ::testing::Test {
  protected:
    // Object IDs are 4 bytes wide here, method and reference type IDs 8.
    test::OfflineVM vm{8, 8, 4, 8, 8};
};

TEST_F(ReaderTest, ReadsInWireOrder) {
    // The bytes are a byte, the int -2, the long 256, the string count 3 with its text, the tag
    // 0x4C ('L') with a 4-byte object ID, and a false boolean.
    JDWPMessage packet = PacketWith(
        {1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 'a', 'b', 'c', 0x4C, 9, 8, 7, 6, 0});
    JDWPReader in(vm.get(), &packet);
    uint8_t byte = 0, tag = 0;
    int32_t value = 0;
    int64_t wide = 0;
    wchar_t* text = nullptr;
    uint8_t id[8] = {};
    // Starts as true so that reading the 0 byte has to change it.
    bool flag = true;
    EXPECT_EQ(in.ReadByte(&byte), 0);
    EXPECT_EQ(in.ReadInt(&value), 0);
    EXPECT_EQ(in.ReadLong(&wide), 0);
    EXPECT_EQ(in.ReadString(&text), 0);
    EXPECT_EQ(in.ReadTaggedObjectID(&tag, id), 0);
    EXPECT_EQ(in.ReadBoolean(&flag), 0);
    EXPECT_EQ(byte, 1);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(wide, 256);
    EXPECT_STREQ(text, L"abc");
    EXPECT_EQ(tag, 'L');
    EXPECT_EQ(Bytes(id, id + 4), (Bytes{9, 8, 7, 6}));
    EXPECT_FALSE(flag);
    EXPECT_EQ(in.Remaining(), 0);
    // ReadString hands over a buffer of its own that the caller releases with free.
    std::free(text);
}

TEST_F(ReaderTest, ShortPacketsFailWithoutConsuming) {
    JDWPMessage packet = PacketWith({0, 0, 1});
    JDWPReader in(vm.get(), &packet);
    int32_t value = 42;
    // An int needs four bytes and three are left. Nothing is consumed, not even the part that is
    // there.
    EXPECT_EQ(in.ReadInt(&value), JDWPError::INTERNAL);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(in.Position(), 0);
    // The first failure sticks: a later read that would fit fails too and leaves its output alone.
    uint8_t byte = 5;
    EXPECT_EQ(in.ReadByte(&byte), JDWPError::INTERNAL);
    EXPECT_EQ(byte, 5);
    EXPECT_EQ(in.Result(), JDWPError::INTERNAL);

    JDWPMessage empty = PacketWith({});
    JDWPReader none(vm.get(), &empty);
    // A failed read leaves its output as it was.
    bool flag = false;
    EXPECT_EQ(none.ReadBoolean(&flag), JDWPError::INTERNAL);
    EXPECT_FALSE(flag);
}

TEST_F(ReaderTest, StringsCutShortOrWithNegativeCountsFail) {
    struct Case {
        const char* name;
        Bytes data;
        // A string is read in two steps, so the position tells which one failed: 0 when the count
        // itself is cut, 4 when the count was read but is negative or larger than what follows.
        int32_t position;
    } cases[] = {
        {"ends inside the text", {0, 0, 0, 5, 'a', 'b'}, 4},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, 4},
        {"ends inside the count", {0, 0}, 0},
        {"huge count", {0x7F, 0xFF, 0xFF, 0xFF, 'a'}, 4},
    };
    for (const Case& c : cases) {
        JDWPMessage packet = PacketWith(c.data);
        JDWPReader in(vm.get(), &packet);
        // Unlike the numbers above, which a failed read leaves alone, a string output is set to
        // null, so a caller never frees a stale pointer.
        wchar_t* text = reinterpret_cast<wchar_t*>(1);
        EXPECT_EQ(in.ReadString(&text), JDWPError::INTERNAL) << c.name;
        EXPECT_EQ(text, nullptr) << c.name;
        EXPECT_EQ(in.Position(), c.position) << c.name;
    }
    // A zero count is valid to read and still allocates, although the writer refuses to send an
    // empty string.
    JDWPMessage empty = PacketWith({0, 0, 0, 0});
    JDWPReader in(vm.get(), &empty);
    wchar_t* text = nullptr;
    ASSERT_EQ(in.ReadString(&text), JResult::SUCCESS);
    EXPECT_STREQ(text, L"");
    std::free(text);
}

// The text handed out is the codec's decoding of the bytes, whatever their widths, whatever their length.
TEST_F(ReaderTest, StringsDecodeAsTheCodecDoes) {
    struct Case {
        const char* name;
        std::string utf8;
    } cases[] = {
        {"ascii", "CALC_TOTAL"},
        {"two and three bytes", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"four bytes", "\xF0\x9D\x84\x9E clef"},
        {"surrogate pair as a JVM writes it", "\xED\xA0\xB4\xED\xB4\x9E"},
        {"ill-formed", "a\xFF\xC3(b\xE2\x82"},
        {"over 4 KiB", std::string(5000, 'x') + "\xC3\xA9" + std::string(3000, 'y')},
    };
    for (const Case& c : cases) {
        Bytes data = {0, 0, 0, 0};
        const auto count = static_cast<uint32_t>(c.utf8.size());
        // Writes the count big-endian, high byte first. The longest case has 5000 + 2 + 3000 =
        // 8002 bytes, which gives {0, 0, 0x1F, 0x42}.
        for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(count >> (24 - 8 * i));
        data.insert(data.end(), c.utf8.begin(), c.utf8.end());
        JDWPMessage packet = PacketWith(data);
        JDWPReader in(vm.get(), &packet);
        wchar_t* text = nullptr;
        ASSERT_EQ(in.ReadString(&text), JResult::SUCCESS) << c.name;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.utf8.data());
        // The codec's result is the reference, so no expected text depends on the width of
        // wchar_t. Building a wstring from text stops at the first null character, so a case with
        // a zero byte would need another comparison.
        EXPECT_EQ(std::wstring(text), DecodeUtf8(bytes, c.utf8.size())) << c.name;
        EXPECT_EQ(in.Remaining(), 0) << c.name;
        std::free(text);
    }
}

TEST_F(ReaderTest, LocationsAndSkips) {
    // A whole location at these widths is 1 + 8 + 8 + 8 = 25 bytes: type tag, class ID, method ID
    // and index.
    Bytes data = {1};
    data.insert(data.end(), 8, 0x11);
    data.insert(data.end(), 8, 0x22);
    data.insert(data.end(), {0, 0, 0, 0, 0, 0, 0, 9});
    JDWPMessage packet = PacketWith(data);
    JDWPReader in(vm.get(), &packet);
    JDWPLocation* location = nullptr;
    ASSERT_EQ(in.ReadLocation(&location), JResult::SUCCESS);
    EXPECT_EQ(location->typeTag, 1);
    EXPECT_EQ(location->classID[7], 0x11);
    EXPECT_EQ(location->methodID[0], 0x22);
    EXPECT_EQ(location->index, 9);
    // Locations are released with delete, whereas strings need free.
    delete location;

    // Only the type tag and the class ID.
    JDWPMessage cut = PacketWith(Bytes(data.begin(), data.begin() + 9));
    JDWPReader cutIn(vm.get(), &cut);
    location = reinterpret_cast<JDWPLocation*>(1);
    EXPECT_EQ(cutIn.ReadLocation(&location), JDWPError::INTERNAL);
    // The tag and class ID were there, but a location is handed out whole or as null.
    EXPECT_EQ(location, nullptr);

    JDWPMessage skips = PacketWith({0, 0, 0, 1, 0, 0, 0, 2, 'h', 'i', 7});
    JDWPReader skipIn(vm.get(), &skips);
    uint8_t last = 0;
    EXPECT_EQ(skipIn.SkipInt(), 0);
    // Reads the count 2 and steps over "hi", which leaves the 7 as the next byte.
    EXPECT_EQ(skipIn.SkipString(), 0);
    EXPECT_EQ(skipIn.ReadByte(&last), 0);
    EXPECT_EQ(last, 7);
}

TEST(PacketIds, CountUpByOneAcrossCommands) {
    test::OfflineVM first, second;
    JDWPCommand a(first.get(), 1, 1);
    JDWPCommand b(second.get(), 1, 1);
    JDWPCommand c(first.get(), 1, 1);
    // The two commands belong to different virtual machines, so the ids come from one shared
    // counter. The exact step of 1 holds only while nothing else in the process creates commands
    // in between.
    EXPECT_EQ(b.Id(), a.Id() + 1);
    EXPECT_EQ(c.Id(), b.Id() + 1);
}

TEST(MirrorIds, CompareAndCopyAtAnnouncedWidths) {
    // Redeclares the base's helpers in a public section so that the test can call them directly.
    struct Probe : JMirror {
        using JMirror::CopyRefTypID;
        using JMirror::IsEqualMethodID;
        using JMirror::IsEqualRefTypID;
        using JMirror::JMirror;
    };
    test::OfflineVM vm(8, 0, 8, 4, 8);
    Probe mirror(vm.get());
    const uint8_t a[8] = {1, 2, 3, 4, 5, 5, 5, 5};
    const uint8_t b[8] = {1, 2, 3, 4, 6, 6, 6, 6};
    EXPECT_TRUE(mirror.IsEqualRefTypID(a, b));  // only the first four bytes count
    // With no bytes to compare, two IDs count as equal, although these differ.
    EXPECT_TRUE(mirror.IsEqualMethodID(a, b));  // width 0
    uint8_t copy[8] = {};
    mirror.CopyRefTypID(copy, a);
    // The copy writes four bytes and leaves the rest of the target alone; the zeros are from its
    // initialiser.
    EXPECT_EQ(Bytes(copy, copy + 8), (Bytes{1, 2, 3, 4, 0, 0, 0, 0}));

    wchar_t* text = nullptr;
    EXPECT_EQ(JMirror::AllocWCharStr(&text, nullptr), JDWPError::INVALID_STRING);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(JMirror::AllocWCharStr(&text, L"unit"), JResult::SUCCESS);
    EXPECT_STREQ(text, L"unit");
    std::free(text);
}

}  // namespace
}  // namespace zjdwp
