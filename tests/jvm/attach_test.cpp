/*
 * Runs the library against a live JVM process instead of a scripted debuggee, from launch and
 * attach through the first event set to the process's exit code.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/jvm/jvm_debuggee.h"
#include "tests/support/free_port.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

// A JVM whose agent listens (server=y): the library attaches while the JVM is still starting, runs the
// start-up exchange, sees VM_START and detaches.
TEST(JvmAttach, AttachesToAListeningAgent) {
    const uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    DebuggeeOptions options;
    options.listens = true;
    // Suspended at start, the JVM cannot run to its end before the host has attached and taken the
    // first event.
    options.suspend = true;
    JvmDebuggee jvm(port, options);
    ASSERT_TRUE(jvm.Started()) << jvm.Error();
    JVirtualMachineManager* manager = nullptr;
    ASSERT_EQ(JBootstrap::VirtualMachineManager(&manager), JResult::SUCCESS);
    JAttachingConnector* attacher = (*manager->m_attachingConnectors)[0];
    // Attach takes milliseconds, so the shared bound is converted once and passed for both of its
    // limits.
    const int64_t bound = std::chrono::duration_cast<std::chrono::milliseconds>(kJvmBound).count();
    JVirtualMachine* vm = nullptr;
    ASSERT_EQ(attacher->Attach(L"127.0.0.1", port, bound, bound, &vm), JResult::SUCCESS) << jvm.CommandLine();
    ASSERT_EQ(vm->InitVM(), JResult::SUCCESS);
    EXPECT_NE(vm->m_vmName, nullptr);
    ASSERT_EQ(vm->m_eventQueue->WaitForVMEvent(), JResult::SUCCESS);
    JEventSet* set = nullptr;
    ASSERT_EQ(vm->m_eventQueue->RemoveNoWait(&set), JResult::SUCCESS);
    EventSetPtr held(set);
    EXPECT_EQ(EventKinds(*set), std::vector<uint8_t>{JEventKind::VM_START});
    // Ends the JVM with code 0, which the exit status below must show.
    EXPECT_EQ(vm->Exit(0), JResult::SUCCESS);
    vm->Dispose();
    const auto status = jvm.WaitForExit(kJvmBound);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
}

}  // namespace
}  // namespace zjdwp::test
