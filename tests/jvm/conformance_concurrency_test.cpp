// Three host threads at once: two inspect the stopped session while a third drains the events that the
// server's ticker thread keeps sending.
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

using ConformanceConcurrency = ConformanceTest;

constexpr int kInspections = 20;

TEST_F(ConformanceConcurrency, TwoInspectorsAndADrainerShareTheConnection) {
    JReferenceType* body = nullptr;
    EventSetPtr prepared = ResumeUntilPrepared(kPackageBody, &body);
    ASSERT_NE(prepared, nullptr);
    // Only main stops: the ticker runs on, reporting each tick without stopping.
    ASSERT_NE(BreakAt(body, lines::kReport, JSuspendPolicy::EVENT_THREAD), nullptr);
    JMethodEntryRequest* ticks = nullptr;
    ASSERT_EQ(m_requests->CreateMethodEntryRequest(&ticks), JResult::SUCCESS);
    ASSERT_EQ(ticks->AddClassFilter(L"$Ruvano.Procedure.APP.TICK"), JResult::SUCCESS);
    ASSERT_EQ(ticks->SetSuspendPolicy(JSuspendPolicy::NONE), JResult::SUCCESS);
    ASSERT_EQ(ticks->Enable(), JResult::SUCCESS);
    ASSERT_EQ(prepared->Resume(), JResult::SUCCESS);
    prepared.reset();

    std::promise<void> stopped;
    std::future<void> stoppedSeen = stopped.get_future();
    EventSetPtr breakpoint;
    std::atomic<int> tickEvents{0};
    std::thread drainer([&] {
        bool stopSeen = false;
        while (tickEvents < kTicks || !stopSeen) {
            EventSetPtr set = WaitForSet();
            if (!set) break;
            if (FirstOfKind(*set, JEventKind::BREAKPOINT)) {
                breakpoint = std::move(set);
                stopSeen = true;
                stopped.set_value();
            } else if (FirstOfKind(*set, JEventKind::METHOD_ENTRY)) {
                EXPECT_EQ(set->SuspendPolicy(), JSuspendPolicy::NONE);
                tickEvents += static_cast<int>(EventKinds(*set).size());
            }
        }
        if (!stopSeen) stopped.set_value();
    });
    ASSERT_EQ(stoppedSeen.wait_for(kJvmBound), std::future_status::ready);

    const auto inspect = [this] {
        for (int i = 0; i < kInspections; ++i) {
            ThreadPtr main = ThreadNamed(L"main");
            ASSERT_NE(main, nullptr);
            int32_t count = 0;
            ASSERT_EQ(main->SuspendCount(&count), JResult::SUCCESS);
            EXPECT_EQ(count, 1);
            JStackFrameList* raw = nullptr;
            ASSERT_EQ(main->Frames(&raw), JResult::SUCCESS);
            FramesPtr frames(raw);
            ASSERT_EQ(frames->size(), 2u);
            EXPECT_EQ(PlaceOf(*(*frames)[0]), (Place{kPackageBody, lines::kReport}));
            JLocalVariable* booked = nullptr;
            ASSERT_EQ((*frames)[1]->VisibleVariableByName(L"booked", &booked), JResult::SUCCESS);
            JValue* value = nullptr;
            ASSERT_EQ((*frames)[1]->GetValue(booked, &value), JResult::SUCCESS);
            EXPECT_EQ(TextOf(ValuePtr(value).get()).rfind(L"net ", 0), 0u);
        }
    };
    std::thread first(inspect);
    std::thread second(inspect);
    first.join();
    second.join();
    drainer.join();
    EXPECT_EQ(tickEvents, kTicks);
    ASSERT_NE(breakpoint, nullptr);

    // Detach while main still stands at the breakpoint: detaching resumes it, and a server resumed first
    // could end before the detach is answered.
    breakpoint.reset();
    DetachAndExpectCleanEnd();
}

}  // namespace
}  // namespace zjdwp::test::conformance
