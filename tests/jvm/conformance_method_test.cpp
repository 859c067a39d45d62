// A host watches the server enter and leave methods of its units, narrowed by a class pattern, a count and
// an excluded pattern, until a breakpoint in the package body.
#include <map>
#include <string>
#include <vector>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

using ConformanceMethods = ConformanceTest;

// "signature.method" of the method a located event names.
std::wstring MethodOf(JLocatableEvent& event) {
    JLocation* raw = nullptr;
    if (event.Location(&raw) != JResult::SUCCESS) return L"<no location>";
    LocationPtr location(raw);
    JReferenceType* type = nullptr;
    if (location->DeclaringType(&type) != JResult::SUCCESS) return L"<no type>";
    return Text(type->m_signature) + L"." + MethodNameOf(*location);
}

TEST_F(ConformanceMethods, EntryAndExitFollowTheirClassFiltersCountAndExclusion) {
    JMethodEntryRequest* taxEntries = nullptr;
    ASSERT_EQ(m_requests->CreateMethodEntryRequest(&taxEntries), JResult::SUCCESS);
    ASSERT_EQ(taxEntries->AddClassFilter(L"$Ruvano.Function.APP.F_TAX"), JResult::SUCCESS);
    ASSERT_EQ(taxEntries->Enable(), JResult::SUCCESS);
    // The second method entered in a unit, built-in kinds aside: CALC_TOTAL's comes first.
    JMethodEntryRequest* secondEntry = nullptr;
    ASSERT_EQ(m_requests->CreateMethodEntryRequest(&secondEntry), JResult::SUCCESS);
    ASSERT_EQ(secondEntry->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
    ASSERT_EQ(secondEntry->AddClassExclusionFilter(L"$Ruvano.Builtin.*"), JResult::SUCCESS);
    ASSERT_EQ(secondEntry->AddCountFilter(2), JResult::SUCCESS);
    ASSERT_EQ(secondEntry->Enable(), JResult::SUCCESS);
    JMethodExitRequest* exits = nullptr;
    ASSERT_EQ(m_requests->CreateMethodExitRequest(&exits), JResult::SUCCESS);
    ASSERT_EQ(exits->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
    ASSERT_EQ(exits->AddClassExclusionFilter(L"$Ruvano.Builtin.*"), JResult::SUCCESS);
    ASSERT_EQ(exits->Enable(), JResult::SUCCESS);

    // The stop: a breakpoint in the package body, set once the body is prepared.
    JClassPrepareRequest* prepare = nullptr;
    ASSERT_EQ(m_requests->CreateClassPrepareRequest(&prepare), JResult::SUCCESS);
    ASSERT_EQ(prepare->AddClassFilter(L"$Ruvano.PackageBody.APP.PKG_A"), JResult::SUCCESS);
    ASSERT_EQ(prepare->Enable(), JResult::SUCCESS);
    ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);

    std::map<int32_t, std::vector<std::wstring>> byRequest;
    for (;;) {
        EventSetPtr set = WaitForSet();
        ASSERT_NE(set, nullptr);
        if (FirstOfKind(*set, JEventKind::BREAKPOINT)) break;
        for (JEvent* event : EventsOf(*set)) {
            if (auto* prepared = dynamic_cast<JClassPrepareEvent*>(event)) {
                JReferenceType* body = nullptr;
                ASSERT_EQ(prepared->ReferenceType(&body), JResult::SUCCESS);
                ASSERT_NE(BreakAt(body, lines::kBookStoresTotal), nullptr);
                continue;
            }
            auto* located = dynamic_cast<JLocatableEvent*>(event);
            ASSERT_NE(located, nullptr) << int{event->EventKind()};
            byRequest[event->RequestID()].push_back(MethodOf(*located));
            // The method from the event is the one its location names.
            JMethod* method = nullptr;
            if (auto* entry = dynamic_cast<JMethodEntryEvent*>(event)) {
                ASSERT_EQ(entry->Method(&method), JResult::SUCCESS);
            } else {
                ASSERT_EQ(As<JMethodExitEvent>(event)->Method(&method), JResult::SUCCESS);
            }
            EXPECT_EQ(byRequest[event->RequestID()].back().substr(
                          byRequest[event->RequestID()].back().rfind(L'.') + 1),
                      Text(method->m_name));
        }
        ASSERT_EQ(set->Resume(), JResult::SUCCESS);
    }

    const std::wstring compute = std::wstring(kTaxFunction) + L".compute";
    EXPECT_EQ(byRequest[taxEntries->RequestID()], std::vector<std::wstring>{compute});
    EXPECT_EQ(byRequest[secondEntry->RequestID()],
              std::vector<std::wstring>{std::wstring(kPackageBody) + L".book"});
    EXPECT_EQ(byRequest[exits->RequestID()],
              (std::vector<std::wstring>{std::wstring(kCalcTotal) + L".execute",
                                         std::wstring(kPackageSpec) + L".taxRate", compute}));
    EXPECT_EQ(byRequest.size(), 3u);

    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test::conformance
