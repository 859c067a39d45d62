/*
 * Checks the commands a debugger sends to the virtual machine as a whole: suspend, resume, exit,
 * string creation, and the listings of threads and classes. The fixture sets the fake debuggee's
 * answer to a command, calls the library and then looks at three things: the result, the bytes
 * sent, and the mirrors made or registered. Class listings feed a type registry that hands the
 * same mirror out again, so many tests ask a probe what it holds afterwards. Broken replies are
 * cut at a chosen byte to show what a failure leaves behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/type_registry.h"
#include "tests/support/connected_vm.h"
#include "tests/support/fake_types.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/threads.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp::test {
namespace {

// Object IDs of 4 bytes beside reference type IDs of 8, so that neither width is taken for the other.
const test::IdSizes kSizes{8, 8, 4, 8, 8};

// The four signatures stand for the four ways a listing treats a class: the unit and the opaque
// built-in are listed, the number built-in is registered but not listed, and the ordinary class is
// neither.
const std::string kUnit = "L$Ruvano/Procedure/APP/CALC_TOTAL;";
const std::string kOpaque = "L$Ruvano/Builtin/OPAQUE;";
const std::string kNumber = "L$Ruvano/Builtin/NUMBER;";
const std::string kOrdinary = "Ljava/lang/String;";

// Reaches JMirror::Resume, which event sets use.
class ResumeProbe : public JMirror {
  public:
    // The using-declaration below makes the base class's Resume callable from a test, so both
    // routes to the same command can be compared.
    explicit ResumeProbe(JVirtualMachine* vm) : JMirror(vm) {}
    using JMirror::Resume;
};

// Gives each test a started connection of its own, so answers set and types registered in one test
// do not reach the next. The helpers are for the virtual machine command set only; answers for
// other sets go through fake.On.
class VmCommandsTest : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
    // virtual machine.
    void SetUp() override { ASSERT_NE(vm, nullptr); }

    // Sets the answer for one command, and a later call for the same command replaces it. The
    // bytes are copied into the handler because it runs after the builder is gone. In Answer::Ok
    // the name before the colons is looked up as a type, so it does not mean this method.
    void Answer(uint8_t command, const ByteBuilder& reply) {
        fake.On(JVirtualMachine::CmdSet, command,
                [body = reply.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });
    }
    // The counterpart of Answer: the reply carries only an error code, which the library call is
    // expected to return unchanged.
    void Refuse(uint8_t command, int16_t error) {
        fake.On(JVirtualMachine::CmdSet, command,
                [error](const RecordedCommand&) { return Answer::Error(error); });
    }
    // Built with the sizes the connection announced, so ObjectID writes 4 bytes and RefTypeID
    // writes 8, as the library will read them.
    ByteBuilder Reply() const { return ByteBuilder(kSizes); }
    size_t Count(uint8_t command) const { return fake.CountOf(JVirtualMachine::CmdSet, command); }
    std::vector<uint8_t> LastData(uint8_t command) const {
        return fake.LastDataOf(JVirtualMachine::CmdSet, command);
    }
    // Asks by ID, with the number first put into the form the library keeps. The type found is not
    // needed, only whether there is one.
    bool Registered(uint64_t id) const {
        JType* type = nullptr;
        return probe.FindTypeByID(IdOf(id), &type);
    }
    // A type ID as the library keeps it.
    static Id IdOf(uint64_t n) { return Id(n, kSizes.refType); }
    // One entry of a class listing: a tag byte, an 8-byte ID, the signature with its 4-byte
    // length, and a 4-byte status, 17 bytes and the signature's text. It returns the builder so
    // that calls can be chained.
    static ByteBuilder& AddClass(ByteBuilder& reply, uint8_t tag, uint64_t id, const std::string& signature,
                                 int32_t status = 7) {
        return reply.U8(tag).RefTypeID(id).String(signature).I32(status);
    }

    // Must stay ahead of the three members below: members are initialised in the order they are
    // declared, and those three are taken from this one.
    ConnectedVM connected{kSizes};
    FakeDebuggee& fake = connected.fake;
    JVirtualMachine* vm = connected.vm;
    MirrorProbe probe{connected.vm};
};

// --- Suspend, Resume, Exit ---

TEST_F(VmCommandsTest, SuspendAndResumeSendNothingButTheCommand) {
    Answer(JVirtualMachine::Cmd_Suspend, Reply());
    Answer(JVirtualMachine::Cmd_Resume, Reply());
    EXPECT_EQ(vm->Suspend(), JResult::SUCCESS);
    EXPECT_EQ(vm->Resume(), JResult::SUCCESS);
    // The same command by the route that event sets use, which is why two Resume commands are
    // counted after one call on vm.
    EXPECT_EQ(ResumeProbe(vm).Resume(), JResult::SUCCESS);
    EXPECT_EQ(Count(JVirtualMachine::Cmd_Suspend), 1u);
    EXPECT_EQ(Count(JVirtualMachine::Cmd_Resume), 2u);
    for (const RecordedCommand& command : fake.Commands())
        if (command.command == JVirtualMachine::Cmd_Suspend ||
            command.command == JVirtualMachine::Cmd_Resume) {
            // The command is its header alone; the start-up commands are skipped because they are
            // not what this test is about.
            EXPECT_TRUE(command.data.empty());
        }

    Refuse(JVirtualMachine::Cmd_Suspend, JDWPError::VM_DEAD);
    Refuse(JVirtualMachine::Cmd_Resume, JDWPError::NOT_IMPLEMENTED);
    EXPECT_EQ(vm->Suspend(), JDWPError::VM_DEAD);
    EXPECT_EQ(ResumeProbe(vm).Resume(), JDWPError::NOT_IMPLEMENTED);
}

TEST_F(VmCommandsTest, ExitSendsTheCodeAndGivesTheConnectionUpWhateverTheAnswer) {
    // The first round is a success and the second a refusal. Exit returns whichever came, but the
    // connection is given up in both.
    for (int32_t error : {JDWPError::NONE, JDWPError::NOT_IMPLEMENTED}) {
        SCOPED_TRACE(error);
        // Exit ends the connection for good, so each round needs a fresh one and the fixture's own
        // stays unused.
        ConnectedVM own(kSizes);
        ASSERT_NE(own.vm, nullptr);
        own.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Exit,
                    [error](const RecordedCommand&) { return Answer::Error(error); });
        EXPECT_EQ(own.vm->Exit(-3), error);
        ASSERT_EQ(own.fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Exit), 1u);
        // A negative code shows that the value travels as a signed 32-bit number: -3 goes out as
        // FF FF FF FD.
        EXPECT_EQ(ByteReader(own.fake.Commands().back().data).I32(), -3);

        // Given up: nothing more reaches the debuggee.
        const size_t sent = own.fake.Commands().size();
        JThreadReferenceList* threads = nullptr;
        EXPECT_NE(own.vm->AllThreads(&threads), JResult::SUCCESS);
        EXPECT_EQ(threads, nullptr);
        EXPECT_EQ(own.vm->m_eventQueue->WaitForVMEvent(), JDWPError::VM_DEAD);
        EXPECT_EQ(own.fake.Commands().size(), sent);
    }
}

// --- CreateString ---

TEST_F(VmCommandsTest, CreateStringSendsTheTextAndMirrorsTheNewString) {
    Answer(JVirtualMachine::Cmd_CreateString, Reply().ObjectID(0x11223344));
    JStringReference* string = nullptr;
    ASSERT_EQ(vm->CreateString(L"caf\u00e9", &string), JResult::SUCCESS);
    ASSERT_NE(string, nullptr);
    // The text goes out as UTF-8: the last letter, U+00E9, becomes the two bytes C3 A9.
    EXPECT_EQ(ByteReader(LastData(JVirtualMachine::Cmd_CreateString)).String(), "caf\xC3\xA9");
    EXPECT_EQ(string->Tag(), JTag::STRING);
    // The 4 bytes of the ID keep their wire order at the front of the 8-byte field, and the
    // remaining bytes are zero. IDs of any announced width can then be compared over all 8 bytes.
    const uint8_t expected[8] = {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(string->ObjectID(), string->ObjectID() + 8),
              std::vector<uint8_t>(expected, expected + 8));
    // The new mirror belongs to the caller, so the test has to release it.
    string->Dispose();
}

TEST_F(VmCommandsTest, CreateStringThatFailsLeavesTheAnswerAlone) {
    // An address that is no string at all. It is only compared, never followed, and shows that a
    // failed call does not write to the caller's pointer, not even a null.
    JStringReference* const before = reinterpret_cast<JStringReference*>(&fake);
    JStringReference* string = before;
    // An empty text cannot be sent.
    EXPECT_EQ(vm->CreateString(L"", &string), JDWPError::INTERNAL);
    // The failure comes from writing the text, so the command must not have reached the debuggee.
    EXPECT_EQ(Count(JVirtualMachine::Cmd_CreateString), 0u);
    EXPECT_EQ(string, before);

    Refuse(JVirtualMachine::Cmd_CreateString, JDWPError::NOT_IMPLEMENTED);
    EXPECT_EQ(vm->CreateString(L"x", &string), JDWPError::NOT_IMPLEMENTED);
    EXPECT_EQ(string, before);
    // Three bytes where the object ID needs four, so the reply succeeds but cannot be read.
    Answer(JVirtualMachine::Cmd_CreateString, Reply().Raw({0, 0, 1}));
    EXPECT_EQ(vm->CreateString(L"x", &string), JDWPError::INTERNAL);
    EXPECT_EQ(string, before);
}

// --- AllThreads ---

TEST_F(VmCommandsTest, AllThreadsMirrorsEveryThreadInReplyOrder) {
    // The IDs are not in rising order, so a list sorted by ID would not pass for one in reply
    // order.
    Answer(JVirtualMachine::Cmd_AllThreads, Reply().I32(3).ObjectID(0x30).ObjectID(0x10).ObjectID(0x20));
    JThreadReferenceList* threads = nullptr;
    ASSERT_EQ(vm->AllThreads(&threads), JResult::SUCCESS);
    ASSERT_NE(threads, nullptr);
    ThreadsPtr owned(threads);
    // The list does not own its threads: deleting it alone would not release them, so whoever
    // receives it has both to look after.
    EXPECT_FALSE(threads->OwnsElements());
    ASSERT_EQ(threads->size(), 3u);
    const uint32_t expected[] = {0x30, 0x10, 0x20};
    for (size_t i = 0; i < 3; ++i) {
        uint32_t id = 0;
        (*threads)[i]->ID(&id);
        EXPECT_EQ(id, expected[i]);
    }
    EXPECT_TRUE(LastData(JVirtualMachine::Cmd_AllThreads).empty());

    // Each call makes new mirrors.
    JThreadReferenceList* again = nullptr;
    ASSERT_EQ(vm->AllThreads(&again), JResult::SUCCESS);
    ThreadsPtr ownedAgain(again);
    // Unlike class mirrors, which come from the registry and are shared between listings, thread
    // mirrors are not reused. Two results therefore have to be released separately.
    EXPECT_NE((*again)[0], (*threads)[0]);
}

// Every thread already made is released when the reply breaks (AddressSanitizer finds any left behind).
TEST_F(VmCommandsTest, AllThreadsThatCannotBeReadLeaveNothing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
        int32_t result;
        // Tells a reply that is good but has no threads, which yields a list, from a broken one,
        // which yields a null pointer.
        bool empty;  // SUCCESS with an empty list
    };
    // The cuts fall at different depths. In the third-ID case two mirrors exist already when only
    // 2 of the next 4 bytes can be read, and those two must not be left behind.
    const Case cases[] = {
        {"no threads", Reply().I32(0).Bytes(), JResult::SUCCESS, true},
        // A negative count is a broken reply, not an empty list.
        {"negative count", Reply().I32(-2).Bytes(), JDWPError::INTERNAL, false},
        {"no count", {}, JDWPError::INTERNAL, false},
        {"cut inside the third ID", Reply().I32(3).ObjectID(1).ObjectID(2).Raw({0, 0}).Bytes(),
         JDWPError::INTERNAL, false},
        {"fewer IDs than counted", Reply().I32(5).ObjectID(1).Bytes(), JDWPError::INTERNAL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JVirtualMachine::Cmd_AllThreads, Reply().Raw(c.reply));
        JThreadReferenceList* threads = nullptr;
        EXPECT_EQ(vm->AllThreads(&threads), c.result);
        if (c.empty) {
            ASSERT_NE(threads, nullptr);
            EXPECT_TRUE(threads->empty());
            // An empty list holds no mirrors, so deleting the list itself is enough.
            delete threads;
        } else {
            EXPECT_EQ(threads, nullptr);
        }
    }
    Refuse(JVirtualMachine::Cmd_AllThreads, JDWPError::NOT_IMPLEMENTED);
    JThreadReferenceList* threads = nullptr;
    EXPECT_EQ(vm->AllThreads(&threads), JDWPError::NOT_IMPLEMENTED);
    EXPECT_EQ(threads, nullptr);
}

// --- AllClasses ---

TEST_F(VmCommandsTest, AllClassesListsAndRegistersOnlyZemloUnits) {
    // Five entries, of which three are units: those at 0x101, 0x102 and 0x104. The ordinary class
    // and the array are passed over, yet each must be read to its end or the next entry would
    // start at the wrong byte.
    ByteBuilder reply = Reply().I32(5);
    AddClass(reply, JTypeTag::CLASS, 0x100, kOrdinary);
    // The status is 3 here, not the usual 7, and the unit is listed all the same.
    AddClass(reply, JTypeTag::CLASS, 0x101, kUnit, 3);
    AddClass(reply, JTypeTag::CLASS, 0x102, kOpaque);
    // An array of units is not itself a unit: its signature starts with a bracket, although the
    // unit's whole signature follows.
    AddClass(reply, JTypeTag::ARRAY, 0x103, "[" + kUnit);
    AddClass(reply, JTypeTag::INTERFACE, 0x104, "L$Ruvano/Type/APP/SHAPE;");  // an object type's unit
    Answer(JVirtualMachine::Cmd_AllClasses, reply);

    JReferenceTypeList* units = nullptr;
    ASSERT_EQ(vm->AllClasses(&units), JResult::SUCCESS);
    ASSERT_NE(units, nullptr);
    std::unique_ptr<JReferenceTypeList> owned(units);
    // The registry keeps the mirrors and the list only refers to them, so the list can be deleted
    // without ending them.
    EXPECT_FALSE(units->OwnsElements());
    ASSERT_EQ(units->size(), 3u);
    EXPECT_EQ(Text((*units)[0]->m_signature), L"L$Ruvano/Procedure/APP/CALC_TOTAL;");
    EXPECT_EQ((*units)[0]->ZemloKind(), JTypeEnum::REFERENCE);
    // The entry's tag decides the mirror's class: CLASS gives a JClassType here, and the INTERFACE
    // entry below gives a JInterfaceType.
    EXPECT_NE(dynamic_cast<JClassType*>((*units)[0]), nullptr);
    EXPECT_EQ(Text((*units)[1]->m_signature), L"L$Ruvano/Builtin/OPAQUE;");
    EXPECT_EQ((*units)[1]->ZemloKind(), JTypeEnum::OPAQUETYPE);
    EXPECT_NE(dynamic_cast<JInterfaceType*>((*units)[2]), nullptr);

    // What is registered is exactly what was listed in this reply: 0x101, 0x102 and 0x104, but
    // neither the ordinary class nor the array.
    EXPECT_FALSE(Registered(0x100));
    EXPECT_TRUE(Registered(0x101));
    EXPECT_TRUE(Registered(0x102));
    EXPECT_FALSE(Registered(0x103));
    EXPECT_TRUE(Registered(0x104));
    JType* found = nullptr;
    EXPECT_TRUE(probe.FindTypeBySignature(L"L$Ruvano/Procedure/APP/CALC_TOTAL;", &found));
    EXPECT_EQ(found, (*units)[0]);
    EXPECT_FALSE(probe.FindTypeBySignature(L"Ljava/lang/String;", &found));
    // The reply held the signatures: the mirrors needed no command of their own.
    EXPECT_EQ(fake.CountOf(JReferenceType::CmdSet, JReferenceType::Cmd_Signature), 0u);

    // The mirrors are the registry's: a second listing hands out the same ones.
    JReferenceTypeList* again = nullptr;
    ASSERT_EQ(vm->AllClasses(&again), JResult::SUCCESS);
    std::unique_ptr<JReferenceTypeList> ownedAgain(again);
    ASSERT_EQ(again->size(), 3u);
    // The same pointers, not equal copies. Code that holds a mirror from an earlier listing can
    // therefore compare it with one from a later listing.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ((*again)[i], (*units)[i]);
}

TEST_F(VmCommandsTest, AllClassesRegistersBuiltInKindsWithoutListingThem) {
    ByteBuilder reply = Reply().I32(2);
    // A built-in kind is needed as the type of values, so it must be registered, but it is not a
    // unit that a caller would want to see listed.
    AddClass(reply, JTypeTag::CLASS, 0x200, kNumber);
    AddClass(reply, JTypeTag::CLASS, 0x201, kUnit);
    Answer(JVirtualMachine::Cmd_AllClasses, reply);
    // The built-in kind's mirror reads the fields of its pseudo-class.
    ByteBuilder fields = Reply().I32(4);
    const char* const names[] = {"_value", "_canBeNull", "_precision", "_scale"};
    for (int i = 0; i < 4; ++i)
        fields.FieldID(0x300 + i).String(names[i]).String("Ljava/lang/Object;").I32(8);
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields,
            [body = fields.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });

    JReferenceTypeList* units = nullptr;
    ASSERT_EQ(vm->AllClasses(&units), JResult::SUCCESS);
    ASSERT_NE(units, nullptr);
    std::unique_ptr<JReferenceTypeList> owned(units);
    ASSERT_EQ(units->size(), 1u);
    EXPECT_EQ(Text((*units)[0]->m_signature), L"L$Ruvano/Procedure/APP/CALC_TOTAL;");
    JType* number = nullptr;
    ASSERT_TRUE(probe.FindTypeByID(IdOf(0x200), &number));
    // Finding the ID is not enough: the mirror must also have been recognised as the NUMBER kind
    // from its signature.
    EXPECT_EQ(number->ZemloKind(), JTypeEnum::NUMBER);
}

// Signatures beyond ASCII are decoded from UTF-8 (a JVM's modified UTF-8 included) and found by their wide
// text, as the ASCII ones are; a built-in kind written in another letter case is still that kind.
TEST_F(VmCommandsTest, AllClassesDecodesSignaturesBeyondAscii) {
    const std::string cafe = "L$Ruvano/Procedure/APP/CAF\xC3\x89;";             // U+00C9
    // U+1D11E lies above FFFF, so modified UTF-8 writes it as the surrogates D834 and DD1E in
    // three bytes each: ED A0 B4 and ED B4 9E. The decoder has to join them into one character.
    const std::string clef = "L$Ruvano/Package/APP/\xED\xA0\xB4\xED\xB4\x9E;";  // U+1D11E, as two halves
    ByteBuilder reply = Reply().I32(4);
    AddClass(reply, JTypeTag::CLASS, 0x400, cafe);
    AddClass(reply, JTypeTag::CLASS, 0x401, clef);
    AddClass(reply, JTypeTag::CLASS, 0x402, kUnit);
    AddClass(reply, JTypeTag::CLASS, 0x403, "L$RUVANO/builtin/date;");
    Answer(JVirtualMachine::Cmd_AllClasses, reply);
    JReferenceTypeList* units = nullptr;
    ASSERT_EQ(vm->AllClasses(&units), JResult::SUCCESS);
    std::unique_ptr<JReferenceTypeList> owned(units);
    // Four entries but three units: the DATE kind is registered without being listed, as NUMBER is
    // above.
    ASSERT_EQ(units->size(), 3u);
    const std::wstring wideCafe = L"L$Ruvano/Procedure/APP/CAF\u00C9;";
    std::wstring wideClef = L"L$Ruvano/Package/APP/";
    // Where wchar_t has 2 bytes the character stays a pair of surrogates, and where it has 4 it is
    // a single value. The expected text must be built the way the platform holds it, or the lookup
    // by signature would miss.
    if (sizeof(wchar_t) == 2) {
        wideClef += static_cast<wchar_t>(0xD834);
        wideClef += static_cast<wchar_t>(0xDD1E);
    } else {
        wideClef += static_cast<wchar_t>(0x1D11E);
    }
    wideClef += L";";
    EXPECT_EQ(Text((*units)[0]->m_signature), wideCafe);
    EXPECT_EQ(Text((*units)[1]->m_signature), wideClef);
    JType* found = nullptr;
    EXPECT_TRUE(probe.FindTypeBySignature(wideCafe.c_str(), &found));
    EXPECT_EQ(found, (*units)[0]);
    EXPECT_TRUE(probe.FindTypeBySignature(wideClef.c_str(), &found));
    EXPECT_EQ(found, (*units)[1]);
    EXPECT_TRUE(probe.FindTypeBySignature(L"L$Ruvano/Procedure/APP/CALC_TOTAL;", &found));
    EXPECT_EQ(found, (*units)[2]);
    // Looked up by ID, since the spelling in the reply differs in case from the kind's own
    // signature, which is tried last.
    ASSERT_TRUE(probe.FindTypeByID(IdOf(0x403), &found));
    EXPECT_EQ(found->ZemloKind(), JTypeEnum::DATE);
    EXPECT_TRUE(found->IsZemlo());
    // The kind's mirror is found by the kind's own signature.
    EXPECT_TRUE(probe.FindTypeBySignature(L"L$Ruvano/Builtin/DATE;", &found));
}

TEST_F(VmCommandsTest, AllClassesWithoutUnitsIsAnEmptyList) {
    ByteBuilder ordinaryOnly = Reply().I32(1);
    AddClass(ordinaryOnly, JTypeTag::CLASS, 0x100, kOrdinary);
    // Two ways to end with nothing: a reply that has no entries, and one whose only entry is
    // filtered out. Both are successes and give a list, not a null pointer.
    for (const ByteBuilder& reply : {Reply().I32(0), ordinaryOnly}) {
        Answer(JVirtualMachine::Cmd_AllClasses, reply);
        JReferenceTypeList* units = nullptr;
        ASSERT_EQ(vm->AllClasses(&units), JResult::SUCCESS);
        ASSERT_NE(units, nullptr);
        EXPECT_TRUE(units->empty());
        delete units;
    }
    // A negative count is a broken reply, not an empty list.
    {
        Answer(JVirtualMachine::Cmd_AllClasses, Reply().I32(-1));
        JReferenceTypeList* units = nullptr;
        EXPECT_EQ(vm->AllClasses(&units), JDWPError::INTERNAL);
        EXPECT_EQ(units, nullptr);
    }
}

// A broken entry ends the listing with no list; the signatures read so far are released (AddressSanitizer)
// and the units registered before it stay registered.
TEST_F(VmCommandsTest, AllClassesThatCannotBeReadLeaveNoList) {
    // A whole, valid entry that opens each reply below, so that the failure falls in the second
    // entry, when something has already been read and registered.
    ByteBuilder first = Reply();
    AddClass(first, JTypeTag::CLASS, 0x101, kUnit);
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;  // after the count of 2 and a whole first entry
        int32_t result;
    };
    const Case cases[] = {
        {"cut in the tag", {}, JDWPError::INTERNAL},
        {"cut in the ID", Reply().U8(JTypeTag::CLASS).Raw({0, 0}).Bytes(), JDWPError::INTERNAL},
        {"cut in the signature", Reply().U8(JTypeTag::CLASS).RefTypeID(0x102).I32(30).Raw({'L', '$'}).Bytes(),
         JDWPError::INTERNAL},
        {"cut in the status", Reply().U8(JTypeTag::CLASS).RefTypeID(0x102).String(kOpaque).Raw({0}).Bytes(),
         JDWPError::INTERNAL},
        {"not a type tag", Reply().U8(9).RefTypeID(0x102).String(kOpaque).I32(7).Bytes(),
         JDWPError::INVALID_TAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count promises 2 entries: the first is whole, and the tail is whatever the case
        // leaves of the second.
        Answer(JVirtualMachine::Cmd_AllClasses, Reply().I32(2).Raw(first.Bytes()).Raw(c.tail));
        JReferenceTypeList* units = nullptr;
        EXPECT_EQ(vm->AllClasses(&units), c.result);
        EXPECT_EQ(units, nullptr);
        EXPECT_TRUE(Registered(0x101));
        // In the case cut in the status, the ID and signature of the second entry had arrived in
        // full. It is still not registered, because an entry counts only once its last byte has
        // been read.
        EXPECT_FALSE(Registered(0x102));
    }
    // Here the count itself cannot be read: no bytes at all, then 2 of its 4.
    for (const std::vector<uint8_t>& broken : {std::vector<uint8_t>{}, std::vector<uint8_t>{0, 0}}) {
        Answer(JVirtualMachine::Cmd_AllClasses, Reply().Raw(broken));
        JReferenceTypeList* units = nullptr;
        EXPECT_EQ(vm->AllClasses(&units), JDWPError::INTERNAL);
        EXPECT_EQ(units, nullptr);
    }
    Refuse(JVirtualMachine::Cmd_AllClasses, JDWPError::NOT_IMPLEMENTED);
    JReferenceTypeList* units = nullptr;
    EXPECT_EQ(vm->AllClasses(&units), JDWPError::NOT_IMPLEMENTED);
    EXPECT_EQ(units, nullptr);
}

// A listing's entries are registered as its reply arrives: those whose bytes are in before the rest comes
// are registered already. What the rest does decides the outcome; the entries registered before a failure
// stay (the rule a failed listing keeps whatever the failure).
TEST_F(VmCommandsTest, AllClassesRegistersEntriesAsTheirBytesArrive) {
    enum class Rest { Whole, Closed, Broken };
    struct Case {
        const char* name;
        Rest rest;
        int32_t result;
        // Three entries are complete before the pause. If the connection closes it stays at 3. If
        // the fifth is broken, the fourth is completed first, which makes 4, and the sixth is not
        // reached.
        int registered;  // the first this many units
    };
    const Case cases[] = {
        {"the rest comes", Rest::Whole, JResult::SUCCESS, 6},
        {"the connection ends instead", Rest::Closed, JDWPError::VM_DEAD, 3},
        {"the fifth entry is broken", Rest::Broken, JDWPError::INVALID_TAG, 4},
    };
    constexpr uint64_t kFirst = 0x500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A connection for each case, because the registry must start without these IDs and one
        // case closes the connection.
        ConnectedVM local{kSizes};
        // The fake stays silent, which leaves the test free to send the reply in two parts with a
        // pause between them.
        local.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllClasses,
                      [](const RecordedCommand&) { return Answer::None(); });
        ByteBuilder body = Reply().I32(6);
        size_t cut = 0;  // inside the fourth entry
        for (uint64_t i = 0; i < 6; ++i) {
            // Five bytes into the fourth entry: its tag and 4 of its 8 ID bytes. The count takes 4
            // bytes and each entry 17 + 26 = 43, so the cut falls at 4 + 3 * 43 + 5 = 138.
            if (i == 3) cut = body.Bytes().size() + 5;
            // Only the fifth entry of the broken case gets 9, which is not a type tag.
            AddClass(body, c.rest == Rest::Broken && i == 4 ? 9 : JTypeTag::CLASS, kFirst + i,
                     "L$Ruvano/Procedure/APP/P" + std::to_string(i) + ";");
        }
        // AllClasses blocks until its reply is complete, so it runs on its own thread while this
        // one sends the parts and looks at the registry between them.
        auto listing = std::async(std::launch::async, [&] {
            JReferenceTypeList* units = nullptr;
            const int32_t result = local.vm->AllClasses(&units);
            std::unique_ptr<JReferenceTypeList> owned(units);
            return std::make_pair(result, units ? units->size() : 0);
        });
        ASSERT_TRUE(local.fake.WaitForCommand(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllClasses));
        // The reply has to carry the ID of the command it answers, so it can be built only after
        // the command has been recorded.
        const int32_t id =
            local.fake.CommandsOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllClasses)[0].id;
        const std::vector<uint8_t> reply = EncodeReply(id, 0, body.Bytes());
        // The cut was counted within the data, and the packet header comes before that: 11 + 138 =
        // 149 bytes go out first.
        const size_t headed = kPacketHeaderSize + cut;
        ASSERT_TRUE(local.fake.SendRaw({reply.begin(), reply.begin() + static_cast<ptrdiff_t>(headed)}));
        MirrorProbe localProbe{local.vm};
        const auto registered = [&](uint64_t id) {
            JType* type = nullptr;
            return localProbe.FindTypeByID(IdOf(id), &type);
        };
        // Registration happens on another thread some time after the bytes are sent, so the third
        // unit is polled for with a time limit. The fourth can be checked once the third is there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!registered(kFirst + 2) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        EXPECT_TRUE(registered(kFirst + 2));
        EXPECT_FALSE(registered(kFirst + 3));  // its bytes are not all in
        if (c.rest == Rest::Closed)
            local.fake.Close();
        else
            ASSERT_TRUE(local.fake.SendRaw({reply.begin() + static_cast<ptrdiff_t>(headed), reply.end()}));
        ASSERT_EQ(listing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto [result, listed] = listing.get();
        EXPECT_EQ(result, c.result);
        // A failed listing gives no list, even though some of its units remain registered.
        EXPECT_EQ(listed, c.result == JResult::SUCCESS ? 6u : 0u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(registered(kFirst + i), i < c.registered) << "unit " << i;
    }
}

// A listing of thousands of entries arriving in small pieces, entries cut anywhere: each is registered and
// listed once, in the reply's order, with its own ID and signature.
TEST_F(VmCommandsTest, AllClassesInSmallPiecesListsEveryUnitInOrder) {
    constexpr uint64_t kFirst = 0x1000;
    constexpr int kUnits = 3000;
    ByteBuilder reply = Reply().I32(kUnits);
    const auto signatureOf = [](int i) { return "L$Ruvano/Procedure/APP/UNIT_" + std::to_string(i) + ";"; };
    for (int i = 0; i < kUnits; ++i) AddClass(reply, JTypeTag::CLASS, kFirst + i, signatureOf(i));
    Answer(JVirtualMachine::Cmd_AllClasses, reply);
    // Entries are 47 to 50 bytes long, so pieces of 97, 1 and 250 bytes end at changing places: in
    // a tag, an ID, a length or the text.
    fake.SetChunks({97, 1, 250});
    JReferenceTypeList* units = nullptr;
    ASSERT_EQ(vm->AllClasses(&units), JResult::SUCCESS);
    std::unique_ptr<JReferenceTypeList> owned(units);
    ASSERT_EQ(units->size(), static_cast<size_t>(kUnits));
    for (int i = 0; i < kUnits; ++i) {
        const std::string expected = signatureOf(i);
        // The signatures are ASCII, so widening them character by character gives the text the
        // mirror should hold. A failure stops the loop, to keep one slip from being reported
        // thousands of times.
        ASSERT_EQ(Text((*units)[i]->m_signature), std::wstring(expected.begin(), expected.end())) << i;
        JType* found = nullptr;
        ASSERT_TRUE(probe.FindTypeByID(IdOf(kFirst + i), &found)) << i;
        EXPECT_EQ(found, (*units)[i]);
    }
}

// Classes of one signature (two loaders' copies): the one registered first is found by the signature, however
// late it is first looked for and whatever is registered after it; once it is unloaded, none is (the others
// stay found by their IDs).
TEST_F(VmCommandsTest, TheFirstClassRegisteredUnderASignatureIsFoundByIt) {
    ByteBuilder reply = Reply().I32(2);
    AddClass(reply, JTypeTag::CLASS, 0x701, kUnit);
    AddClass(reply, JTypeTag::CLASS, 0x702, kUnit);
    Answer(JVirtualMachine::Cmd_AllClasses, reply);
    JReferenceTypeList* units = nullptr;
    ASSERT_EQ(vm->AllClasses(&units), JResult::SUCCESS);
    std::unique_ptr<JReferenceTypeList> owned(units);
    ASSERT_EQ(units->size(), 2u);
    const std::wstring signature(kUnit.begin(), kUnit.end());
    JReferenceType* later = nullptr;
    // A third class of the same signature, registered by itself after the listing. No lookup by
    // signature has been made yet, so the one that follows must still pick the first of the three
    // and not the latest.
    ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, IdOf(0x703).bytes, NewText(signature.c_str()), 7, &later),
              JResult::SUCCESS);
    JType* found = nullptr;
    ASSERT_TRUE(probe.FindTypeBySignature(signature.c_str(), &found));
    EXPECT_EQ(found, (*units)[0]);
    TypeRegistry::Of(*vm).Unload(signature.c_str());
    // Unloading does not move the signature on to 0x702 or 0x703. They remain registered, but only
    // their IDs lead to them.
    EXPECT_FALSE(probe.FindTypeBySignature(signature.c_str(), &found));
    EXPECT_TRUE(Registered(0x702));
    EXPECT_TRUE(Registered(0x703));
    EXPECT_EQ(fake.CountOf(JReferenceType::CmdSet, JReferenceType::Cmd_Signature), 0u);
}

// --- ClassesBySignature and TypeBySignature ---

TEST_F(VmCommandsTest, ClassesBySignatureMirrorsEveryMatch) {
    // An entry of this command's reply has a tag, an ID and a status but no signature, so the fake
    // is told of the types and can answer what the library asks about them.
    AnswerTypes(fake, {{0x101, JTypeTag::CLASS, kUnit}, {0x105, JTypeTag::CLASS, kUnit}});
    JReferenceTypeList* types = nullptr;
    ASSERT_EQ(vm->ClassesBySignature(L"L$Ruvano/Procedure/APP/CALC_TOTAL;", &types), JResult::SUCCESS);
    ASSERT_NE(types, nullptr);
    std::unique_ptr<JReferenceTypeList> owned(types);
    EXPECT_FALSE(types->OwnsElements());
    ASSERT_EQ(types->size(), 2u);
    // Compared over all 8 bytes of the ID, and in reply order: 0x101 first, then 0x105. Two
    // matches of one signature remain two mirrors.
    EXPECT_EQ(std::vector<uint8_t>((*types)[0]->RefTypeID(), (*types)[0]->RefTypeID() + 8),
              IdOf(0x101).Bytes());
    EXPECT_EQ(std::vector<uint8_t>((*types)[1]->RefTypeID(), (*types)[1]->RefTypeID() + 8),
              IdOf(0x105).Bytes());
    EXPECT_EQ(ByteReader(LastData(JVirtualMachine::Cmd_ClassesBySignature)).String(), kUnit);
    EXPECT_TRUE(Registered(0x101));

    JReferenceTypeList* none = nullptr;
    // No match is a success with an empty list here, whereas GetTypeBySignature treats it as an
    // error.
    ASSERT_EQ(vm->ClassesBySignature(L"LNoSuchUnit;", &none), JResult::SUCCESS);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->empty());
    delete none;
}

TEST_F(VmCommandsTest, ClassesBySignatureFailuresLeaveNoList) {
    JReferenceTypeList* types = nullptr;
    EXPECT_EQ(vm->ClassesBySignature(L"", &types), JDWPError::INTERNAL);
    EXPECT_EQ(types, nullptr);
    // The empty signature is refused while the command is being written, so nothing was sent.
    EXPECT_EQ(Count(JVirtualMachine::Cmd_ClassesBySignature), 0u);

    // Only 0x101 is known to the fake. The last case names 0x999 as well, and the error its lookup
    // brings back is the one the whole call returns, with no list for the type that did resolve.
    AnswerTypes(fake, {{0x101, JTypeTag::CLASS, kUnit}});
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
        int32_t result;
    };
    const Case cases[] = {
        {"no count", {}, JDWPError::INTERNAL},
        {"cut in the second entry", Reply().I32(2).U8(1).RefTypeID(0x101).I32(7).U8(1).Raw({0}).Bytes(),
         JDWPError::INTERNAL},
        {"status missing", Reply().I32(1).U8(1).RefTypeID(0x101).Bytes(), JDWPError::INTERNAL},
        // The debuggee does not know the type it named.
        {"unknown type", Reply().I32(2).U8(1).RefTypeID(0x101).I32(7).U8(1).RefTypeID(0x999).I32(7).Bytes(),
         JDWPError::INVALID_CLASS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces only the answer to ClassesBySignature; what AnswerTypes set up for the types
        // themselves stays in force.
        Answer(JVirtualMachine::Cmd_ClassesBySignature, Reply().Raw(c.reply));
        EXPECT_EQ(vm->ClassesBySignature(L"L$Ruvano/Procedure/APP/CALC_TOTAL;", &types), c.result);
        EXPECT_EQ(types, nullptr);
    }
}

TEST_F(VmCommandsTest, TypeBySignatureTakesTheFirstMatchOnly) {
    AnswerTypes(fake, {{0x101, JTypeTag::CLASS, kUnit}});
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
        int32_t result;
    };
    // The first case counts 2 entries but supplies one ID and a single byte after it. It succeeds
    // because reading stops at the first ID, while the same bytes would break ClassesBySignature.
    const Case cases[] = {
        // Neither the status nor the further entries are read.
        {"first of two", Reply().I32(2).U8(1).RefTypeID(0x101).Raw({0}).Bytes(), JResult::SUCCESS},
        {"none", Reply().I32(0).Bytes(), JDWPError::ILLEGAL_ARGUMENT},
        {"negative count", Reply().I32(-4).Bytes(), JDWPError::INTERNAL},
        {"no count", {}, JDWPError::INTERNAL},
        {"ID cut", Reply().I32(1).U8(1).Raw({0, 0, 0}).Bytes(), JDWPError::INTERNAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JVirtualMachine::Cmd_ClassesBySignature, Reply().Raw(c.reply));
        // Starts as a non-null address that is never followed. A failed call must set the pointer
        // to null, unlike CreateString, which leaves it as it was.
        JType* type = reinterpret_cast<JType*>(&fake);
        EXPECT_EQ(probe.GetTypeBySignature(L"L$Ruvano/Procedure/APP/CALC_TOTAL;", &type), c.result);
        if (c.result == JResult::SUCCESS) {
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(Text(type->m_signature), L"L$Ruvano/Procedure/APP/CALC_TOTAL;");
        } else {
            EXPECT_EQ(type, nullptr);
        }
    }
}

}  // namespace
}  // namespace zjdwp::test
