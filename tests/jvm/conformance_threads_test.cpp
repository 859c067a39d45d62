// A host follows the server's worker threads as they start and end, and holds the server and one of its
// threads with suspend counts that add up, while it makes a string in the debuggee.
#include <string>
#include <utility>
#include <vector>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

using ConformanceThreads = ConformanceTest;

// What happened to which of the fixture's threads.
using ThreadEvent = std::pair<uint8_t, std::wstring>;

template <class Event>
std::wstring ThreadNameOf(JEvent* event) {
    auto* typed = dynamic_cast<Event*>(event);
    if (!typed) return L"<not a thread event>";
    JThreadReference* thread = nullptr;
    if (typed->Thread(&thread) != JResult::SUCCESS || !thread) return L"<no thread>";
    return NameOf(*ThreadPtr(thread));
}

TEST_F(ConformanceThreads, WorkersAreSeenStartingAndEndingInTurn) {
    JThreadStartRequest* starts = nullptr;
    ASSERT_EQ(m_requests->CreateThreadStartRequest(&starts), JResult::SUCCESS);
    ASSERT_EQ(starts->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD), JResult::SUCCESS);
    ASSERT_EQ(starts->Enable(), JResult::SUCCESS);
    JThreadDeathRequest* deaths = nullptr;
    ASSERT_EQ(m_requests->CreateThreadDeathRequest(&deaths), JResult::SUCCESS);
    ASSERT_EQ(deaths->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD), JResult::SUCCESS);
    ASSERT_EQ(deaths->Enable(), JResult::SUCCESS);
    ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);

    // The JVM's own threads may come and go as well; the server's are named Zemlo...
    const ThreadEvent last{JEventKind::THREAD_DEATH, kFailingThread};
    std::vector<ThreadEvent> seen;
    EventSetPtr set;
    while (seen.empty() || seen.back() != last) {
        if (set) {
            ASSERT_EQ(set->Resume(), JResult::SUCCESS);
        }
        set = WaitForSet();
        ASSERT_NE(set, nullptr) << "seen so far: " << seen.size();
        EXPECT_EQ(set->SuspendPolicy(), JSuspendPolicy::EVENT_THREAD);
        JEvent* event = nullptr;
        std::wstring name;
        if ((event = FirstOfKind(*set, JEventKind::THREAD_START))) {
            EXPECT_EQ(event->RequestID(), starts->RequestID());
            name = ThreadNameOf<JThreadStartEvent>(event);
        } else if ((event = FirstOfKind(*set, JEventKind::THREAD_DEATH))) {
            EXPECT_EQ(event->RequestID(), deaths->RequestID());
            name = ThreadNameOf<JThreadDeathEvent>(event);
        } else {
            ADD_FAILURE() << "an event set of kinds " << testing::PrintToString(EventKinds(*set));
        }
        if (event && name.rfind(L"Zemlo", 0) == 0) seen.emplace_back(event->EventKind(), name);
    }
    // The server joins each worker before it starts the next.
    EXPECT_EQ(seen, (std::vector<ThreadEvent>{{JEventKind::THREAD_START, kAuditThread},
                                              {JEventKind::THREAD_DEATH, kAuditThread},
                                              {JEventKind::THREAD_START, kFailingThread},
                                              {JEventKind::THREAD_DEATH, kFailingThread}}));

    // The last worker is held in its death, so the server waits for it; detaching lets both go.
    EXPECT_EQ(m_requests->DeleteEventRequest(starts), JResult::SUCCESS);
    EXPECT_EQ(m_requests->DeleteEventRequest(deaths), JResult::SUCCESS);
    set.reset();
    DetachAndExpectCleanEnd();
}

TEST_F(ConformanceThreads, SuspendCountsAddUpForTheServerAndForOneThread) {
    JReferenceType* tick = nullptr;
    EventSetPtr prepared = ResumeUntilPrepared(kTickUnit, &tick);
    ASSERT_NE(prepared, nullptr);
    JBreakpointRequest* firstTick = BreakAt(tick, lines::kTick);
    ASSERT_NE(firstTick, nullptr);
    ASSERT_EQ(prepared->Resume(), JResult::SUCCESS);
    prepared.reset();

    // The ticker stops in its first tick with every thread held once by the event; the session waits
    // for the ticker at the latest.
    EventSetPtr stopped = ExpectSetOf(JEventKind::BREAKPOINT);
    ASSERT_NE(stopped, nullptr);
    ASSERT_EQ(m_requests->DeleteEventRequest(firstTick), JResult::SUCCESS);
    ThreadPtr main = ThreadNamed(L"main");
    ThreadPtr ticker = ThreadNamed(kTickerThread);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(ticker, nullptr);
    auto counts = [&] {
        int32_t ofMain = -1;
        int32_t ofTicker = -1;
        EXPECT_EQ(main->SuspendCount(&ofMain), JResult::SUCCESS);
        EXPECT_EQ(ticker->SuspendCount(&ofTicker), JResult::SUCCESS);
        return std::pair<int32_t, int32_t>{ofMain, ofTicker};
    };
    using Counts = std::pair<int32_t, int32_t>;
    EXPECT_EQ(counts(), (Counts{1, 1}));

    EXPECT_EQ(m_vm->Suspend(), JResult::SUCCESS);
    EXPECT_EQ(counts(), (Counts{2, 2}));
    EXPECT_EQ(ticker->Suspend(), JResult::SUCCESS);
    EXPECT_EQ(counts(), (Counts{2, 3}));

    // A string made while everything is held, with a character beyond the 16-bit range, reads back whole.
    const std::wstring made = L"Zemlo \u00e9t\u00e9 \u20ac \U0001D11E";
    JStringReference* string = nullptr;
    ASSERT_EQ(m_vm->CreateString(made.c_str(), &string), JResult::SUCCESS);
    EXPECT_EQ(TextOf(ValuePtr(string).get()), made);

    EXPECT_EQ(m_vm->Resume(), JResult::SUCCESS);
    EXPECT_EQ(counts(), (Counts{1, 2}));
    ASSERT_EQ(stopped->Resume(), JResult::SUCCESS);
    stopped.reset();
    // The ticker is still held by its own suspension while the session runs on.
    EXPECT_EQ(counts(), (Counts{0, 1}));
    int32_t depth = 0;
    EXPECT_EQ(ticker->FrameCount(&depth), JResult::SUCCESS);
    EXPECT_GT(depth, 0);

    // Let go, the ticker ends its ticks and the server its run: the JVM may end, and send its VM_DEATH,
    // before it has answered the resume, which the command then learns as VM_DEAD.
    const int32_t resumed = ticker->Resume();
    EXPECT_TRUE(resumed == JResult::SUCCESS || resumed == JDWPError::VM_DEAD) << resumed;
    main.reset();
    ticker.reset();
    ExpectExit(0);
    EXPECT_NE(ExpectSetOf(JEventKind::VM_DEATH), nullptr);
    DisposeVM();
}

}  // namespace
}  // namespace zjdwp::test::conformance
