// A host steps the stopped thread line by line: into the function the line calls, over its next line, out
// of it back to the caller and over the rest of the caller's line.
#include <vector>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

using ConformanceStep = ConformanceTest;

TEST_F(ConformanceStep, IntoOverOutAndOverReachTheLinesOfTheUnits) {
    JReferenceType* body = nullptr;
    EventSetPtr prepared = ResumeUntilPrepared(kPackageBody, &body);
    ASSERT_NE(prepared, nullptr);
    JBreakpointRequest* atCall = BreakAt(body, lines::kBookCallsTax);
    ASSERT_NE(atCall, nullptr);
    ASSERT_EQ(prepared->Resume(), JResult::SUCCESS);
    prepared.reset();

    JEvent* event = nullptr;
    EventSetPtr stopped = ExpectSetOf(JEventKind::BREAKPOINT, &event);
    ASSERT_NE(stopped, nullptr);
    JThreadReference* raw = nullptr;
    ASSERT_EQ(As<JBreakpointEvent>(event)->Thread(&raw), JResult::SUCCESS);
    ThreadPtr thread(raw);
    ASSERT_EQ(m_requests->DeleteEventRequest(atCall), JResult::SUCCESS);

    struct Step {
        int32_t depth;
        Place reached;
    };
    const Step steps[] = {
        {JStepDepth::STEP_INTO, {kTaxFunction, lines::kTaxFirst}},
        {JStepDepth::STEP_OVER, {kTaxFunction, lines::kTaxSecond}},
        // Back in the caller, which still has to store the result of the call.
        {JStepDepth::STEP_OUT, {kPackageBody, lines::kBookCallsTax}},
        {JStepDepth::STEP_OVER, {kPackageBody, lines::kBookStoresTotal}},
    };
    std::vector<Place> reached;
    for (const Step& step : steps) {
        JStepRequest* request = nullptr;
        ASSERT_EQ(m_requests->CreateStepRequest(thread.get(), JStepSize::LINE, step.depth, &request),
                  JResult::SUCCESS);
        // Loading F_TAX runs the JDK's class loaders: they are no place to stop in.
        for (const wchar_t* excluded : {L"java.*", L"jdk.*", L"sun.*"})
            ASSERT_EQ(request->AddClassExclusionFilter(excluded), JResult::SUCCESS);
        ASSERT_EQ(request->Enable(), JResult::SUCCESS);
        ASSERT_EQ(stopped->Resume(), JResult::SUCCESS);
        stopped = ExpectSetOf(JEventKind::SINGLE_STEP, &event);
        ASSERT_NE(stopped, nullptr);
        auto* stepped = As<JStepEvent>(event);
        ASSERT_NE(stepped, nullptr);
        EXPECT_EQ(stepped->RequestID(), request->RequestID());
        // The step is the stepping thread's.
        EXPECT_TRUE(SameId(stepped->ThreadID(), thread->ThreadID()));
        reached.push_back(PlaceOf(*stepped));
        // One step request per thread at a time.
        ASSERT_EQ(m_requests->DeleteEventRequest(request), JResult::SUCCESS);
    }
    std::vector<Place> expected;
    for (const Step& step : steps) expected.push_back(step.reached);
    EXPECT_EQ(reached, expected);

    thread.reset();
    // Detaching resumes the server, which then runs to its end.
    stopped.reset();
    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test::conformance
