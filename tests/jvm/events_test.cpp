// Events of a real JVM: its start, the preparation of the fixture's unit, a breakpoint in it, and its end.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/jvm/jvm_debuggee.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"

namespace zjdwp::test {
namespace {

const wchar_t kUnitSignature[] = L"L$Ruvano/Procedure/APP/CALC_TOTAL;";

class JvmEvents : public JvmTest {
  protected:
    void SetUp() override {
        JvmTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(m_vm->InitVM(), JResult::SUCCESS);
        // suspend=y: the JVM's first set, its whole self suspended.
        m_start = WaitForSet();
        ASSERT_TRUE(m_start);
        ASSERT_EQ(EventKinds(*m_start), std::vector<uint8_t>{JEventKind::VM_START});
        EXPECT_EQ(m_start->SuspendPolicy(), JSuspendPolicy::ALL);
    }
    void TearDown() override {
        m_preparedSet.reset();
        m_start.reset();
        JvmTest::TearDown();
    }

    JEventRequestManager* Manager() const { return m_vm->m_eventRequestManager; }

    // Takes sets, resuming through each, until one prepares the type of that signature; that set is handed
    // over with the debuggee still suspended.
    EventSetPtr WaitForPrepared(const wchar_t* signature, JClassPrepareEvent** prepared) {
        *prepared = nullptr;
        for (;;) {
            EventSetPtr set = WaitForSet();
            if (!set) return nullptr;
            for (JEvent* event : EventsOf(*set)) {
                auto* candidate = dynamic_cast<JClassPrepareEvent*>(event);
                if (candidate && candidate->Signature() &&
                    std::wstring(candidate->Signature()) == signature) {
                    *prepared = candidate;
                    return set;
                }
            }
            EXPECT_EQ(set->Resume(), JResult::SUCCESS);
        }
    }

    // The unit's method of that name, from the registry's mirror.
    static JMethod* MethodNamed(JReferenceType* unit, const wchar_t* name) {
        JMethodList* methods = nullptr;
        if (unit->Methods(&methods) != JResult::SUCCESS) return nullptr;
        std::unique_ptr<JMethodList> held(methods);
        for (JMethod* method : *methods)
            if (method->m_name && std::wstring(method->m_name) == name) return method;
        return nullptr;
    }

    // Once resumed, the fixture runs to its end: VM_DEATH, then the closed connection. Every set in between
    // is resumed.
    void ExpectDeathThenDisconnection() {
        bool died = false;
        for (;;) {
            EventSetPtr set = WaitForSet();
            ASSERT_TRUE(set) << (died ? "no disconnection after VM_DEATH" : "no VM_DEATH");
            const std::vector<uint8_t> kinds = EventKinds(*set);
            if (kinds == std::vector<uint8_t>{JEventKind::VM_DISCONNECTED}) break;
            if (std::find(kinds.begin(), kinds.end(), JEventKind::VM_DEATH) != kinds.end()) {
                died = true;
                // The set suspended nothing (its policy is NONE): resuming it sends nothing to the debuggee,
                // which is gone.
                EXPECT_EQ(set->SuspendPolicy(), JSuspendPolicy::NONE);
                EXPECT_EQ(set->Resume(), JResult::SUCCESS);
                continue;
            }
            EXPECT_FALSE(died) << "a set after VM_DEATH";
            EXPECT_EQ(set->Resume(), JResult::SUCCESS);
        }
        EXPECT_TRUE(died);
        ExpectExit(0);
    }

    // Asks for every unit's preparation and resumes the JVM from its start; m_preparedSet then holds the set
    // that prepares the fixture's unit, with the JVM still suspended.
    void RunToPreparation() {
        ASSERT_EQ(Manager()->CreateClassPrepareRequest(&m_prepare), JResult::SUCCESS);
        ASSERT_EQ(m_prepare->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
        ASSERT_EQ(m_prepare->Enable(), JResult::SUCCESS);
        ASSERT_EQ(m_start->Resume(), JResult::SUCCESS);
        m_preparedSet = WaitForPrepared(kUnitSignature, &m_prepared);
        ASSERT_TRUE(m_preparedSet);
        ASSERT_EQ(m_prepared->ReferenceType(&m_unit), JResult::SUCCESS);
    }

    EventSetPtr m_start;
    JClassPrepareRequest* m_prepare = nullptr;
    EventSetPtr m_preparedSet;
    JClassPrepareEvent* m_prepared = nullptr;
    JReferenceType* m_unit = nullptr;
};

TEST_F(JvmEvents, VmStartCarriesTheMainThreadThatAllThreadsReports) {
    auto* start = FindEvent<JVMStartEvent>(*m_start);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->RequestID(), 0);
    JThreadReference* thread = nullptr;
    ASSERT_EQ(start->Thread(&thread), JResult::SUCCESS);
    ThreadPtr started(thread);
    EXPECT_EQ(NameOf(*started), L"main");

    JThreadReferenceList* threads = nullptr;
    ASSERT_EQ(m_vm->AllThreads(&threads), JResult::SUCCESS);
    const JThreadReference* main = nullptr;
    for (const JThreadReference* candidate : *threads)
        if (NameOf(*candidate) == L"main") main = candidate;
    ASSERT_NE(main, nullptr);
    // All eight bytes: the event was decoded only once the ID sizes were known.
    EXPECT_TRUE(SameId(main->ThreadID(), started->ThreadID()));
    for (JThreadReference* each : *threads) each->Dispose();
    delete threads;

    ASSERT_EQ(m_start->Resume(), JResult::SUCCESS);
    ExpectDeathThenDisconnection();
}

// The unit is prepared, and registered, before its code runs.
TEST_F(JvmEvents, APreparedUnitIsRegisteredBeforeItsCodeRuns) {
    ASSERT_NO_FATAL_FAILURE(RunToPreparation());
    JEventRequest* answered = nullptr;
    EXPECT_EQ(m_prepared->Request(&answered), JResult::SUCCESS);
    EXPECT_EQ(answered, m_prepare);
    EXPECT_EQ(std::wstring(m_unit->m_signature), kUnitSignature);
    wchar_t* name = nullptr;
    ASSERT_EQ(m_unit->TypeName(&name), JResult::SUCCESS);
    EXPECT_EQ(std::wstring(name), L"APP.CALC_TOTAL");
    std::free(name);

    ASSERT_EQ(m_preparedSet->Resume(), JResult::SUCCESS);
    m_preparedSet.reset();
    ExpectDeathThenDisconnection();
}

TEST_F(JvmEvents, ABreakpointInAPreparedUnitIsHitAndResumedThroughItsSet) {
    ASSERT_NO_FATAL_FAILURE(RunToPreparation());
    JReferenceType* unit = m_unit;
    // A breakpoint at the first line of the unit's entry point.
    JMethod* execute = MethodNamed(unit, L"execute");
    ASSERT_NE(execute, nullptr);
    JLineNumberList* lines = nullptr;
    ASSERT_EQ(execute->AllLineNumbers(&lines), JResult::SUCCESS);
    std::unique_ptr<JLineNumberList> heldLines(lines);
    ASSERT_FALSE(lines->empty());
    const int32_t firstLine = *std::min_element(lines->begin(), lines->end());
    JLocation* where = nullptr;
    ASSERT_EQ(unit->LocationsOfLine(firstLine, &where), JResult::SUCCESS);
    JBreakpointRequest* breakpoint = nullptr;
    ASSERT_EQ(Manager()->CreateBreakpointRequest(where, &breakpoint), JResult::SUCCESS);
    ASSERT_EQ(breakpoint->Enable(), JResult::SUCCESS);
    ASSERT_EQ(m_preparedSet->Resume(), JResult::SUCCESS);
    m_preparedSet.reset();

    EventSetPtr hitSet;
    JBreakpointEvent* hit = nullptr;
    while (!hit) {
        hitSet = WaitForSet();
        ASSERT_TRUE(hitSet);
        hit = FindEvent<JBreakpointEvent>(*hitSet);
        if (!hit) {
            EXPECT_EQ(hitSet->Resume(), JResult::SUCCESS);
        }
    }
    JEventRequest* answered = nullptr;
    EXPECT_EQ(hit->Request(&answered), JResult::SUCCESS);
    EXPECT_EQ(answered, breakpoint);
    JThreadReference* thread = nullptr;
    ASSERT_EQ(hit->Thread(&thread), JResult::SUCCESS);
    ThreadPtr hitThread(thread);
    EXPECT_EQ(NameOf(*hitThread), L"main");
    int32_t suspendCount = -1;
    EXPECT_EQ(hitThread->SuspendCount(&suspendCount), JResult::SUCCESS);
    EXPECT_EQ(suspendCount, 1);  // held for the event
    JLocation* at = nullptr;
    ASSERT_EQ(hit->Location(&at), JResult::SUCCESS);
    LocationPtr heldAt(at);
    int64_t index = -1;
    EXPECT_EQ(at->CodeIndex(&index), JResult::SUCCESS);
    EXPECT_EQ(index, where->Record().index);
    int32_t line = -1;
    EXPECT_EQ(at->LineNumber(&line), JResult::SUCCESS);
    EXPECT_EQ(line, firstLine);
    JMethod* method = nullptr;
    EXPECT_EQ(at->Method(&method), JResult::SUCCESS);
    EXPECT_EQ(method, execute);
    JReferenceType* declaring = nullptr;
    EXPECT_EQ(at->DeclaringType(&declaring), JResult::SUCCESS);
    EXPECT_EQ(declaring, unit);

    EXPECT_EQ(Manager()->DeleteEventRequest(breakpoint), JResult::SUCCESS);
    ASSERT_EQ(hitSet->Resume(), JResult::SUCCESS);
    hitSet.reset();
    ExpectDeathThenDisconnection();
}

TEST_F(JvmEvents, AKilledJvmIsDisconnectedWithoutDying) {
    m_debuggee->Kill();
    const std::optional<platform::ExitStatus> status = m_debuggee->WaitForExit(kJvmBound);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->signalled);
    // The next set is the lost connection: a killed JVM sends no VM_DEATH.
    EventSetPtr set = WaitForSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->SuspendPolicy(), JSuspendPolicy::NONE);
    const std::vector<JEvent*> events = EventsOf(*set);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(dynamic_cast<JVMDisconnectEvent*>(events[0]), nullptr);
    EXPECT_EQ(events[0]->RequestID(), 0);
    EXPECT_NE(m_start->Resume(), JResult::SUCCESS);
}

}  // namespace
}  // namespace zjdwp::test
