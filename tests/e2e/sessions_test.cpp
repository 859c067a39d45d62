// Several sessions of one program at once, each stopped and resumed on its own: a breakpoint with the
// EVENT_THREAD policy stops only the session that reaches it, and resuming its event set lets that session
// alone run on to its end while the others stay where they are, their suspend counts kept.
#include <set>
#include <vector>

#include "tests/e2e/zsim_debuggee.h"

namespace zjdwp::test {
namespace {

const char kCounter[] =
    "procedure APP.COUNT(times: KIV_INTEGER) {\n"
    "    var total: KIV_INTEGER = 0\n"
    "    for i in 1 to times {\n"
    "        total = total + i\n"
    "    }\n"
    "    print \"session \" & session() & \" counted \" & total\n"
    "}\n"
    "\n"
    "block APP.MAIN {\n"
    "    APP.COUNT(3)\n"
    "}\n";
constexpr int32_t kPrintLine = 6;  // of APP.COUNT
constexpr int kSessions = 3;

class ZsimSessions : public ZsimTest {
  protected:
    struct Stop {
        EventSetPtr set;
        ThreadPtr thread;
    };

    int32_t SuspendCount(JThreadReference& thread) {
        int32_t count = -1;
        EXPECT_EQ(thread.SuspendCount(&count), JResult::SUCCESS);
        return count;
    }
};

TEST_F(ZsimSessions, EachSessionStopsAndResumesOnItsOwn) {
    ZsimOptions options;
    options.model = kCounter;
    options.sessions = kSessions;
    ASSERT_NO_FATAL_FAILURE(StartZsim(options));
    JThreadDeathRequest* deaths = nullptr;
    ASSERT_EQ(m_vm->m_eventRequestManager->CreateThreadDeathRequest(&deaths), JResult::SUCCESS);
    ASSERT_EQ(deaths->SetSuspendPolicy(JSuspendPolicy::NONE), JResult::SUCCESS);
    ASSERT_EQ(deaths->Enable(), JResult::SUCCESS);

    EventSetPtr held;
    JReferenceType* count = AwaitUnit(L"$Ruvano.Procedure.APP.COUNT", &held);
    ASSERT_NE(count, nullptr);
    JLocation* print = nullptr;
    ASSERT_EQ(count->LocationsOfLine(kPrintLine, &print), JResult::SUCCESS);
    JBreakpointRequest* breakpoint = nullptr;
    ASSERT_EQ(m_vm->m_eventRequestManager->CreateBreakpointRequest(print, &breakpoint), JResult::SUCCESS);
    ASSERT_EQ(breakpoint->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD), JResult::SUCCESS);
    ASSERT_EQ(breakpoint->Enable(), JResult::SUCCESS);
    ASSERT_EQ(held->Resume(), JResult::SUCCESS);  // suspend policy ALL: the whole debuggee goes on
    held.reset();

    std::vector<Stop> stops;
    std::set<uint32_t> threads;
    while (stops.size() < kSessions) {
        EventSetPtr set = AwaitEventSet(JEventKind::BREAKPOINT);
        ASSERT_NE(set, nullptr);
        auto* hit = FindEvent<JBreakpointEvent>(*set);
        ASSERT_NE(hit, nullptr);
        JThreadReference* thread = nullptr;
        ASSERT_EQ(hit->Thread(&thread), JResult::SUCCESS);
        uint32_t id = 0;
        thread->ID(&id);
        threads.insert(id);
        stops.push_back({std::move(set), ThreadPtr(thread)});
    }
    EXPECT_EQ(threads.size(), static_cast<size_t>(kSessions)) << "each session stopped once";
    for (Stop& stop : stops) EXPECT_EQ(SuspendCount(*stop.thread), 1);

    // The first session alone runs on to its end.
    ASSERT_EQ(stops[0].set->Resume(), JResult::SUCCESS);
    EventSetPtr death = AwaitEventSet(JEventKind::THREAD_DEATH);
    ASSERT_NE(death, nullptr);
    auto* ended = FindEvent<JThreadDeathEvent>(*death);
    ASSERT_NE(ended, nullptr);
    JThreadReference* endedThread = nullptr;
    ASSERT_EQ(ended->Thread(&endedThread), JResult::SUCCESS);
    ThreadPtr endedPtr(endedThread);
    uint32_t endedId = 0;
    uint32_t firstId = 0;
    endedThread->ID(&endedId);
    stops[0].thread->ID(&firstId);
    EXPECT_EQ(endedId, firstId);
    for (size_t i = 1; i < stops.size(); ++i) {
        EXPECT_EQ(SuspendCount(*stops[i].thread), 1);
        JStackFrameList* frames = nullptr;
        ASSERT_EQ(stops[i].thread->Frames(&frames), JResult::SUCCESS);
        FramesPtr held(frames);
        ASSERT_FALSE(held->empty());
        EXPECT_EQ(PlaceOf(*(*held)[0]).line, kPrintLine) << "a held session stays at its breakpoint";
    }

    // A thread suspended once more needs two resumes.
    ASSERT_EQ(stops[1].thread->Suspend(), JResult::SUCCESS);
    EXPECT_EQ(SuspendCount(*stops[1].thread), 2);
    ASSERT_EQ(stops[1].thread->Resume(), JResult::SUCCESS);
    EXPECT_EQ(SuspendCount(*stops[1].thread), 1);

    for (size_t i = 1; i < stops.size(); ++i) ASSERT_EQ(stops[i].set->Resume(), JResult::SUCCESS);
    stops.clear();
    EXPECT_NE(AwaitEventSet(JEventKind::VM_DEATH), nullptr);
    EXPECT_EQ(WaitForEnd(), 0);
}

// VirtualMachine.Suspend counts for every session, and Resume takes one count off each.
TEST_F(ZsimSessions, TheDebuggeeSuspendedAsAWholeCountsForEverySession) {
    ZsimOptions options;
    options.model = kCounter;
    options.sessions = kSessions;
    ASSERT_NO_FATAL_FAILURE(StartZsim(options));
    // Suspended at the start: every session has a count of 1, and one more after Suspend.
    ASSERT_EQ(m_vm->Suspend(), JResult::SUCCESS);
    JThreadReferenceList* list = nullptr;
    ASSERT_EQ(m_vm->AllThreads(&list), JResult::SUCCESS);
    ThreadsPtr threads(list);
    ASSERT_EQ(threads->size(), static_cast<size_t>(kSessions));
    for (JThreadReference* thread : *threads) EXPECT_EQ(SuspendCount(*thread), 2);
    ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);
    for (JThreadReference* thread : *threads) EXPECT_EQ(SuspendCount(*thread), 1);
    threads.reset();
    ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);
    EXPECT_NE(AwaitEventSet(JEventKind::VM_DEATH), nullptr);
    EXPECT_EQ(WaitForEnd(), 0);
}

}  // namespace
}  // namespace zjdwp::test
