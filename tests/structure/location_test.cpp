/*
 * Checks what a JLocation answers, and from which frames a local variable is visible, against a
 * fake debuggee with scripted replies. The fixture scripts two units and the methods CALC and
 * OTHER with their tables; a test then builds locations or frames from raw IDs and asks them. Some
 * tests end by counting the commands the fake received, which shows that a reply once had is kept.
 * A test that needs another reply scripts it again before the library first asks for it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_methods.h"
#include "tests/support/fake_types.h"
#include "tests/support/mirror_probe.h"
#include "zjdwp/locations.h"
#include "zjdwp/stack_frame.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

namespace zjdwp::test {
namespace {

constexpr uint64_t kUnitID = 0x500;
constexpr uint64_t kOtherUnitID = 0x501;
constexpr uint64_t kCalc = 0x51;
constexpr uint64_t kOther = 0x52;
constexpr uint64_t kThreadID = 0x7001;
const std::string kUnit = "L$Ruvano/Package/APP/PKG_A;";

// --- Records ---

TEST(LocationRecord, EachConstructorGivesTheLocationARecordOfItsOwn) {
    // Some of the announced widths are 4 bytes, so the 8-byte comparisons below would catch a
    // record that copied its IDs at an announced width.
    ConnectedVM vm(IdSizes{8, 4, 8, 4, 8});
    ASSERT_NE(vm.vm, nullptr);
    // Adopted: released with the location (AddressSanitizer sees a leak or a second release otherwise).
    auto* adopted = new JDWPLocation;
    adopted->typeTag = JTypeTag::CLASS;
    adopted->index = 17;
    auto* fromPointer = new JLocation(vm.vm, adopted, false);
    EXPECT_EQ(&fromPointer->Record(), adopted);
    fromPointer->Dispose();

    // The cast selects the constructor that takes a pointer. Null is accepted there: the location
    // still has a record, with index -1.
    auto* empty = new JLocation(vm.vm, static_cast<JDWPLocation*>(nullptr), false);
    EXPECT_EQ(empty->Record().index, -1);
    empty->Dispose();

    JDWPLocation held;
    held.typeTag = JTypeTag::CLASS;
    std::memcpy(held.classID, Id(0x0102030405060708).bytes, 8);
    held.index = 9;
    auto* copied = new JLocation(vm.vm, held, false);
    // The held record lives on the stack, so the location must copy it; a location that adopted it
    // would release memory that was never allocated on the heap.
    EXPECT_NE(&copied->Record(), &held);
    EXPECT_EQ(std::memcmp(copied->Record().classID, held.classID, 8), 0);
    EXPECT_EQ(copied->Record().index, 9);
    copied->Dispose();
    EXPECT_EQ(held.index, 9);

    // Built from parts: both IDs whole, whatever widths the debuggee announced.
    auto* parts =
        new JLocation(vm.vm, JTypeTag::ARRAY, Id(0x1112131415161718), Id(0x2122232425262728), -5, false);
    EXPECT_EQ(parts->Record().typeTag, JTypeTag::ARRAY);
    EXPECT_EQ(std::memcmp(parts->Record().classID, Id(0x1112131415161718).bytes, 8), 0);
    EXPECT_EQ(std::memcmp(parts->Record().methodID, Id(0x2122232425262728).bytes, 8), 0);
    // A negative index comes back as it was given, without a range check.
    int64_t codeIndex = 0;
    EXPECT_EQ(parts->CodeIndex(&codeIndex), JResult::SUCCESS);
    EXPECT_EQ(codeIndex, -5);
    parts->Dispose();
}

// --- What a location answers ---

class LocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(connected.vm, nullptr);
        AnswerTypes(fake, {{kUnitID, JTypeTag::CLASS, kUnit},
                           {kOtherUnitID, JTypeTag::CLASS, "L$Ruvano/Procedure/APP/OTHER;"}});
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods,
                Always(MethodsReply({{kCalc, "CALC"}, {kOther, "OTHER"}})));
        fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_SourceFile,
                Always(ByteBuilder().String("pkg_a.zpl")));
        AnswerByMethod(fake, JMethod::Cmd_LineTable,
                       {{kCalc, Always(LineTableReply(2, 20, {{2, 10}, {6, 11}}))},
                        {kOther, Always(LineTableReply(0, 9, {{0, 30}}))}});
        // Each entry gives the code index, name, length and slot, so X covers 0 to 19 and V covers
        // 4 to 6. Only V names its signature; X takes the helper's default.
        AnswerByMethod(fake, JMethod::Cmd_VariableTable,
                       {{kCalc, Always(VariableTableReply(1, {{0, "X", 20, 0}, {4, "V", 3, 1, kUnit}}))}});
    }

    // A caller's own location; the test disposes of it.
    JLocation* At(uint64_t classID, uint64_t methodID, int64_t codeIndex, uint8_t tag = JTypeTag::CLASS) {
        return new JLocation(connected.vm, tag, Id(classID), Id(methodID), codeIndex, false);
    }
    // Finds the method through a short-lived location. The method outlives that location, and the
    // variable outlives the list that is deleted on return, as neither owns what it hands out.
    JLocalVariable* VariableOfCalc(const wchar_t* name) {
        JLocation* location = At(kUnitID, kCalc, 2);
        JMethod* calc = nullptr;
        EXPECT_EQ(location->Method(&calc), JResult::SUCCESS);
        location->Dispose();
        JLocalVariableList* found = nullptr;
        EXPECT_EQ(calc->VariablesByName(name, &found), JResult::SUCCESS);
        std::unique_ptr<JLocalVariableList> owned(found);
        return found->empty() ? nullptr : (*found)[0];
    }
    // Whether the variable is visible from a frame standing at that place.
    int32_t VisibleFrom(const JLocalVariable& variable, uint64_t classID, uint64_t methodID,
                        int64_t codeIndex, bool* visible) {
        // The frame gets a heap record of its own, and only the frame is disposed of here.
        auto* where = new JDWPLocation;
        where->typeTag = JTypeTag::CLASS;
        std::memcpy(where->classID, Id(classID).bytes, 8);
        std::memcpy(where->methodID, Id(methodID).bytes, 8);
        where->index = codeIndex;
        auto* frame = new JStackFrame(connected.vm, Id(0x9001), where, Id(kThreadID));
        const int32_t result = variable.IsVisible(frame, visible);
        frame->Dispose();
        return result;
    }

    // Must stay the first member: the two below are initialised from it, and members are built in
    // the order of their declaration.
    ConnectedVM connected;
    FakeDebuggee& fake = connected.fake;
    MirrorProbe probe{connected.vm};
};

TEST_F(LocationTest, ALocationAnswersItsUnitMethodSourceAndLine) {
    JLocation* location = At(kUnitID, kCalc, 7);
    JReferenceType* unit = nullptr;
    ASSERT_EQ(location->DeclaringType(&unit), JResult::SUCCESS);
    EXPECT_EQ(Text(unit->m_signature), L"L$Ruvano/Package/APP/PKG_A;");
    JMethod* method = nullptr;
    ASSERT_EQ(location->Method(&method), JResult::SUCCESS);
    EXPECT_EQ(Text(method->m_name), L"CALC");
    // The caller owns the returned text and releases it with free, so it is freed before the
    // pointer is used again.
    wchar_t* text = nullptr;
    ASSERT_EQ(location->LocationString(&text), JResult::SUCCESS);
    EXPECT_EQ(Text(text), L"APP.PKG_A");
    std::free(text);
    ASSERT_EQ(location->SourceName(&text), JResult::SUCCESS);
    EXPECT_EQ(Text(text), L"pkg_a.zpl");
    std::free(text);
    int32_t line = 0;
    ASSERT_EQ(location->LineNumber(&line), JResult::SUCCESS);
    EXPECT_EQ(line, 11);
    ASSERT_EQ(location->LineNumber(&line), JResult::SUCCESS);
    location->Dispose();
    // Finding the method and asking for the line twice needed the method list and the line table,
    // yet one request for each was enough.
    EXPECT_EQ(fake.CountOf(JReferenceType::CmdSet, JReferenceType::Cmd_Methods), 1u);
    EXPECT_EQ(fake.CountOf(JMethod::CmdSet, JMethod::Cmd_LineTable), 1u);
}

TEST_F(LocationTest, ALocationOutsideItsUnitOrMethodHasNoLine) {
    struct Case {
        const char* name;
        uint64_t classID;
        uint64_t methodID;
        uint8_t tag;
        int32_t result;
    };
    // The first case knows the class and fails on the method; the other two fail on the class,
    // although CALC is a valid method ID elsewhere.
    const Case cases[] = {
        {"method not of the unit", kUnitID, 0x99, JTypeTag::CLASS, JDWPError::INVALID_METHODID},
        {"class the debuggee does not know", 0x666, kCalc, JTypeTag::CLASS, JDWPError::INVALID_CLASS},
        {"an interface the debuggee does not know", kUnitID + 100, kCalc, JTypeTag::INTERFACE,
         JDWPError::INVALID_CLASS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JLocation* location = At(c.classID, c.methodID, 6, c.tag);
        int32_t line = 0;
        EXPECT_EQ(location->LineNumber(&line), c.result);
        // A failing LineNumber still writes its output: the 0 set above becomes -1.
        EXPECT_EQ(line, -1);
        // The bogus pointer shows that a failing call stores null instead of leaving the output as
        // it was.
        JMethod* method = reinterpret_cast<JMethod*>(1);
        EXPECT_EQ(location->Method(&method), c.result);
        EXPECT_EQ(method, nullptr);
        location->Dispose();
    }
    JLocation* unknown = At(0x666, kCalc, 6);
    wchar_t* text = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(unknown->LocationString(&text), JDWPError::INVALID_CLASS);
    EXPECT_EQ(text, nullptr);
    text = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(unknown->SourceName(&text), JDWPError::INVALID_CLASS);
    EXPECT_EQ(text, nullptr);
    unknown->Dispose();
}

// --- Local variables ---

TEST_F(LocationTest, AVariableIsVisibleInItsScopeTheEndExcluded) {
    const JLocalVariable* v = VariableOfCalc(L"V");
    ASSERT_NE(v, nullptr);
    struct Case {
        uint64_t classID;
        uint64_t methodID;
        int64_t index;
        bool visible;
    };
    // V starts at 4 with length 3, so it is visible at 4, 5 and 6 and gone at 7. The index alone
    // does not decide: the frame must stand in the same method of the same unit.
    const Case cases[] = {
        {kUnitID, kCalc, 3, false},      {kUnitID, kCalc, 4, true},   {kUnitID, kCalc, 6, true},
        {kUnitID, kCalc, 7, false},      {kUnitID, kOther, 5, false},  // another method of the unit
        {kOtherUnitID, kCalc, 5, false},                               // the same method ID elsewhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.classID << "/" << c.methodID << " at " << c.index);
        // Starts as the opposite of the expected answer, so a call that succeeds without writing
        // its output fails the test.
        bool visible = !c.visible;
        EXPECT_EQ(VisibleFrom(*v, c.classID, c.methodID, c.index, &visible), JResult::SUCCESS);
        EXPECT_EQ(visible, c.visible);
    }
    // Six lookups made one request in all; the frames in another method or unit caused no further
    // one.
    EXPECT_EQ(fake.CountOf(JMethod::CmdSet, JMethod::Cmd_LineTable), 1u);
}

TEST_F(LocationTest, VisibilityNeedsTheMethodsLineTable) {
    const JLocalVariable* x = VariableOfCalc(L"X");
    ASSERT_NE(x, nullptr);
    // Replaces the reply from SetUp. The first request fails; the second brings a table without
    // any line entries, which is enough for visibility.
    AnswerByMethod(
        fake, JMethod::Cmd_LineTable,
        {{kCalc, FailingFirst(1, JDWPError::ABSENT_INFORMATION, LineTableReply(0, 9, {}).Bytes())}});
    bool visible = true;
    EXPECT_EQ(VisibleFrom(*x, kUnitID, kCalc, 1, &visible), JDWPError::ABSENT_INFORMATION);
    // On failure IsVisible leaves the output alone, unlike LineNumber and Method, which overwrite
    // theirs.
    EXPECT_TRUE(visible);
    // The failure was not kept, so this call asks again and succeeds: X covers 0 to 19, which
    // includes 1.
    EXPECT_EQ(VisibleFrom(*x, kUnitID, kCalc, 1, &visible), JResult::SUCCESS);
    EXPECT_TRUE(visible);
    EXPECT_EQ(x->IsVisible(nullptr, &visible), JDWPError::ILLEGAL_ARGUMENT);
}

TEST_F(LocationTest, AVariablesTypeComesFromItsSignature) {
    JLocalVariable* x = VariableOfCalc(L"X");
    JLocalVariable* v = VariableOfCalc(L"V");
    wchar_t* name = nullptr;
    ASSERT_EQ(x->TypeName(&name), JResult::SUCCESS);
    // The name is the last part of the signature, without the built-in package in front of it.
    EXPECT_EQ(Text(name), L"NUMBER");
    std::free(name);
    JType* type = nullptr;
    ASSERT_EQ(v->Type(&type), JResult::SUCCESS);
    EXPECT_EQ(Text(type->m_signature), L"L$Ruvano/Package/APP/PKG_A;");
    JReferenceType* unit = nullptr;
    ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(kUnitID), &unit), JResult::SUCCESS);
    // The type is the very mirror that a lookup by ID gives, not a second object for the same
    // class.
    EXPECT_EQ(type, unit);
    // The variables belong to the method.
    v->Dispose();
    // The same pointer comes back after Dispose, and the count below shows that the table was not
    // fetched anew.
    EXPECT_EQ(VariableOfCalc(L"V"), v);
    EXPECT_EQ(fake.CountOf(JMethod::CmdSet, JMethod::Cmd_VariableTable), 1u);
}

}  // namespace
}  // namespace zjdwp::test
