/*
 * Drives a stack frame against a fake debuggee and checks both what it answers and what it sends.
 * SetUp installs the replies for types, methods and CALC's variable table, then builds a frame
 * standing in CALC. Tests add replies to StackFrame commands through Answer or Refuse before the
 * call that needs them, then read the recorded command back field by field. Out pointers often
 * start as the invalid address 1, so that a null afterwards proves the call cleared them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_methods.h"
#include "tests/support/fake_types.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/constants.h"
#include "zjdwp/locations.h"
#include "zjdwp/stack_frame.h"
#include "zjdwp/threads.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"

namespace zjdwp::test {
namespace {

// Object IDs of 4 bytes and frame IDs of 2, so that every width is the announced one and not 8.
const test::IdSizes kSizes{8, 8, 4, 8, 2};
// Fills the 4 bytes of an object ID with four different values, so a wrong width or byte order
// cannot pass unnoticed.
constexpr uint64_t kThreadID = 0x0A0B0C0D;
// Fits the 2 bytes of a frame ID exactly, again with different bytes.
constexpr uint64_t kFrameID = 0x0F01;
constexpr uint64_t kUnitID = 0x500;
constexpr uint64_t kNestedID = 0x501;
constexpr uint64_t kStringTypeID = 0x502;
constexpr uint64_t kArrayTypeID = 0x503;
constexpr uint64_t kRecordTypeID = 0x504;
constexpr uint64_t kCalc = 0x51;
constexpr uint64_t kInner = 0x61;
constexpr int64_t kHere = 10;  // where the frames of CALC stand
const std::string kString = "Ljava/lang/String;";
const std::string kArray = "[Ljava/lang/Object;";
const std::string kRecord = "L$Ruvano/Type/APP/ADDRESS_T;";

// Reads the announced 4 bytes of the ID, not the whole 8-byte buffer the mirror keeps.
uint64_t ObjectIDOf(const JValue* value) {
    return IdNumber(value->ObjectID(), kSizes.object);
}

class StackFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // the VM again.
        ASSERT_NE(connected.vm, nullptr);
        AnswerTypes(fake, {{kUnitID, JTypeTag::CLASS, "L$Ruvano/PackageBody/APP/PKG_A;"},
                           {kNestedID, JTypeTag::CLASS, "L$Ruvano/Procedure/APP/OUTER/INNER;"},
                           {kStringTypeID, JTypeTag::CLASS, kString},
                           {kArrayTypeID, JTypeTag::ARRAY, kArray},
                           {kRecordTypeID, JTypeTag::CLASS, kRecord}});
        // Type IDs other than these two get INVALID_CLASS, which the test of the unknown unit
        // relies on.
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods, [](const RecordedCommand& command) {
            const auto type = ByteReader(command.data).RefTypeID();
            if (type == kUnitID) return Answer::Ok(MethodsReply({{kCalc, "CALC"}}));
            if (type == kNestedID) return Answer::Ok(MethodsReply({{kInner, "INNER"}}));
            return Answer::Error(JDWPError::INVALID_CLASS);
        });
        // CALC's variables; at kHere P_NAME, COUNT, ITEMS, ADDR and V are in scope, v is not.
        AnswerByMethod(fake, JMethod::Cmd_VariableTable,
                       {{kCalc, Always(VariableTableReply(1, {{0, "P_NAME", 40, 0, kString},
                                                              {4, "ITEMS", 20, 1, kArray},
                                                              {10, "ADDR", 5, 2, kRecord},
                                                              {4, "v", 3, 3, kString},
                                                              {8, "V", 3, 4, kString},
                                                              {0, "COUNT", 40, 5, "I"},
                                                              {11, "LATER", 5, 6, kString}}))}});
        frame = MakeFrame(kUnitID, kCalc, kHere);
    }

    // Builds a frame at any class, method and code index, so that a test can stand elsewhere than
    // kHere. The record is allocated here and handed to the frame; callers do not release it.
    FramePtr MakeFrame(uint64_t classID, uint64_t methodID, int64_t index) {
        auto* record = new JDWPLocation;
        record->typeTag = JTypeTag::CLASS;
        // Class and method IDs are 8 bytes wide in kSizes, so they are copied whole; the frame and
        // thread IDs below are built with their shorter widths.
        std::memcpy(record->classID, Id(classID).bytes, 8);
        std::memcpy(record->methodID, Id(methodID).bytes, 8);
        record->index = index;
        return FramePtr(
            new JStackFrame(connected.vm, Id(kFrameID, kSizes.frame), record, Id(kThreadID, kSizes.object)));
    }
    // CALC's variables of these names, in this order.
    JLocalVariableList* Variables(const std::vector<std::wstring>& names) {
        // False makes the list a borrower: the variables belong to the method, and deleting the
        // list must leave them alone. The caller owns the list itself.
        auto* list = new JLocalVariableList(false);
        for (const std::wstring& name : names) {
            JLocalVariable* variable = nullptr;
            // An ASSERT cannot be used in a function that returns a value, so a name out of scope
            // is reported and the walk goes on.
            EXPECT_EQ(frame->VisibleVariableByName(name.c_str(), &variable), JResult::SUCCESS);
            list->push_back(variable);
        }
        return list;
    }
    // Installing a reply again replaces the one before it for the same command, which is what lets
    // the case loops change the reply on every round. The handler keeps its own copy of the bytes,
    // so the builder may be a temporary.
    void Answer(uint8_t command, const ByteBuilder& reply) {
        fake.On(JStackFrame::CmdSet, command,
                [body = reply.Bytes()](const RecordedCommand&) { return Answer::Ok(body); });
    }
    // Uses the same handler slot as Answer, so a refusal installed later takes over from an
    // earlier reply.
    void Refuse(uint8_t command, int16_t error) {
        fake.On(JStackFrame::CmdSet, command,
                [error](const RecordedCommand&) { return Answer::Error(error); });
    }
    ByteBuilder Reply() const { return ByteBuilder(kSizes); }
    // The commands come in the order they were sent, so the tests take the last one as the request
    // they just caused.
    std::vector<RecordedCommand> Sent(uint8_t command) const {
        return fake.CommandsOf(JStackFrame::CmdSet, command);
    }
    // Reads the thread ID and the frame ID every StackFrame command begins with.
    static void ExpectFrameFirst(ByteReader& data) {
        // Reading consumes 4 and then 2 bytes and leaves the reader at the command's own fields,
        // so this must run before any of those are read.
        EXPECT_EQ(data.ObjectID(), kThreadID);
        EXPECT_EQ(data.FrameID(), kFrameID);
    }

    // Declaration order matters: fake and probe are initialised from connected, and frame,
    // declared last, is destroyed first, while the VM it points to still exists.
    ConnectedVM connected{kSizes};
    FakeDebuggee& fake = connected.fake;
    MirrorProbe probe{connected.vm};
    FramePtr frame;
};

// --- What the frame knows by itself ---

TEST_F(StackFrameTest, EveryLocationIsANewCopyOfTheRecord) {
    JLocation* first = nullptr;
    JLocation* second = nullptr;
    ASSERT_EQ(frame->Location(&first), JResult::SUCCESS);
    ASSERT_EQ(frame->Location(&second), JResult::SUCCESS);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // A location that no table owns is the caller's to dispose, as is done below for each one.
    EXPECT_FALSE(first->IsOwnedByTable());
    EXPECT_NE(&first->Record(), &frame->LocationRecord());
    EXPECT_EQ(first->Record().index, kHere);
    EXPECT_EQ(std::memcmp(first->Record().classID, Id(kUnitID).bytes, 8), 0);
    EXPECT_EQ(std::memcmp(first->Record().methodID, Id(kCalc).bytes, 8), 0);
    // Releasing a location leaves the frame's record intact (AddressSanitizer sees a use after release).
    first->Dispose();
    second->Dispose();
    EXPECT_EQ(frame->LocationRecord().index, kHere);
    // Through the interface of what stands at a location.
    JILocatable& locatable = *frame;
    JLocation* third = nullptr;
    ASSERT_EQ(locatable.Location(&third), JResult::SUCCESS);
    EXPECT_EQ(third->Record().index, kHere);
    third->Dispose();
}

TEST_F(StackFrameTest, SignatureAndStringNameTheFramesUnit) {
    struct Case {
        uint64_t classID;
        uint64_t methodID;
        const wchar_t* signature;
        const wchar_t* name;
    };
    // The package body is named by the last two parts of its signature joined with a dot, the
    // nested procedure by its own name alone, so INNER and not OUTER.INNER.
    const Case cases[] = {
        {kUnitID, kCalc, L"L$Ruvano/PackageBody/APP/PKG_A;", L"APP.PKG_A"},
        {kNestedID, kInner, L"L$Ruvano/Procedure/APP/OUTER/INNER;", L"INNER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.signature));
        // The code index plays no part in either name, so any value would do.
        FramePtr at = MakeFrame(c.classID, c.methodID, 3);
        wchar_t* text = nullptr;
        ASSERT_EQ(at->GetFrameSignature(&text), JResult::SUCCESS);
        EXPECT_EQ(Text(text), c.signature);
        // The strings are handed out to be released with free, not with delete.
        std::free(text);
        ASSERT_EQ(at->GetFrameString(&text), JResult::SUCCESS);
        EXPECT_EQ(Text(text), c.name);
        std::free(text);
    }
    // None of it asks a StackFrame command.
    EXPECT_EQ(Sent(JStackFrame::Cmd_GetValues).size() + Sent(JStackFrame::Cmd_SetValues).size() +
                  Sent(JStackFrame::Cmd_ThisObject).size(),
              0u);
}

TEST_F(StackFrameTest, AFrameWhoseUnitOrMethodIsUnknownHasNoNames) {
    struct Case {
        const char* name;
        uint64_t classID;
        uint64_t methodID;
        int32_t signatureResult;
        int32_t stringResult;
    };
    // 0x666 is missing from the types given to AnswerTypes, and 0x99 from the methods of PKG_A, so
    // each case fails at a different step of the lookup.
    const Case cases[] = {
        {"unknown unit", 0x666, kCalc, JDWPError::INVALID_CLASS, JDWPError::INVALID_CLASS},
        // The signature needs the unit only; the display name goes through the method.
        {"unknown method", kUnitID, 0x99, JResult::SUCCESS, JDWPError::INVALID_METHODID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePtr at = MakeFrame(c.classID, c.methodID, 0);
        wchar_t* text = reinterpret_cast<wchar_t*>(1);
        EXPECT_EQ(at->GetFrameSignature(&text), c.signatureResult);
        // Releases the signature when the unit is known. In the other case the call must have
        // replaced the 1 with null, on which free does nothing.
        std::free(text);
        text = reinterpret_cast<wchar_t*>(1);
        EXPECT_EQ(at->GetFrameString(&text), c.stringResult);
        EXPECT_EQ(text, nullptr);
        JLocalVariableList* variables = reinterpret_cast<JLocalVariableList*>(1);
        // The variables are reached through the method, so they fail with the same code as the
        // display name, even where the signature succeeds.
        EXPECT_EQ(at->VisibleVariables(&variables), c.stringResult);
        EXPECT_EQ(variables, nullptr);
        JLocalVariable* variable = reinterpret_cast<JLocalVariable*>(1);
        EXPECT_EQ(at->VisibleVariableByName(L"P_NAME", &variable), c.stringResult);
        EXPECT_EQ(variable, nullptr);
    }
}

TEST_F(StackFrameTest, VisibleVariablesAreTheMethodsInScopeInTableOrder) {
    JLocalVariableList* visible = nullptr;
    // The frame stands at index 10. The scope of v starts at 4 and is 3 long, so it covers 4 to 6
    // and has ended; LATER starts at 11 and has not begun. The other five cover 10.
    ASSERT_EQ(frame->VisibleVariables(&visible), JResult::SUCCESS);
    ASSERT_NE(visible, nullptr);
    // Deletes the list alone, since it does not own the variables in it.
    std::unique_ptr<JLocalVariableList> owned(visible);
    EXPECT_FALSE(visible->OwnsElements());
    std::vector<std::wstring> names;
    for (const JLocalVariable* variable : *visible) names.push_back(variable->m_name);
    // A scope's first code index counts, and so does its last (V's, 8 + 3 - 1).
    EXPECT_EQ(names, (std::vector<std::wstring>{L"P_NAME", L"ITEMS", L"ADDR", L"V", L"COUNT"}));
    // The variables are the method's own.
    JLocation* location = nullptr;
    ASSERT_EQ(frame->Location(&location), JResult::SUCCESS);
    JMethod* method = nullptr;
    ASSERT_EQ(location->Method(&method), JResult::SUCCESS);
    // The method stays valid after the location it was asked from is gone.
    location->Dispose();
    JLocalVariableList* all = nullptr;
    ASSERT_EQ(method->Variables(&all), JResult::SUCCESS);
    std::unique_ptr<JLocalVariableList> allOwned(all);
    // The same pointer, not an equal copy: a variable from the frame is the very one the method
    // lists.
    EXPECT_EQ((*visible)[0], (*all)[0]);
    // Two lists were made, yet the table was asked for once: the method keeps it after the first
    // reply.
    EXPECT_EQ(fake.CountOf(JMethod::CmdSet, JMethod::Cmd_VariableTable), 1u);
}

// A function's return entry is in scope like any variable once it is set: listed, found by name and read
// in the same request as the others.
TEST_F(StackFrameTest, AFunctionsReturnEntryIsVisibleFoundByNameAndRead) {
    // Replaces the table from SetUp. This has to come before the first lookup of a variable,
    // because the method asks for its table once and would not see a later change.
    AnswerByMethod(fake, JMethod::Cmd_VariableTable,
                   {{kCalc, Always(VariableTableReply(1, {{0, "P_NAME", 40, 0, kString},
                                                          {8, "_return", 5, 1, "L$Ruvano/Builtin/NUMBER;"},
                                                          {12, "LATER", 5, 2, kString}}))}});
    JLocalVariableList* visible = nullptr;
    ASSERT_EQ(frame->VisibleVariables(&visible), JResult::SUCCESS);
    std::unique_ptr<JLocalVariableList> owned(visible);
    std::vector<std::wstring> names;
    for (const JLocalVariable* variable : *visible) names.push_back(variable->m_name);
    // At index 10, _return covers 8 to 12 and is in scope, while LATER starts at 12 and is not.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"P_NAME", L"_return"}));
    JLocalVariable* returned = nullptr;
    // No variable is spelled this way, so the match that ignores case finds _return.
    ASSERT_EQ(frame->VisibleVariableByName(L"_RETURN", &returned), JResult::SUCCESS);
    EXPECT_EQ(returned, (*visible)[1]);
    Answer(JStackFrame::Cmd_GetValues, Reply().I32(2).U8(JTag::STRING).ObjectID(0x11).U8(JTag::OBJECT).ObjectID(0x12));
    JValueList* values = nullptr;
    ASSERT_EQ(frame->GetValues(visible, &values), JResult::SUCCESS);
    ASSERT_EQ(values->size(), 2u);
    // The reply tags this value as a plain object. The kind NUMBER can only come from the
    // signature the variable was declared with.
    EXPECT_EQ((*values)[1]->ValueKind(), JTypeEnum::NUMBER);
    DisposeAll(values);
}

TEST_F(StackFrameTest, AVariableByNameIsTheOneInScopeExactCaseFirst) {
    struct Case {
        const wchar_t* asked;
        int32_t result;
        const wchar_t* found;
        int32_t slot;
    };
    // Scope is applied before the name is matched. Asking for v at index 10 skips the exact v,
    // which covers 4 to 6, and falls back to V in slot 4. A variable out of scope, an unknown name
    // and an empty one all get the same error.
    const Case cases[] = {
        {L"ITEMS", JResult::SUCCESS, L"ITEMS", 1},
        {L"p_name", JResult::SUCCESS, L"P_NAME", 0},
        {L"V", JResult::SUCCESS, L"V", 4},
        {L"v", JResult::SUCCESS, L"V", 4},  // the exact v is out of scope here
        {L"LATER", JDWPError::ILLEGAL_ARGUMENT, nullptr, 0},
        {L"NONE", JDWPError::ILLEGAL_ARGUMENT, nullptr, 0},
        {L"", JDWPError::ILLEGAL_ARGUMENT, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.asked));
        JLocalVariable* variable = reinterpret_cast<JLocalVariable*>(1);
        EXPECT_EQ(frame->VisibleVariableByName(c.asked, &variable), c.result);
        // A null name in the table marks a case that must fail and leave no variable behind.
        if (!c.found) {
            EXPECT_EQ(variable, nullptr);
            continue;
        }
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(Text(variable->m_name), c.found);
        EXPECT_EQ(variable->m_slot, c.slot);
    }
    // In the scope of the lower-case v, it is found by its exact name.
    FramePtr early = MakeFrame(kUnitID, kCalc, 5);
    // At index 5 the tables are turned: v covers 4 to 6, and V does not start until 8.
    JLocalVariable* variable = nullptr;
    ASSERT_EQ(early->VisibleVariableByName(L"v", &variable), JResult::SUCCESS);
    EXPECT_EQ(variable->m_slot, 3);
    EXPECT_EQ(frame->VisibleVariableByName(nullptr, &variable), JDWPError::ILLEGAL_ARGUMENT);
}

TEST_F(StackFrameTest, AThreadMirrorOfTheFramesThread) {
    JThreadReference* thread = nullptr;
    ASSERT_EQ(frame->Thread(&thread), JResult::SUCCESS);
    ASSERT_NE(thread, nullptr);
    // Compares all 8 bytes of the buffer, so what lies past the announced 4 is checked as well.
    EXPECT_EQ(std::vector<uint8_t>(thread->ThreadID(), thread->ThreadID() + 8), Id(kThreadID, 4).Bytes());
    thread->Dispose();
}

// --- Values by slot ---

TEST_F(StackFrameTest, GetValuesAsksEverySlotAsAnObjectAndMakesOneValueEach) {
    // Not the order of the table: the slots come out as 1, 0, 2, which shows that the request and
    // the values follow the caller's list.
    std::unique_ptr<JLocalVariableList> variables(Variables({L"ITEMS", L"P_NAME", L"ADDR"}));
    Answer(JStackFrame::Cmd_GetValues, Reply()
                                           .I32(3)
                                           .U8(JTag::ARRAY)
                                           .ObjectID(0x11)
                                           .U8(JTag::STRING)
                                           .ObjectID(0x12)
                                           .U8(JTag::OBJECT)
                                           .ObjectID(0));
    JValueList* values = nullptr;
    ASSERT_EQ(frame->GetValues(variables.get(), &values), JResult::SUCCESS);
    ASSERT_NE(values, nullptr);
    // Deleting the list alone would leave the values behind, so the tests release both through
    // DisposeAll.
    EXPECT_FALSE(values->OwnsElements());
    ASSERT_EQ(values->size(), 3u);
    // The request asks for each of these slots as OBJECT, but the class of the value follows the
    // tag in the reply, here ARRAY and STRING.
    EXPECT_NE(dynamic_cast<JArrayReference*>((*values)[0]), nullptr);
    EXPECT_NE(dynamic_cast<JStringReference*>((*values)[1]), nullptr);
    EXPECT_EQ((*values)[2]->Tag(), JTag::OBJECT);
    // The null reference at the end still becomes a value of its own, with ID 0, so that positions
    // keep matching the variables.
    const uint64_t ids[] = {0x11, 0x12, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ObjectIDOf((*values)[i]), ids[i]);
        EXPECT_EQ((*values)[i]->ValueKind(), JTypeEnum::REFERENCE);
    }
    DisposeAll(values);

    const std::vector<RecordedCommand> sent = Sent(JStackFrame::Cmd_GetValues);
    ASSERT_EQ(sent.size(), 1u);
    ByteReader data(sent[0].data, kSizes);
    ExpectFrameFirst(data);
    EXPECT_EQ(data.I32(), 3);
    // After the count, each variable takes a 4-byte slot and a 1-byte tag, in the order of the
    // list.
    for (int32_t slot : {1, 0, 2}) {
        EXPECT_EQ(data.I32(), slot);
        EXPECT_EQ(data.U8(), JTag::OBJECT);
    }
    EXPECT_TRUE(data.AtEnd());
    // The kinds come from the declared signatures: no type is looked up in the debuggee.
    EXPECT_EQ(fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 0u);
}

// A primitive slot is asked for with its own tag and read in its width, beside object slots.
TEST_F(StackFrameTest, APrimitiveSlotIsAskedWithItsOwnTag) {
    std::unique_ptr<JLocalVariableList> variables(Variables({L"COUNT", L"P_NAME"}));
    // The int takes 4 bytes after its tag, and so does an object ID at this width; the string read
    // after it shows that the reader stayed in step.
    Answer(JStackFrame::Cmd_GetValues, Reply().I32(2).U8(JTag::INT).I32(-7).U8(JTag::STRING).ObjectID(0x11));
    JValueList* values = nullptr;
    ASSERT_EQ(frame->GetValues(variables.get(), &values), JResult::SUCCESS);
    ASSERT_EQ(values->size(), 2u);
    auto* count = dynamic_cast<JPrimitiveValue*>((*values)[0]);
    ASSERT_NE(count, nullptr);
    int32_t read = 0;
    EXPECT_EQ(count->IntValue(&read), JResult::SUCCESS);
    EXPECT_EQ(read, -7);
    EXPECT_EQ((*values)[1]->Tag(), JTag::STRING);
    DisposeAll(values);
    ByteReader data(Sent(JStackFrame::Cmd_GetValues).back().data, kSizes);
    ExpectFrameFirst(data);
    EXPECT_EQ(data.I32(), 2);
    EXPECT_EQ(data.I32(), 5);
    EXPECT_EQ(data.U8(), JTag::INT);
    EXPECT_EQ(data.I32(), 0);
    EXPECT_EQ(data.U8(), JTag::OBJECT);
    EXPECT_TRUE(data.AtEnd());
}

TEST_F(StackFrameTest, GetValuesOfNoVariablesSendsNone) {
    Answer(JStackFrame::Cmd_GetValues, Reply().I32(0));
    JLocalVariableList none(false);
    JValueList* values = nullptr;
    // An empty list is no error and does not save the request: a command with a count of 0 still
    // goes out, as checked below.
    ASSERT_EQ(frame->GetValues(&none, &values), JResult::SUCCESS);
    ASSERT_NE(values, nullptr);
    EXPECT_TRUE(values->empty());
    // There are no values in it to dispose, so deleting the list is enough.
    delete values;
    ByteReader data(Sent(JStackFrame::Cmd_GetValues).back().data, kSizes);
    ExpectFrameFirst(data);
    EXPECT_EQ(data.I32(), 0);
    EXPECT_TRUE(data.AtEnd());
}

// Every failure releases the values already made (AddressSanitizer sees any left behind).
TEST_F(StackFrameTest, GetValuesRepliesThatEndTheWalk) {
    struct Case {
        const char* name;
        ByteBuilder reply;
        int32_t result;
        size_t count;
    };
    // Three variables are asked for each time. A reply with a different count is no failure: the
    // result has the smaller of the two, so 1 value for a count of 1 and 3 for a count of 4. A
    // reply that ends before its own count is met is an error, and the values read until then are
    // not handed out. An int in an object's place is accepted, but an unknown tag is not, since
    // the width of what follows it cannot be told.
    const Case cases[] = {
        {"no values", Reply().I32(0), JResult::SUCCESS, 0},
        {"negative count", Reply().I32(-1), JDWPError::INTERNAL, 0},
        {"fewer values than variables", Reply().I32(1).U8('s').ObjectID(1), JResult::SUCCESS, 1},
        {"more values than variables",
         Reply().I32(4).U8('s').ObjectID(1).U8('[').ObjectID(2).U8('L').ObjectID(3).U8('L').ObjectID(4),
         JResult::SUCCESS, 3},
        {"no count", Reply().Raw({0, 0, 0}), JDWPError::INTERNAL, 0},
        {"fewer values than counted", Reply().I32(3).U8('s').ObjectID(1).U8('[').ObjectID(2),
         JDWPError::INTERNAL, 0},
        {"third ID cut", Reply().I32(3).U8('s').ObjectID(1).U8('[').ObjectID(2).U8('L').Raw({0, 0}),
         JDWPError::INTERNAL, 0},
        {"a primitive after two objects",
         Reply().I32(3).U8('s').ObjectID(1).U8('[').ObjectID(2).U8('I').I32(7), JResult::SUCCESS, 3},
        {"a tag of no known width", Reply().I32(3).U8('s').ObjectID(1).U8('[').ObjectID(2).U8('x').I32(7),
         JDWPError::INVALID_TAG, 0},
    };
    // Made once for all cases, as it depends on the method's table and not on the replies to
    // GetValues.
    std::unique_ptr<JLocalVariableList> variables(Variables({L"P_NAME", L"ITEMS", L"ADDR"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JStackFrame::Cmd_GetValues, c.reply);
        JValueList* values = reinterpret_cast<JValueList*>(1);
        EXPECT_EQ(frame->GetValues(variables.get(), &values), c.result);
        if (c.result != JResult::SUCCESS) {
            // A failure hands out no partial list, so there is nothing for the caller to release.
            EXPECT_EQ(values, nullptr);
            continue;
        }
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), c.count);
        DisposeAll(values);
    }
    // An error from the debuggee itself is passed on unchanged, unlike a broken reply, which
    // becomes INTERNAL.
    Refuse(JStackFrame::Cmd_GetValues, JDWPError::INVALID_FRAMEID);
    JValueList* values = reinterpret_cast<JValueList*>(1);
    EXPECT_EQ(frame->GetValues(variables.get(), &values), JDWPError::INVALID_FRAMEID);
    EXPECT_EQ(values, nullptr);
}

// A declared type that no class of the debuggee answers for costs no other value.
TEST_F(StackFrameTest, AVariableWhoseTypeCannotBeHadIsReadAllTheSame) {
    // COUNT is an int, which no class of the debuggee answers for.
    std::unique_ptr<JLocalVariableList> variables(Variables({L"P_NAME", L"ITEMS", L"COUNT"}));
    // The third value is tagged as an object although COUNT is declared as an int. The reply's tag
    // decides how it is read, so its ID 3 arrives intact.
    Answer(JStackFrame::Cmd_GetValues,
           Reply().I32(3).U8('s').ObjectID(1).U8('[').ObjectID(2).U8('L').ObjectID(3));
    JValueList* values = nullptr;
    ASSERT_EQ(frame->GetValues(variables.get(), &values), JResult::SUCCESS);
    ASSERT_EQ(values->size(), 3u);
    EXPECT_EQ(ObjectIDOf((*values)[2]), 3u);
    DisposeAll(values);
    EXPECT_EQ(fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature), 0u);
}

TEST_F(StackFrameTest, GetValueHandsOutTheOneValue) {
    std::unique_ptr<JLocalVariableList> variables(Variables({L"ADDR"}));
    Answer(JStackFrame::Cmd_GetValues, Reply().I32(1).U8(JTag::OBJECT).ObjectID(0x77));
    JValue* value = nullptr;
    // Goes out as the same GetValues command with a count of 1, and hands out the value without a
    // list around it.
    ASSERT_EQ(frame->GetValue((*variables)[0], &value), JResult::SUCCESS);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(ObjectIDOf(value), 0x77u);
    value->Dispose();
    ByteReader data(Sent(JStackFrame::Cmd_GetValues).back().data, kSizes);
    ExpectFrameFirst(data);
    EXPECT_EQ(data.I32(), 1);
    // The slot of ADDR.
    EXPECT_EQ(data.I32(), 2);
    EXPECT_EQ(data.U8(), JTag::OBJECT);
    EXPECT_TRUE(data.AtEnd());

    // A reply without the value is broken, not a value.
    Answer(JStackFrame::Cmd_GetValues, Reply().I32(0));
    value = reinterpret_cast<JValue*>(1);
    // GetValues accepts a reply with fewer values than variables, but here the caller would be
    // left with success and no value, so it is an error.
    EXPECT_EQ(frame->GetValue((*variables)[0], &value), JDWPError::INTERNAL);
    EXPECT_EQ(value, nullptr);
}

TEST_F(StackFrameTest, NullVariablesAreRefusedWithoutSending) {
    JLocalVariable* variable = nullptr;
    ASSERT_EQ(frame->VisibleVariableByName(L"P_NAME", &variable), JResult::SUCCESS);
    JValue* made = nullptr;
    ASSERT_EQ(probe.CreateObjectValue(JTag::STRING, JTypeEnum::REFERENCE, Id(1), &made), JResult::SUCCESS);
    // Releases the value at the end of the test; made stays usable until then.
    ValuePtr text(made);
    // Taken after the lookup above, which sends commands of its own to fetch the method and its
    // table.
    const size_t before = fake.Commands().size();
    JLocalVariableList withNull(false);
    withNull.push_back(variable);
    // The null comes second, after a valid variable, so the whole list must be checked before
    // anything is sent.
    withNull.push_back(nullptr);
    JValueList* values = reinterpret_cast<JValueList*>(1);
    EXPECT_EQ(frame->GetValues(nullptr, &values), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(values, nullptr);
    values = reinterpret_cast<JValueList*>(1);
    EXPECT_EQ(frame->GetValues(&withNull, &values), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(values, nullptr);
    JValue* value = reinterpret_cast<JValue*>(1);
    EXPECT_EQ(frame->GetValue(nullptr, &value), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(frame->SetValue(nullptr, made), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(frame->SetValue(variable, nullptr), JDWPError::ILLEGAL_ARGUMENT);
    EXPECT_EQ(fake.Commands().size(), before);
}

TEST_F(StackFrameTest, SetValueSendsTheSlotAndTheTaggedValue) {
    fake.On(JStackFrame::CmdSet, JStackFrame::Cmd_SetValues,
            [](const RecordedCommand&) { return Answer::Ok(); });
    JLocalVariable* variable = nullptr;
    ASSERT_EQ(frame->VisibleVariableByName(L"P_NAME", &variable), JResult::SUCCESS);
    JValue* made = nullptr;
    // Made at the announced width of 4 bytes, so that the ID read back from the command can be
    // compared in full.
    ASSERT_EQ(probe.CreateObjectValue(JTag::STRING, JTypeEnum::REFERENCE, Id(0x01020304, 4), &made),
              JResult::SUCCESS);
    ValuePtr text(made);
    // SetValue does not take the value over: it is used again below, and text releases it.
    EXPECT_EQ(frame->SetValue(variable, made), JResult::SUCCESS);
    ByteReader data(Sent(JStackFrame::Cmd_SetValues).back().data, kSizes);
    ExpectFrameFirst(data);
    // The command can carry several slots; SetValue sends one, then the slot of P_NAME, 0, and the
    // value with the tag it was made with.
    EXPECT_EQ(data.I32(), 1);
    EXPECT_EQ(data.I32(), 0);
    EXPECT_EQ(data.U8(), JTag::STRING);
    EXPECT_EQ(data.ObjectID(), 0x01020304u);
    EXPECT_TRUE(data.AtEnd());
    // The mismatch is found by the debuggee and its error handed through.
    Refuse(JStackFrame::Cmd_SetValues, JDWPError::TYPE_MISMATCH);
    EXPECT_EQ(frame->SetValue(variable, made), JDWPError::TYPE_MISMATCH);
}

TEST_F(StackFrameTest, ThisObjectIsANewObjectReference) {
    struct Case {
        const char* name;
        ByteBuilder reply;
        int32_t result;
        uint8_t tag;
        uint64_t id;
    };
    // An ID of 0 still gives an object, whose ID is 0, and not a null pointer: callers have to
    // look at the ID to learn that there is no this. A thread tag is refused as in
    // CreateObjectValue, and a reply cut short is INTERNAL.
    const Case cases[] = {
        {"an object", Reply().U8(JTag::OBJECT).ObjectID(0x1234), JResult::SUCCESS, JTag::OBJECT, 0x1234},
        {"no this", Reply().U8(JTag::OBJECT).ObjectID(0), JResult::SUCCESS, JTag::OBJECT, 0},
        {"a class object", Reply().U8(JTag::CLASS_OBJECT).ObjectID(9), JResult::SUCCESS, JTag::CLASS_OBJECT,
         9},
        {"a thread", Reply().U8(JTag::THREAD).ObjectID(9), JDWPError::NOT_IMPLEMENTED, 0, 0},
        {"no tag", Reply(), JDWPError::INTERNAL, 0, 0},
        {"ID cut", Reply().U8(JTag::OBJECT).Raw({0, 0}), JDWPError::INTERNAL, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(JStackFrame::Cmd_ThisObject, c.reply);
        JObjectReference* object = reinterpret_cast<JObjectReference*>(1);
        EXPECT_EQ(frame->ThisObject(&object), c.result);
        if (c.result != JResult::SUCCESS) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Tag(), c.tag);
        EXPECT_EQ(ObjectIDOf(object), c.id);
        EXPECT_EQ(object->ValueKind(), JTypeEnum::REFERENCE);
        // Each call makes a new reference that the caller must dispose.
        object->Dispose();
    }
    Refuse(JStackFrame::Cmd_ThisObject, JDWPError::INVALID_FRAMEID);
    JObjectReference* object = reinterpret_cast<JObjectReference*>(1);
    EXPECT_EQ(frame->ThisObject(&object), JDWPError::INVALID_FRAMEID);
    EXPECT_EQ(object, nullptr);
    // Covers the refused request too: each one carries the thread and frame IDs and nothing after
    // them.
    for (const RecordedCommand& sent : Sent(JStackFrame::Cmd_ThisObject)) {
        ByteReader data(sent.data, kSizes);
        ExpectFrameFirst(data);
        EXPECT_TRUE(data.AtEnd());
    }
}

}  // namespace
}  // namespace zjdwp::test
