// The ways a debuggee ends under a host: it dies under a command it cannot take, the host ends it with an
// exit code, it runs to its end, or it is killed. Each time the host learns it from a result and an event,
// and Dispose releases the rest.
#include <optional>

#include "tests/jvm/conformance_support.h"

namespace zjdwp::test::conformance {
namespace {

using ConformanceEnd = ConformanceTest;

// After the end, no command reaches the debuggee.
void ExpectCommandsFail(JVirtualMachine* vm) {
    JThreadReferenceList* threads = nullptr;
    EXPECT_NE(vm->AllThreads(&threads), JResult::SUCCESS);
    EXPECT_EQ(threads, nullptr);
}

TEST_F(ConformanceEnd, TheAgentDyingUnderTheSourceTextCommandIsALostConnection) {
    JReferenceType* unit = nullptr;
    EventSetPtr prepared = ResumeUntilPrepared(kCalcTotal, &unit);
    ASSERT_NE(prepared, nullptr);
    // The JDK's agent looks command set 128 up past the end of its table of handlers: mostly it crashes,
    // at times it finds nothing there and answers NOT_IMPLEMENTED. Either way the host learns it properly.
    wchar_t* text = reinterpret_cast<wchar_t*>(1);
    const int32_t result = JKivExtension::SourceCode(unit, &text);
    EXPECT_EQ(text, nullptr);
    prepared.reset();
    if (result == JDWPError::NOT_IMPLEMENTED) {
        // The agent survived: the connection goes on.
        ThreadPtr main = ThreadNamed(L"main");
        EXPECT_NE(main, nullptr);
        main.reset();
        DetachAndExpectCleanEnd();
        return;
    }
    EXPECT_EQ(result, JDWPError::VM_DEAD);
    EXPECT_NE(ExpectSetOf(JEventKind::VM_DISCONNECTED), nullptr);
    const std::optional<platform::ExitStatus> status = m_debuggee->WaitForExit(kJvmBound);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->signalled || status->code != 0);
    ExpectCommandsFail(m_vm);
    DisposeVM();
}

TEST_F(ConformanceEnd, ExitEndsTheServerWithTheCode) {
    EXPECT_EQ(m_vm->Exit(7), JResult::SUCCESS);
    ExpectExit(7);
    // The connection is given up: the queue ends and nothing more is sent.
    EXPECT_EQ(m_vm->m_eventQueue->WaitForVMEvent(), JDWPError::VM_DEAD);
    ExpectCommandsFail(m_vm);
    DisposeVM();
}

TEST_F(ConformanceEnd, TheServerRunningToItsEndSendsVmDeath) {
    ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);
    JEvent* event = nullptr;
    EventSetPtr death = ExpectSetOf(JEventKind::VM_DEATH, &event);
    ASSERT_NE(death, nullptr);
    EXPECT_NE(dynamic_cast<JVMDeathEvent*>(event), nullptr);
    death.reset();
    ExpectExit(0);
    EXPECT_NE(ExpectSetOf(JEventKind::VM_DISCONNECTED), nullptr);
    ExpectCommandsFail(m_vm);
    DisposeVM();
}

TEST_F(ConformanceEnd, AKilledServerIsOneDisconnectEvent) {
    // Killed while stopped in a unit, with a breakpoint and mirrors in hand.
    JReferenceType* unit = nullptr;
    EventSetPtr prepared = ResumeUntilPrepared(kPackageBody, &unit);
    ASSERT_NE(prepared, nullptr);
    ASSERT_NE(BreakAt(unit, lines::kBookLocalsSet), nullptr);
    m_debuggee->Kill();
    const std::optional<platform::ExitStatus> status = m_debuggee->WaitForExit(kJvmBound);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->signalled);
    JEvent* event = nullptr;
    EventSetPtr lost = ExpectSetOf(JEventKind::VM_DISCONNECTED, &event);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(event->RequestID(), 0);
    EXPECT_NE(prepared->Resume(), JResult::SUCCESS);
    prepared.reset();
    lost.reset();
    ExpectCommandsFail(m_vm);
    DisposeVM();
}

}  // namespace
}  // namespace zjdwp::test::conformance
