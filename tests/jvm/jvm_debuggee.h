// A real JVM as the debuggee of a test: its JDWP agent connects to the library's listening connector.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/event_waits.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

// Generous bound for anything a JVM does: starting, connecting, running the fixture to its end.
constexpr std::chrono::seconds kJvmBound{60};

// The fixture's entry point: the stand-in for the database server.
constexpr char kServerClass[] = "ZemloServer";

// The class filter of a prepare request that matches the class of that signature:
// L$Ruvano/Procedure/APP/CALC_TOTAL; is $Ruvano.Procedure.APP.CALC_TOTAL.
std::wstring ClassPattern(const std::wstring& signature);

// The thread a located event stopped, and that thread's stack; the caller holds both.
void ReadStack(const JLocatableEvent& event, ThreadPtr* thread, FramesPtr* frames);

// What the JVM runs and how its agent starts.
struct DebuggeeOptions {
    std::string mainClass = kServerClass;
    // suspend=y: the JVM stops all its threads after the handshake, before the main class is loaded.
    bool suspend = true;
    // server=y: the agent listens on the port for the library to attach, instead of connecting to it.
    bool listens = false;
};

// One JVM running the fixture classes, started with its agent in client mode (server=n) so that it
// connects to 127.0.0.1:port, or listening there. Killed when the object goes, if it still runs.
class JvmDebuggee {
  public:
    JvmDebuggee(uint16_t port, const DebuggeeOptions& options = {});

    // False when java could not be run; Error() says why.
    bool Started() const { return m_process != nullptr; }
    const std::string& Error() const { return m_error; }
    int Pid() const { return m_process ? m_process->Pid() : -1; }
    // How the JVM ended, or nothing while it still runs after the limit.
    std::optional<platform::ExitStatus> WaitForExit(std::chrono::milliseconds limit);
    void Kill();

    // The command line, for messages.
    std::string CommandLine() const;

  private:
    std::vector<std::string> m_argv;
    std::unique_ptr<platform::Process> m_process;
    std::string m_error;
};

// Every test starts connected: the listening connector listens (or goes on listening, on the port it has),
// a JVM is started against it and accepted. The test body runs only when all of that worked.
class JvmTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // Disposes of a virtual machine the test still holds; the JVM is then killed if it still runs.
    void TearDown() override;

    // The JVM each test of a fixture starts; override for other options.
    virtual DebuggeeOptions Options() const { return {}; }

    // Disposes of the virtual machine (the test must have given the connection up, or lost it).
    void DisposeVM();
    // Detaches, which resumes the JVM: the fixture then runs to its end and exits with 0.
    void DetachAndExpectCleanEnd();
    // The JVM ends, within the bound, with that exit code and not by a signal.
    void ExpectExit(int code);
    // Success once the JVM's VM_START set has been taken off the queue (after InitVM: nothing is decoded
    // before the ID sizes are known). A JDK agent answers commands before it has suspended the JVM for
    // VM_START; detaching before that leaves the JVM suspended with no debugger.
    ::testing::AssertionResult WaitForVmStart(std::chrono::milliseconds limit = kJvmBound);
    // The waits of tests/support/event_waits.h on this virtual machine, with the bound of a JVM.
    EventSetPtr WaitForSet(std::chrono::milliseconds limit = kJvmBound) {
        return test::WaitForSet(m_vm, limit);
    }
    EventSetPtr WaitForSetOf(uint8_t kind, std::chrono::milliseconds limit = kJvmBound) {
        return test::WaitForSetOf(m_vm, kind, limit);
    }

    JListeningConnector* m_connector = nullptr;
    uint16_t m_port = 0;
    std::unique_ptr<JvmDebuggee> m_debuggee;
    JVirtualMachine* m_vm = nullptr;

  private:
    // Accepts the JVM's connection into m_vm; fails the test, and leaves the connector clean for the next
    // one, when the JVM does not connect in time.
    void AcceptDebuggee();
};

}  // namespace zjdwp::test
