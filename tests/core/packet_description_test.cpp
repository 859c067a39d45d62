// The lines that describe packets, as the trace writes them and JPacketDescriber hands them out: one
// connection's packets in the order they crossed, each with the line a person reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "tests/support/byte_builder.h"
#include "tests/support/fake_debuggee.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

// The direction decides the arrow that opens a line: kOut gives "->" and kIn gives "<-".
constexpr uint8_t kOut = JPacketDescriber::TO_DEBUGGEE;
constexpr uint8_t kIn = JPacketDescriber::FROM_DEBUGGEE;

// IDs of four bytes and methods of two, so that a width shows in the lines.
const IdSizes kSizes{4, 2, 4, 4, 4};

// Turns a refusal into text such as "result 5", so that a packet wrongly refused shows up as a
// mismatched line instead of a null pointer being read.
std::string Describe(JPacketDescriber& describer, uint8_t direction, const std::vector<uint8_t>& packet) {
    wchar_t* text = nullptr;
    const int32_t result =
        describer.Describe(direction, packet.data(), static_cast<int32_t>(packet.size()), &text);
    if (result != JResult::SUCCESS) return "result " + std::to_string(result);
    std::string line = EncodeUtf8(text, std::wcslen(text));
    // The describer hands out a malloc'ed text that the caller frees; the line is already a UTF-8
    // copy of it.
    std::free(text);
    return line;
}

// With the default empty body the packet is the bare JDWP header: length 4, id 4, flags 1, command
// set 1 and command 1, 11 bytes together. The lengths expected below are this 11 plus the body.
std::vector<uint8_t> Command(int32_t id, uint8_t set, uint8_t command,
                             const ByteBuilder& body = ByteBuilder()) {
    return EncodeCommand(id, set, command, body.Bytes());
}
// The error comes last here so that it can default to 0, while EncodeReply takes it second. A
// reply's header is also 11 bytes, its error filling the two bytes where a command has set and
// command.
std::vector<uint8_t> Reply(int32_t id, const ByteBuilder& body = ByteBuilder(), int16_t error = 0) {
    return EncodeReply(id, error, body.Bytes());
}

// One packet as it crosses the connection, with the exact line it must produce.
struct Step {
    uint8_t direction;
    std::vector<uint8_t> packet;
    const char* line;
};

// The steps share one describer, so order matters: the widths and the open commands learned from
// one packet are used to read those after it. A wrong line does not stop the run, and its packet
// is named by its index from 0.
void Expect(JPacketDescriber& describer, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(Describe(describer, steps[i].direction, steps[i].packet), steps[i].line) << "packet " << i;
}

// The start of a connection as a JVM has it: an event before the ID sizes are known (shown in hex), the
// start-up exchange, then a reply read with the widths that the IDSizes reply announced.
TEST(PacketDescription, LearnsTheIdSizesFromTheConnection) {
    // No widths are set by hand in this test; the IDSizes reply in the fourth step after the event
    // has to supply them.
    JPacketDescriber describer;
    // The event's body is 1 + 4 + 1 + 4 + 4 = 14 bytes, hence length 25, and the last four hex
    // bytes are the thread's ID. Version needs no widths, so its reply is decoded before they are
    // known; its quotes and line break must come out escaped. In the last reply the location takes
    // 1 + 4 + 2 + 8 = 15 bytes, and with the count and frame ID the length is 11 + 4 + 4 + 15 =
    // 34. Any other width for the method ID would misplace the code index 12.
    Expect(
        describer,
        {
            {kIn,
             Command(7, JEventSet::CmdSet, JEventSet::Cmd_Composite,
                     ByteBuilder(kSizes)
                         .U8(JSuspendPolicy::ALL)
                         .I32(1)
                         .U8(JEventKind::VM_START)
                         .I32(0)
                         .ObjectID(1)),
             "<- command id=7 Event.Composite (64.100) length=25: ID sizes not known: "
             "02000000015a0000000000000001"},
            {kOut, Command(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version),
             "-> command id=1 VirtualMachine.Version (1.1) length=11"},
            {kIn,
             Reply(1, ByteBuilder().String("Zemlo \"server\"\n").I32(1).I32(8).String("2.0").String("srv")),
             "<- reply id=1 VirtualMachine.Version (1.1) error=NONE length=52: description=\"Zemlo "
             "\\\"server\\\"\\n\" "
             "jdwpMajor=1 jdwpMinor=8 vmVersion=\"2.0\" vmName=\"srv\""},
            {kOut, Command(2, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes),
             "-> command id=2 VirtualMachine.IDSizes (1.7) length=11"},
            {kIn, Reply(2, ByteBuilder().I32(4).I32(2).I32(4).I32(4).I32(4)),
             "<- reply id=2 VirtualMachine.IDSizes (1.7) error=NONE length=31: fieldIDSize=4 methodIDSize=2 "
             "objectIDSize=4 referenceTypeIDSize=4 frameIDSize=4"},
            {kOut,
             Command(3, JThreadReference::CmdSet, JThreadReference::Cmd_Frames,
                     ByteBuilder(kSizes).ObjectID(1).I32(0).I32(-1)),
             "-> command id=3 ThreadReference.Frames (11.6) length=23: thread=0x00000001 startFrame=0 "
             "length=-1"},
            {kIn, Reply(3, ByteBuilder(kSizes).I32(1).FrameID(0x10).Location(JTypeTag::CLASS, 0x2a, 5, 12)),
             "<- reply id=3 ThreadReference.Frames (11.6) error=NONE length=34: "
             "frames=[{frameID=0x00000010 location=(CLASS 0x0000002a 0x0005 12)}]"},
        });
    // True only because the IDSizes reply was taken in, as nothing here calls SetIdSizes.
    EXPECT_TRUE(describer.IdSizesKnown());
}

// Replies are told apart by the command each answers, whichever order they come in; an error is named,
// a reply nobody asked for is shown in hex.
TEST(PacketDescription, NamesTheCommandEachReplyAnswersAndItsError) {
    JPacketDescriber describer;
    // These widths must agree with kSizes, by which the bodies are built. ASSERT ends the test if
    // they are refused, since every line after it would then be wrong.
    ASSERT_EQ(describer.SetIdSizes(4, 2, 4, 4, 4), JResult::SUCCESS);
    // Command 11 is answered before command 10, so matching replies by order instead of by id
    // would fail. The values reply is 11 + 4 + 5 + 5 = 25 bytes, each value being a tag and four
    // bytes. Its second copy finds no command, since the first answer used it up, and its count is
    // shown as raw 00000001. Error 101 has a name to show; error 7 comes out as the bare number.
    Expect(describer,
           {
               {kOut,
                Command(10, JStackFrame::CmdSet, JStackFrame::Cmd_GetValues,
                        ByteBuilder(kSizes).ObjectID(1).FrameID(2).I32(2).I32(0).U8('L').I32(1).U8('I')),
                "-> command id=10 StackFrame.GetValues (16.1) length=33: thread=0x00000001 frame=0x00000002 "
                "slots=[{slot=0 sigbyte=OBJECT}, {slot=1 sigbyte=INT}]"},
               {kOut,
                Command(11, JReferenceType::CmdSet, JReferenceType::Cmd_SourceFile,
                        ByteBuilder(kSizes).RefTypeID(9)),
                "-> command id=11 ReferenceType.SourceFile (2.7) length=15: refType=0x00000009"},
               {kIn, Reply(11, ByteBuilder(), JDWPError::ABSENT_INFORMATION),
                "<- reply id=11 ReferenceType.SourceFile (2.7) error=ABSENT_INFORMATION (101) length=11"},
               {kIn, Reply(10, ByteBuilder(kSizes).I32(2).U8('L').ObjectID(0x30).U8('I').I32(-7)),
                "<- reply id=10 StackFrame.GetValues (16.1) error=NONE length=25: "
                "values=[OBJECT 0x00000030, INT -7]"},
               {kIn, Reply(10, ByteBuilder().I32(1)),
                "<- reply id=10 to no command seen error=NONE length=15: 00000001"},
               {kIn, Reply(12, ByteBuilder(), 7), "<- reply id=12 to no command seen error=7 length=11"},
           });
}

// The layouts with parts of their own: event sets, requests with modifiers, array regions, values of
// every primitive kind, byte arrays and values without tags.
TEST(PacketDescription, DecodesEventsModifiersRegionsAndValues) {
    // Where a value carries its own tag, the tag decides how many bytes follow, so one misread
    // width would spoil every entry after it. The slots of StackFrame.SetValues therefore mix
    // widths of 1, 2, 4 and 8 bytes, and end with a void that has no bytes at all.
    JPacketDescriber describer;
    ASSERT_EQ(describer.SetIdSizes(4, 2, 4, 4, 4), JResult::SUCCESS);
    // An array of longs names its tag once, giving 11 + 1 + 4 + 3 * 8 = 40 bytes, while each
    // element of an object array has its own tag, which is how a STRING can stand in an OBJECT
    // array. The floating-point bits are chosen to be exact: 0x400c000000000000 is 1.75 * 2 = 3.5
    // and 0x3fc00000 is 1.5. ObjectReference.SetValues sends its values without tags, so their
    // width cannot be told from the packet: field ID 3 and value 42 stay eight raw bytes.
    Expect(describer,
           {
               {kIn,
                Command(-2, JEventSet::CmdSet, JEventSet::Cmd_Composite,
                        ByteBuilder(kSizes)
                            .U8(JSuspendPolicy::EVENT_THREAD)
                            .I32(2)
                            .U8(JEventKind::BREAKPOINT)
                            .I32(3)
                            .ObjectID(1)
                            .Location(JTypeTag::CLASS, 0x2a, 5, 0)
                            .U8(JEventKind::CLASS_PREPARE)
                            .I32(4)
                            .ObjectID(1)
                            .U8(JTypeTag::INTERFACE)
                            .RefTypeID(0x2b)
                            .String("L$Ruvano/Procedure/APP/DAY;")
                            .I32(7)),
                "<- command id=-2 Event.Composite (64.100) length=89: suspendPolicy=EVENT_THREAD events=["
                "BREAKPOINT {requestID=3 thread=0x00000001 location=(CLASS 0x0000002a 0x0005 0)}, "
                "CLASS_PREPARE {requestID=4 thread=0x00000001 refTypeTag=INTERFACE typeID=0x0000002b "
                "signature=\"L$Ruvano/Procedure/APP/DAY;\" status=7}]"},
               {kOut,
                Command(20, JEventRequest::CmdSet, JEventRequest::Cmd_Set,
                        ByteBuilder(kSizes)
                            .U8(JEventKind::SINGLE_STEP)
                            .U8(JSuspendPolicy::ALL)
                            .I32(3)
                            .U8(JModifierKind::Step)
                            .ObjectID(1)
                            .I32(JStepSize::LINE)
                            .I32(JStepDepth::STEP_OVER)
                            .U8(JModifierKind::ClassMatch)
                            .String("$Ruvano.*")
                            .U8(JModifierKind::Count)
                            .I32(1)),
                "-> command id=20 EventRequest.Set (15.1) length=49: eventKind=SINGLE_STEP suspendPolicy=ALL "
                "modifiers=[Step {thread=0x00000001 size=LINE depth=OVER}, ClassMatch "
                "{classPattern=\"$Ruvano.*\"}, "
                "Count {count=1}]"},
               {kIn, Reply(20, ByteBuilder().I32(5)),
                "<- reply id=20 EventRequest.Set (15.1) error=NONE length=15: requestID=5"},
               {kOut,
                Command(21, JArrayReference::CmdSet, JArrayReference::Cmd_GetValues,
                        ByteBuilder(kSizes).ObjectID(8).I32(0).I32(3)),
                "-> command id=21 ArrayReference.GetValues (13.2) length=23: arrayObject=0x00000008 "
                "firstIndex=0 length=3"},
               {kIn, Reply(21, ByteBuilder().U8('J').I32(3).I64(1).I64(-1).I64(1LL << 40)),
                "<- reply id=21 ArrayReference.GetValues (13.2) error=NONE length=40: values=LONG [1, -1, "
                "1099511627776]"},
               {kOut,
                Command(22, JArrayReference::CmdSet, JArrayReference::Cmd_GetValues,
                        ByteBuilder(kSizes).ObjectID(9).I32(0).I32(2)),
                "-> command id=22 ArrayReference.GetValues (13.2) length=23: arrayObject=0x00000009 "
                "firstIndex=0 length=2"},
               {kIn, Reply(22, ByteBuilder(kSizes).U8('L').I32(2).U8('s').ObjectID(3).U8('L').ObjectID(0)),
                "<- reply id=22 ArrayReference.GetValues (13.2) error=NONE length=26: "
                "values=OBJECT [STRING 0x00000003, OBJECT 0x00000000]"},
               {kOut,
                Command(23, JStackFrame::CmdSet, JStackFrame::Cmd_SetValues,
                        ByteBuilder(kSizes)
                            .ObjectID(1)
                            .FrameID(2)
                            .I32(6)
                            .I32(0)
                            .U8('Z')
                            .U8(1)
                            .I32(1)
                            .U8('C')
                            .I16(0x263a)
                            .I32(2)
                            .U8('D')
                            .I64(0x400c000000000000)
                            .I32(3)
                            .U8('F')
                            .I32(0x3fc00000)
                            .I32(4)
                            .U8('B')
                            .U8(0xff)
                            .I32(5)
                            .U8('V')),
                "-> command id=23 StackFrame.SetValues (16.2) length=69: thread=0x00000001 frame=0x00000002 "
                "slotValues=[{slot=0 slotValue=BOOLEAN true}, {slot=1 slotValue=CHAR U+263A}, "
                "{slot=2 slotValue=DOUBLE 3.5}, {slot=3 slotValue=FLOAT 1.5}, {slot=4 slotValue=BYTE -1}, "
                "{slot=5 slotValue=TAG_VOID}]"},
               {kOut,
                Command(24, JObjectReference::CmdSet, JObjectReference::Cmd_SetValues,
                        ByteBuilder(kSizes).ObjectID(8).I32(1).FieldID(3).I32(42)),
                "-> command id=24 ObjectReference.SetValues (9.3) length=27: object=0x00000008 count=1 "
                "values=8 bytes untagged 000000030000002a"},
               {kOut,
                Command(25, JMethod::CmdSet, JMethod::Cmd_ByteCodes,
                        ByteBuilder(kSizes).RefTypeID(2).MethodID(5)),
                "-> command id=25 Method.ByteCodes (6.3) length=17: refType=0x00000002 methodID=0x0005"},
               {kIn, Reply(25, ByteBuilder().I32(3).Raw({0x2a, 0xb1, 0x00})),
                "<- reply id=25 Method.ByteCodes (6.3) error=NONE length=18: bytecodes=3 bytes 2ab100"},
           });
}

// What the library knows no layout of, and what does not fit the layout it knows: the body in hex, never a
// read past the packet and never more entries than its bytes can hold.
TEST(PacketDescription, ShowsInHexWhatHasNoLayoutOrDoesNotFitIt) {
    // Bad replies are each preceded by their command, since without it they would be shown as
    // answering no command and their layout would not be tried. Command 3 does not fit its own
    // layout, yet it is still remembered: its reply is read as a thread name.
    JPacketDescriber describer;
    ASSERT_EQ(describer.SetIdSizes(4, 2, 4, 4, 4), JResult::SUCCESS);
    const uint8_t threadSet = JThreadReference::CmdSet;
    // The counts are the dangerous part. 0x7fffffff threads cannot fit in the four bytes left, and
    // -1 is no count at all. A void array is the subtle case: its elements take no bytes, so
    // comparing count with bytes left must not let two billion entries through. Leftover bytes
    // after a good layout are shown as "+1 bytes 09" without giving up the decoded part. In the
    // event, policy and count read well, but the FRAME_POP entry sends the whole body to hex. In
    // the string, 0xff is not valid UTF-8 and becomes U+FFFD, while control bytes are escaped.
    Expect(
        describer,
        {
            {kOut, Command(1, 200, 1, ByteBuilder().U8(0xab)), "-> command id=1 (200.1) length=12: ab"},
            {kOut, Command(2, JVirtualMachine::CmdSet, 99),
             "-> command id=2 VirtualMachine.99 (1.99) length=11"},
            {kOut, Command(3, threadSet, JThreadReference::Cmd_Name, ByteBuilder().U8(1).U8(2)),
             "-> command id=3 ThreadReference.Name (11.1) length=13: not as laid out: 0102"},
            {kIn, Reply(3, ByteBuilder().String("worker").U8(9)),
             "<- reply id=3 ThreadReference.Name (11.1) error=NONE length=22: threadName=\"worker\" +1 bytes "
             "09"},
            {kOut, Command(4, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads),
             "-> command id=4 VirtualMachine.AllThreads (1.4) length=11"},
            {kIn, Reply(4, ByteBuilder().I32(0x7fffffff).I32(1)),
             "<- reply id=4 VirtualMachine.AllThreads (1.4) error=NONE length=19: not as laid out: "
             "7fffffff00000001"},
            {kOut, Command(5, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads),
             "-> command id=5 VirtualMachine.AllThreads (1.4) length=11"},
            {kIn, Reply(5, ByteBuilder().I32(-1)),
             "<- reply id=5 VirtualMachine.AllThreads (1.4) error=NONE length=15: not as laid out: ffffffff"},
            {kOut,
             Command(6, JArrayReference::CmdSet, JArrayReference::Cmd_GetValues,
                     ByteBuilder(kSizes).ObjectID(8).I32(0).I32(1)),
             "-> command id=6 ArrayReference.GetValues (13.2) length=23: arrayObject=0x00000008 firstIndex=0 "
             "length=1"},
            {kIn, Reply(6, ByteBuilder().U8('V').I32(0x7fffffff)),
             "<- reply id=6 ArrayReference.GetValues (13.2) error=NONE length=16: not as laid out: "
             "567fffffff"},
            {kIn,
             Command(7, JEventSet::CmdSet, JEventSet::Cmd_Composite,
                     ByteBuilder().U8(0).I32(1).U8(JEventKind::FRAME_POP).I32(1)),
             "<- command id=7 Event.Composite (64.100) length=21: not as laid out: 00000000010300000001"},
            {kOut,
             Command(8, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString,
                     ByteBuilder().String(std::string("a\x01\xff\x7f\\", 5))),
             "-> command id=8 VirtualMachine.CreateString (1.11) length=20: "
             "utf=\"a\\x01\xEF\xBF\xBD\\x7f\\\\\""},
        });
}

// Refused input must give ILLEGAL_ARGUMENT and no text, as opposed to a packet that is whole but
// does not fit its layout, which still gets a line in hex.
TEST(PacketDescription, RefusesWhatIsNotOnePacketAndWidthsThatCannotBe) {
    JPacketDescriber describer;
    const std::vector<uint8_t> command = Command(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version);
    wchar_t* text = nullptr;
    // One byte short of the 11-byte header, so not even the length field may be relied on.
    EXPECT_EQ(describer.Describe(kOut, command.data(), 10, &text), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(text, nullptr);
    std::vector<uint8_t> longer = command;
    // The buffer is now 12 bytes while the packet's own length field still says 11: a trailing
    // byte is refused, not ignored.
    longer.push_back(0);
    EXPECT_EQ(describer.Describe(kOut, longer.data(), static_cast<int32_t>(longer.size()), &text),
              JDWPError::ILLEGAL_ARGUMENT);
    // 2 is neither of the two directions.
    EXPECT_EQ(describer.Describe(2, command.data(), static_cast<int32_t>(command.size()), &text),
              JDWPError::ILLEGAL_ARGUMENT);
    // The size given would suit a bare header, so the null pointer alone is the reason for
    // refusal.
    EXPECT_EQ(describer.Describe(kOut, nullptr, 11, &text), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(text, nullptr);

    // The order is field, method, object, reference type and frame, as in the IDSizes reply. Each
    // set has one bad width at a different place: 0 for the field, 9 for the object and -1 for the
    // frame. The 8s beside them are the widest IDs that the mirrors' eight-byte buffers hold.
    for (const auto& sizes :
         std::vector<std::vector<int32_t>>{{0, 8, 8, 8, 8}, {8, 8, 9, 8, 8}, {8, 8, 8, 8, -1}})
        EXPECT_EQ(describer.SetIdSizes(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4]),
                  JDWPError::ILLEGAL_ARGUMENT);
    // A refused set must not count as known, even though four of its five widths were good.
    EXPECT_FALSE(describer.IdSizesKnown());
}

}  // namespace
}  // namespace zjdwp::test
