// The table of hostile commands against a real JVM: what its agent refuses, and with which error, is what
// zsim is held to. The JVM is stopped at a breakpoint in APP.GREETER.greet, one of its own threads resumed.
#include <string>

#include "tests/jvm/breakpoint_stop.h"
#include "tests/support/host_objects.h"
#include "tests/support/hostile_commands.h"
#include "tests/support/kept_id.h"

namespace zjdwp::test {
namespace {

constexpr int32_t kGreetLine = 18;
// A thread of the JVM's own that waits and runs no Java code of the fixture.
constexpr wchar_t kIdleThread[] = L"Reference Handler";

class JvmHostileCommands : public BreakpointStopTest {
  protected:
    JvmHostileCommands()
        : BreakpointStopTest({L"L$Ruvano/PackageBody/APP/GREETER;", {kGreetLine}, false, 2}) {}
};

TEST_F(JvmHostileCommands, EveryRowIsRefusedAndTheAgentGoesOnServing) {
    ASSERT_NO_FATAL_FAILURE(StopAtBreakpoint(kGreetLine));
    HostileTarget target;
    ASSERT_NO_FATAL_FAILURE(DescribeStop(m_vm, *m_thread, L"prefix", L"LZemloServer;", L"reported", &target));
    JThreadReferenceList* listed = nullptr;
    ASSERT_EQ(m_vm->AllThreads(&listed), JResult::SUCCESS);
    ThreadsPtr threads(listed);
    for (JThreadReference* thread : *threads)
        if (NameOf(*thread) == kIdleThread) {
            ASSERT_EQ(thread->Resume(), JResult::SUCCESS);
            target.runningThread = IdNumber(thread->ThreadID());
        }
    ASSERT_NE(target.runningThread, 0u) << "the JVM has no thread " << Narrow(kIdleThread);

    ExpectEveryRowRefused(m_vm, target, true);
}

}  // namespace
}  // namespace zjdwp::test
