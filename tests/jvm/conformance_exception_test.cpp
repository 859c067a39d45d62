// A host asks for exceptions in the server's units: of one type, caught or not, and of any type when nobody
// catches them. The caught one names its handler, the uncaught one none.
#include <memory>
#include <string>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

using ConformanceExceptions = ConformanceTest;

std::wstring TypeOf(JObjectReference& object) {
    JReferenceType* type = nullptr;
    if (object.ReferenceType(&type) != JResult::SUCCESS) return L"<no type>";
    return Text(type->m_signature);
}

TEST_F(ConformanceExceptions, CaughtByTypeWithItsHandlerUncaughtOfAnyTypeWithout) {
    // Loaded with the JVM, before any unit.
    JReferenceTypeList* found = nullptr;
    ASSERT_EQ(m_vm->ClassesBySignature(L"Ljava/lang/RuntimeException;", &found), JResult::SUCCESS);
    std::unique_ptr<JReferenceTypeList> runtimeExceptions(found);
    ASSERT_EQ(runtimeExceptions->size(), 1u);
    JExceptionRequest* byType = nullptr;
    ASSERT_EQ(m_requests->CreateExceptionRequest((*runtimeExceptions)[0], true, true, &byType),
              JResult::SUCCESS);
    ASSERT_EQ(byType->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
    ASSERT_EQ(byType->Enable(), JResult::SUCCESS);
    JReferenceType* asked = nullptr;
    ASSERT_EQ(byType->ExceptionType(&asked), JResult::SUCCESS);
    EXPECT_EQ(asked, (*runtimeExceptions)[0]);
    JExceptionRequest* uncaught = nullptr;
    ASSERT_EQ(m_requests->CreateExceptionRequest(nullptr, false, true, &uncaught), JResult::SUCCESS);
    ASSERT_EQ(uncaught->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
    ASSERT_EQ(uncaught->Enable(), JResult::SUCCESS);
    EXPECT_EQ(uncaught->ExceptionType(&asked), JDWPError::INVALID_CLASS);
    ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);

    // The trigger refuses an empty batch and catches its own refusal.
    JEvent* event = nullptr;
    EventSetPtr set = ExpectSetOf(JEventKind::EXCEPTION, &event);
    ASSERT_NE(set, nullptr);
    auto* caught = As<JExceptionEvent>(event);
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->RequestID(), byType->RequestID());
    EXPECT_EQ(PlaceOf(*caught), (Place{kTrigger, lines::kTriggerThrow}));
    JLocation* raw = nullptr;
    ASSERT_EQ(caught->CatchLocation(&raw), JResult::SUCCESS);
    LocationPtr handler(raw);
    JReferenceType* handlerUnit = nullptr;
    ASSERT_EQ(handler->DeclaringType(&handlerUnit), JResult::SUCCESS);
    EXPECT_EQ(Text(handlerUnit->m_signature), kTrigger);
    int32_t line = -1;
    ASSERT_EQ(handler->LineNumber(&line), JResult::SUCCESS);
    EXPECT_EQ(line, lines::kTriggerCatch);
    EXPECT_EQ(MethodNameOf(*handler), L"fire");
    JObjectReference* thrown = nullptr;
    ASSERT_EQ(caught->Exception(&thrown), JResult::SUCCESS);
    ValuePtr refusal(thrown);
    EXPECT_EQ(TypeOf(*thrown), L"Ljava/lang/IllegalStateException;");
    refusal.reset();
    JThreadReference* thread = nullptr;
    ASSERT_EQ(caught->Thread(&thread), JResult::SUCCESS);
    EXPECT_EQ(NameOf(*ThreadPtr(thread)), kAuditThread);
    ASSERT_EQ(set->Resume(), JResult::SUCCESS);

    // The nested unit's error is no RuntimeException and nobody catches it: only the request for any type
    // reports it.
    set = ExpectSetOf(JEventKind::EXCEPTION, &event);
    ASSERT_NE(set, nullptr);
    auto* failed = As<JExceptionEvent>(event);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->RequestID(), uncaught->RequestID());
    EXPECT_EQ(PlaceOf(*failed), (Place{kNestedUnit, lines::kNestedThrow}));
    raw = reinterpret_cast<JLocation*>(1);
    EXPECT_EQ(failed->CatchLocation(&raw), JDWPError::INVALID_LOCATION);
    EXPECT_EQ(raw, nullptr);
    ASSERT_EQ(failed->Exception(&thrown), JResult::SUCCESS);
    ValuePtr error(thrown);
    EXPECT_EQ(TypeOf(*thrown), L"Ljava/lang/AssertionError;");
    ASSERT_EQ(failed->Thread(&thread), JResult::SUCCESS);
    EXPECT_EQ(NameOf(*ThreadPtr(thread)), kFailingThread);
    error.reset();
    // Detaching resumes the server, which then runs to its end.
    set.reset();

    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test::conformance
