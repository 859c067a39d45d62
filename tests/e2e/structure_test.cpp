// What a Zemlo server shows of its units, through the library against zsim running the demo: the unit
// source text over the server's own command set, the class list (units listed, the built-in kinds'
// pseudo-classes registered but not listed), a unit loaded only when a session first calls it. With IDs
// of both sizes, zsim connecting to the library and the library attaching to zsim.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/zsim_debuggee.h"
#include "tools/zsim/demo_program.h"
#include "tools/zsim/program.h"

namespace zjdwp::test {
namespace {

struct Wiring {
    int idSize;
    bool attach;
};

std::string Name(const ::testing::TestParamInfo<Wiring>& info) {
    return std::string(info.param.attach ? "Attached" : "Connected") + "With" +
           std::to_string(info.param.idSize) + "ByteIds";
}

std::wstring Widened(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

std::vector<std::wstring> ListedSignatures(JVirtualMachine& vm) {
    std::vector<std::wstring> signatures;
    JReferenceTypeList* types = nullptr;
    EXPECT_EQ(vm.AllClasses(&types), JResult::SUCCESS);
    if (!types) return signatures;
    for (JReferenceType* type : *types) signatures.push_back(Text(type->m_signature));
    delete types;
    return signatures;
}

bool Has(const std::vector<std::wstring>& signatures, const wchar_t* signature) {
    return std::find(signatures.begin(), signatures.end(), signature) != signatures.end();
}

class ZsimStructure : public ZsimTest, public ::testing::WithParamInterface<Wiring> {
  protected:
    void SetUp() override {
        ZsimOptions options;
        options.idSize = GetParam().idSize;
        options.attach = GetParam().attach;
        ASSERT_NO_FATAL_FAILURE(StartZsim(options));
    }
};

TEST_P(ZsimStructure, TheUnitsSourceTextIsTheModelsText) {
    EventSetPtr held;
    JReferenceType* invoice = AwaitUnit(L"$Ruvano.Procedure.APP.INVOICE", &held);
    ASSERT_NE(invoice, nullptr);
    wchar_t* text = nullptr;
    ASSERT_EQ(JKivExtension::SourceCode(invoice, &text), JResult::SUCCESS);
    ASSERT_NE(text, nullptr);
    const zsim::LoadResult demo = zsim::LoadModel(zsim::DemoProgram(), zsim::kDemoFileName);
    ASSERT_NE(demo.program, nullptr);
    const zsim::Unit* unit = demo.program->FindUnitBySignature("L$Ruvano/Procedure/APP/INVOICE;");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Take(text), Widened(unit->SourceText()));

    wchar_t* name = nullptr;
    ASSERT_EQ(invoice->SourceName(&name), JResult::SUCCESS);
    EXPECT_EQ(Take(name), L"APP.INVOICE.zem");
    // Detached while the session is held, so that the program cannot end first.
    held.reset();
    EXPECT_EQ(DetachAndWait(), 0);
}

TEST_P(ZsimStructure, AllClassesListsTheLoadedUnitsAndAUnitLoadedLateJoinsThem) {
    EventSetPtr held;
    ASSERT_NE(AwaitUnit(L"$Ruvano.Procedure.APP.INVOICE", &held), nullptr);
    const std::vector<std::wstring> early = ListedSignatures(*m_vm);
    EXPECT_TRUE(Has(early, L"L$Ruvano/Block/APP/DAY;"));
    EXPECT_TRUE(Has(early, L"L$Ruvano/Procedure/APP/INVOICE;"));
    // The shop's package is loaded only when INVOICE first calls into it.
    EXPECT_FALSE(Has(early, L"L$Ruvano/Package/APP/SHOP;"));
    for (const std::wstring& signature : early) {
        EXPECT_EQ(signature.rfind(L"L$Ruvano/", 0), 0u) << "only units are listed: " << signature;
        EXPECT_NE(signature.rfind(L"L$Ruvano/Builtin/", 0), 0u) << "a pseudo-class is listed: " << signature;
    }

    ASSERT_NE(AwaitUnit(L"$Ruvano.Package.APP.SHOP", &held), nullptr);
    EXPECT_TRUE(Has(ListedSignatures(*m_vm), L"L$Ruvano/Package/APP/SHOP;"));
    held.reset();
    EXPECT_EQ(DetachAndWait(), 0);
}

TEST_P(ZsimStructure, TheDemoRunsToItsEndUnderTheLibraryAndReportsVmDeath) {
    ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);
    EventSetPtr death = AwaitEventSet(JEventKind::VM_DEATH);
    ASSERT_NE(death, nullptr);
    EXPECT_NE(FindEvent<JVMDeathEvent>(*death), nullptr);
    EXPECT_EQ(WaitForEnd(), 0);
}

INSTANTIATE_TEST_SUITE_P(Wirings, ZsimStructure,
                         ::testing::Values(Wiring{8, false}, Wiring{4, false}, Wiring{8, true},
                                           Wiring{4, true}),
                         Name);

}  // namespace
}  // namespace zjdwp::test
