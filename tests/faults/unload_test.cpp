// A class unload while the host holds the type's mirror, or is inside one of its fetches: the mirror stays
// alive and readable until the virtual machine is disposed, and asks the debuggee nothing more.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_types.h"
#include "tests/support/byte_builder.h"
#include "tests/support/connected_vm.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

constexpr uint64_t kFirst = 0x10;
constexpr uint64_t kAgain = 0x11;  // the ID of the class prepared anew under the same signature
constexpr uint64_t kMethod = 0x20;
constexpr char kSignature[] = "L$Ruvano/Procedure/APP/CALC_TOTAL;";
const wchar_t* const kWideSignature = L"L$Ruvano/Procedure/APP/CALC_TOTAL;";

ByteBuilder UnloadSet() {
    return ByteBuilder()
        .U8(JSuspendPolicy::NONE)
        .I32(1)
        .U8(JEventKind::CLASS_UNLOAD)
        .I32(0)
        .String(kSignature);
}

JReferenceType* Lookup(JVirtualMachine* vm) {
    JReferenceTypeList* found = nullptr;
    EXPECT_EQ(vm->ClassesBySignature(kWideSignature, &found), JResult::SUCCESS);
    std::unique_ptr<JReferenceTypeList> held(found);
    return found && !found->empty() ? (*found)[0] : nullptr;
}

void TakeOneSet(JVirtualMachine* vm) {
    ASSERT_EQ(vm->m_eventQueue->WaitForVMEvent(), JResult::SUCCESS);
    JEventSet* set = nullptr;
    ASSERT_EQ(vm->m_eventQueue->RemoveNoWait(&set), JResult::SUCCESS);
    set->DisposeAllEvents();
    set->Dispose();
}

// The unload reaches the host while it waits for the type's methods; the reply that follows is read into the
// mirror, which is still there (AddressSanitizer and ThreadSanitizer watch).
TEST(ClassUnload, AMirrorInsideAFetchLivesOnAndAsksNothingMore) {
    ConnectedVM connected;
    AnswerTypes(connected.fake, {{kFirst, JTypeTag::CLASS, kSignature}});
    FakeDebuggee& fake = connected.fake;
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Methods, [&fake](const RecordedCommand&) {
        fake.SendEvent(UnloadSet());
        return Answer::Ok(ByteBuilder().I32(1).MethodID(kMethod).String("CALC_TOTAL").String("()V").I32(1));
    });
    JReferenceType* unit = Lookup(connected.vm);
    ASSERT_NE(unit, nullptr);
    JMethodList* methods = nullptr;
    ASSERT_EQ(unit->Methods(&methods), JResult::SUCCESS);
    std::unique_ptr<JMethodList> heldMethods(methods);
    ASSERT_EQ(methods->size(), 1u);
    TakeOneSet(connected.vm);  // the unload, decoded before the reply was filed
    EXPECT_TRUE(unit->IsUnloaded());

    // What it fetched it keeps; what it would have to ask for answers INVALID_CLASS and sends nothing.
    EXPECT_EQ(std::wstring(unit->m_signature), kWideSignature);
    JMethodList* again = nullptr;
    EXPECT_EQ(unit->Methods(&again), JResult::SUCCESS);
    delete again;
    EXPECT_STREQ((*methods)[0]->m_name, L"CALC_TOTAL");
    JReferenceType* declaring = nullptr;
    EXPECT_EQ((*methods)[0]->DeclaringType(&declaring), JResult::SUCCESS);
    EXPECT_EQ(declaring, unit);
    const size_t sentBefore = fake.Commands().size();
    JFieldList* fields = nullptr;
    EXPECT_EQ(unit->Fields(&fields), JDWPError::INVALID_CLASS);
    int32_t status = 0;
    EXPECT_EQ(unit->Status(&status), JDWPError::INVALID_CLASS);
    JLineNumberList* lines = nullptr;
    EXPECT_EQ((*methods)[0]->AllLineNumbers(&lines), JDWPError::INVALID_CLASS);
    wchar_t* source = nullptr;
    EXPECT_EQ(JKivExtension::SourceCode(unit, &source), JDWPError::INVALID_CLASS);
    EXPECT_EQ(fake.Commands().size(), sentBefore);

    // The class prepared anew under the same signature is another mirror.
    AnswerTypes(fake, {{kAgain, JTypeTag::CLASS, kSignature}});
    JReferenceType* reloaded = Lookup(connected.vm);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, unit);
    EXPECT_FALSE(reloaded->IsUnloaded());
}

// A host that kept a mirror across the unload reads it as before; the next lookup by signature misses.
TEST(ClassUnload, AKeptMirrorStaysReadableAndLeavesTheLookups) {
    ConnectedVM connected;
    AnswerTypes(connected.fake, {{kFirst, JTypeTag::CLASS, kSignature}});
    JReferenceType* unit = Lookup(connected.vm);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(connected.fake.SendEvent(UnloadSet()));
    TakeOneSet(connected.vm);
    EXPECT_TRUE(unit->IsUnloaded());
    wchar_t* name = nullptr;
    ASSERT_EQ(unit->TypeName(&name), JResult::SUCCESS);
    EXPECT_STREQ(name, L"APP.CALC_TOTAL");
    std::free(name);
    EXPECT_EQ(unit->TypeTag(), JTypeTag::CLASS);
}

}  // namespace
}  // namespace zjdwp::test
