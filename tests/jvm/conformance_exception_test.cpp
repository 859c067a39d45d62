// A host asks for exceptions in the server's units: of one type, caught or not, and of any type when nobody
// catches them. The caught one names its handler, the uncaught one none.
#include <memory>
#include <string>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

std::wstring TypeOf(JObjectReference& object) {
    JReferenceType* type = nullptr;
    if (object.ReferenceType(&type) != JResult::SUCCESS) return L"<no type>";
    return Text(type->m_signature);
}

// Every scenario asks for RuntimeExceptions in the units, caught or not, and for exceptions of any type that
// nobody catches, and resumes the server: the trigger's caught refusal comes first, the nested unit's
// uncaught error after it.
class ConformanceExceptions : public ConformanceTest {
  protected:
    void SetUp() override {
        ConformanceTest::SetUp();
        if (HasFatalFailure()) return;
        // Loaded with the JVM, before any unit.
        JReferenceTypeList* found = nullptr;
        ASSERT_EQ(m_vm->ClassesBySignature(L"Ljava/lang/RuntimeException;", &found), JResult::SUCCESS);
        std::unique_ptr<JReferenceTypeList> runtimeExceptions(found);
        ASSERT_EQ(runtimeExceptions->size(), 1u);
        ASSERT_EQ(m_requests->CreateExceptionRequest((*runtimeExceptions)[0], true, true, &m_byType),
                  JResult::SUCCESS);
        ASSERT_EQ(m_byType->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
        ASSERT_EQ(m_byType->Enable(), JResult::SUCCESS);
        JReferenceType* asked = nullptr;
        ASSERT_EQ(m_byType->ExceptionType(&asked), JResult::SUCCESS);
        EXPECT_EQ(asked, (*runtimeExceptions)[0]);
        ASSERT_EQ(m_requests->CreateExceptionRequest(nullptr, false, true, &m_uncaught), JResult::SUCCESS);
        ASSERT_EQ(m_uncaught->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
        ASSERT_EQ(m_uncaught->Enable(), JResult::SUCCESS);
        EXPECT_EQ(m_uncaught->ExceptionType(&asked), JDWPError::INVALID_CLASS);
        ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);
    }

    JExceptionRequest* m_byType = nullptr;
    JExceptionRequest* m_uncaught = nullptr;
};

TEST_F(ConformanceExceptions, ACaughtExceptionOfTheAskedTypeNamesItsHandler) {
    // The trigger refuses an empty batch and catches its own refusal.
    JEvent* event = nullptr;
    EventSetPtr set = ExpectSetOf(JEventKind::EXCEPTION, &event);
    ASSERT_NE(set, nullptr);
    auto* caught = As<JExceptionEvent>(event);
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->RequestID(), m_byType->RequestID());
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
    // Detaching resumes the server, which then runs to its end.
    set.reset();

    DetachAndExpectCleanEnd();
}

TEST_F(ConformanceExceptions, AnUncaughtExceptionOfAnyTypeHasNoHandler) {
    JEvent* event = nullptr;
    EventSetPtr set = ExpectSetOf(JEventKind::EXCEPTION, &event);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(event->RequestID(), m_byType->RequestID());
    ASSERT_EQ(set->Resume(), JResult::SUCCESS);

    // The nested unit's error is no RuntimeException and nobody catches it: only the request for any type
    // reports it.
    set = ExpectSetOf(JEventKind::EXCEPTION, &event);
    ASSERT_NE(set, nullptr);
    auto* failed = As<JExceptionEvent>(event);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->RequestID(), m_uncaught->RequestID());
    EXPECT_EQ(PlaceOf(*failed), (Place{kNestedUnit, lines::kNestedThrow}));
    JLocation* raw = reinterpret_cast<JLocation*>(1);
    EXPECT_EQ(failed->CatchLocation(&raw), JDWPError::INVALID_LOCATION);
    EXPECT_EQ(raw, nullptr);
    JObjectReference* thrown = nullptr;
    ASSERT_EQ(failed->Exception(&thrown), JResult::SUCCESS);
    ValuePtr error(thrown);
    EXPECT_EQ(TypeOf(*thrown), L"Ljava/lang/AssertionError;");
    JThreadReference* thread = nullptr;
    ASSERT_EQ(failed->Thread(&thread), JResult::SUCCESS);
    EXPECT_EQ(NameOf(*ThreadPtr(thread)), kFailingThread);
    error.reset();
    // Detaching resumes the server, which then runs to its end.
    set.reset();

    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test::conformance
