// A host stops the server at breakpoints set by unit and line, walks the stopped thread's frames, reads the
// variables in scope and resumes through the event set until the server ends.
#include <memory>
#include <string>
#include <vector>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

std::vector<std::wstring> VisibleNames(const JStackFrame& frame) {
    JLocalVariableList* visible = nullptr;
    std::vector<std::wstring> names;
    if (frame.VisibleVariables(&visible) != JResult::SUCCESS) return names;
    std::unique_ptr<JLocalVariableList> held(visible);
    for (const JLocalVariable* variable : *held) names.push_back(Text(variable->m_name));
    return names;
}

std::wstring StringLocal(const JStackFrame& frame, const wchar_t* name) {
    JLocalVariable* variable = nullptr;
    if (frame.VisibleVariableByName(name, &variable) != JResult::SUCCESS) return L"<not visible>";
    JValue* value = nullptr;
    if (frame.GetValue(variable, &value) != JResult::SUCCESS) return L"<unreadable>";
    return TextOf(ValuePtr(value).get());
}

// Every scenario stops the server at the return of F_TAX.compute, which PKG_A.book calls, with a second
// breakpoint after that call: the stopped set is held, with the hit, its thread and the thread's frames.
class ConformanceBreakpoint : public ConformanceTest {
  protected:
    void SetUp() override {
        ConformanceTest::SetUp();
        if (HasFatalFailure()) return;
        JReferenceType* tax = nullptr;
        EventSetPtr prepared = ResumeUntilPrepared(kTaxFunction, &tax);
        ASSERT_NE(prepared, nullptr);
        m_atReturn = BreakAt(tax, lines::kTaxReturn);
        ASSERT_NE(m_atReturn, nullptr);
        // The package body is loaded already: it calls the function.
        JReferenceTypeList* bodies = nullptr;
        ASSERT_EQ(m_vm->ClassesBySignature(kPackageBody, &bodies), JResult::SUCCESS);
        std::unique_ptr<JReferenceTypeList> bodyList(bodies);
        ASSERT_EQ(bodyList->size(), 1u);
        m_afterCall = BreakAt((*bodyList)[0], lines::kBookStoresTotal);
        ASSERT_NE(m_afterCall, nullptr);
        ASSERT_EQ(prepared->Resume(), JResult::SUCCESS);
        prepared.reset();

        JEvent* event = nullptr;
        m_stopped = ExpectSetOf(JEventKind::BREAKPOINT, &event);
        ASSERT_NE(m_stopped, nullptr);
        m_hit = As<JBreakpointEvent>(event);
        ASSERT_NE(m_hit, nullptr);
        ASSERT_NO_FATAL_FAILURE(ReadStack(*m_hit, &m_thread, &m_frames));
    }
    void TearDown() override {
        ReleaseStop();
        ConformanceTest::TearDown();
    }

    void ReleaseStop() {
        m_frames.reset();
        m_thread.reset();
        m_stopped.reset();
    }
    // Detaching resumes the server, which then runs to its end.
    void DetachAndExpectCleanEnd() {
        ReleaseStop();
        ConformanceTest::DetachAndExpectCleanEnd();
    }

    JBreakpointRequest* m_atReturn = nullptr;
    JBreakpointRequest* m_afterCall = nullptr;
    EventSetPtr m_stopped;
    JBreakpointEvent* m_hit = nullptr;
    ThreadPtr m_thread;
    FramesPtr m_frames;
};

TEST_F(ConformanceBreakpoint, TheHitNamesItsRequestItsPlaceAndItsSuspendedThread) {
    EXPECT_EQ(m_stopped->SuspendPolicy(), JSuspendPolicy::ALL);
    EXPECT_EQ(m_hit->RequestID(), m_atReturn->RequestID());
    JEventRequest* request = nullptr;
    ASSERT_EQ(m_hit->Request(&request), JResult::SUCCESS);
    EXPECT_EQ(request, m_atReturn);
    EXPECT_EQ(PlaceOf(*m_hit), (Place{kTaxFunction, lines::kTaxReturn}));

    EXPECT_EQ(NameOf(*m_thread), L"main");
    int32_t suspended = 0;
    ASSERT_EQ(m_thread->SuspendCount(&suspended), JResult::SUCCESS);
    EXPECT_EQ(suspended, 1);

    DetachAndExpectCleanEnd();
}

TEST_F(ConformanceBreakpoint, TheStoppedThreadsFramesWalkFromTheFunctionToTheServer) {
    // The function, the package body that called it, the server at the bottom.
    std::vector<Place> walked;
    for (JStackFrame* frame : *m_frames) walked.push_back(PlaceOf(*frame));
    EXPECT_EQ(walked, (std::vector<Place>{{kTaxFunction, lines::kTaxReturn},
                                          {kPackageBody, lines::kBookCallsTax},
                                          {kServerSignature, 19}}));
    ASSERT_EQ(m_frames->size(), 3u);
    JStackFrame& function = *(*m_frames)[0];
    JStackFrame& body = *(*m_frames)[1];
    wchar_t* text = nullptr;
    ASSERT_EQ(function.GetFrameString(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"APP.F_TAX");
    ASSERT_EQ(body.GetFrameString(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), L"APP.PKG_A");
    ASSERT_EQ(body.GetFrameSignature(&text), JResult::SUCCESS);
    EXPECT_EQ(Take(text), kPackageBody);

    DetachAndExpectCleanEnd();
}

TEST_F(ConformanceBreakpoint, EachFrameReadsTheVariablesInItsScope) {
    ASSERT_GE(m_frames->size(), 2u);
    JStackFrame& function = *(*m_frames)[0];
    JStackFrame& body = *(*m_frames)[1];
    // In scope: the argument and the locals, and the _return entry once it is set.
    EXPECT_EQ(VisibleNames(function), (std::vector<std::wstring>{L"amount", L"rate", L"tax", L"_return"}));
    EXPECT_EQ(VisibleNames(body), (std::vector<std::wstring>{L"customer", L"amount", L"name", L"day",
                                                             L"items", L"booked", L"delay", L"note"}));
    EXPECT_EQ(StringLocal(body, L"customer"), L"Ann \u00e9");
    EXPECT_EQ(StringLocal(body, L"NOTE"), L"net");
    // A JDK object in a local is an ordinary reference of its class.
    JLocalVariable* rate = nullptr;
    ASSERT_EQ(function.VisibleVariableByName(L"rate", &rate), JResult::SUCCESS);
    JValue* value = nullptr;
    ASSERT_EQ(function.GetValue(rate, &value), JResult::SUCCESS);
    ValuePtr rateValue(value);
    EXPECT_EQ(rateValue->Tag(), JTag::OBJECT);
    EXPECT_EQ(rateValue->ValueKind(), JTypeEnum::REFERENCE);
    JType* rateType = nullptr;
    ASSERT_EQ(rateValue->Type(&rateType), JResult::SUCCESS);
    EXPECT_EQ(Text(rateType->m_signature), L"Ljava/math/BigDecimal;");

    DetachAndExpectCleanEnd();
}

TEST_F(ConformanceBreakpoint, ResumedThroughTheSetTheServerStopsAfterTheCallAndEnds) {
    m_frames.reset();
    m_thread.reset();
    // Resumed through the set, the server returns from the function and stops after the call.
    ASSERT_EQ(m_stopped->Resume(), JResult::SUCCESS);
    m_stopped.reset();
    JEvent* event = nullptr;
    EventSetPtr stopped = ExpectSetOf(JEventKind::BREAKPOINT, &event);
    ASSERT_NE(stopped, nullptr);
    auto* hit = As<JBreakpointEvent>(event);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->RequestID(), m_afterCall->RequestID());
    EXPECT_EQ(PlaceOf(*hit), (Place{kPackageBody, lines::kBookStoresTotal}));
    JLocation* location = nullptr;
    ASSERT_EQ(m_afterCall->Location(&location), JResult::SUCCESS);
    EXPECT_EQ(MethodNameOf(*LocationPtr(location)), L"book");
    ASSERT_EQ(stopped->Resume(), JResult::SUCCESS);
    stopped.reset();

    // Each breakpoint is passed once: the server runs to its end.
    ASSERT_NO_FATAL_FAILURE(ExpectExit(0));
    EXPECT_NE(ExpectSetOf(JEventKind::VM_DEATH), nullptr);
    DisposeVM();
}

}  // namespace
}  // namespace zjdwp::test::conformance
