#include "tests/jvm/jvm_debuggee.h"

#include <algorithm>
#include <future>
#include <thread>
#include <utility>

#include "platform/socket.h"

namespace zjdwp::test {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How often the wait for the JVM's connection looks whether the JVM has ended instead.
constexpr milliseconds kWatchSlice{100};
// Time for Accept to return on its own once the JVM is gone, before it is unblocked.
constexpr milliseconds kSettle{2000};

struct Accepted {
    int32_t result = JResult::TRANSPORT_ERROR;
    JVirtualMachine* vm = nullptr;
};

// A connection that closes before the handshake: Accept fails on it and returns.
void ConnectAndClose(uint16_t port) {
    platform::SocketAddress address;
    if (!platform::ResolveNumeric("127.0.0.1", port, &address)) return;
    const platform::SocketHandle socket = platform::OpenStreamSocket(address.family);
    if (socket == platform::kInvalidSocket) return;
    platform::Connect(socket, address);
    platform::Close(socket);
}

std::string Describe(const std::optional<platform::ExitStatus>& status) {
    if (!status) return "still running";
    return (status->signalled ? "ended by signal " : "exited with ") + std::to_string(status->code);
}

}  // namespace

JvmDebuggee::JvmDebuggee(uint16_t port, const DebuggeeOptions& options)
    : m_argv{ZJDWP_JVM_JAVA,
             std::string("-agentlib:jdwp=transport=dt_socket,server=") + (options.listens ? "y" : "n") +
                 ",address=127.0.0.1:" + std::to_string(port) + ",suspend=" + (options.suspend ? "y" : "n"),
             // A JVM whose agent crashes writes its report outside the test's folder.
             "-XX:ErrorFile=/tmp/zjdwp-jvm-crash-%p.log", "-cp", ZJDWP_JVM_CLASSES, options.mainClass} {
    m_process = platform::Process::Start(m_argv, &m_error);
}

std::optional<platform::ExitStatus> JvmDebuggee::WaitForExit(milliseconds limit) {
    if (!m_process) return std::nullopt;
    return m_process->WaitFor(limit);
}

void JvmDebuggee::Kill() {
    if (m_process) m_process->Kill();
}

std::string JvmDebuggee::CommandLine() const {
    std::string line;
    for (const std::string& argument : m_argv) line += (line.empty() ? "" : " ") + argument;
    return line;
}

std::wstring ClassPattern(const std::wstring& signature) {
    if (signature.size() < 2) return signature;
    std::wstring pattern = signature.substr(1, signature.size() - 2);
    std::replace(pattern.begin(), pattern.end(), L'/', L'.');
    return pattern;
}

void ReadStack(const JLocatableEvent& event, ThreadPtr* thread, FramesPtr* frames) {
    JThreadReference* stopped = nullptr;
    ASSERT_EQ(event.Thread(&stopped), JResult::SUCCESS);
    thread->reset(stopped);
    JStackFrameList* stack = nullptr;
    ASSERT_EQ(stopped->Frames(&stack), JResult::SUCCESS);
    frames->reset(stack);
}

void JvmTest::SetUp() {
    JVirtualMachineManager* manager = nullptr;
    ASSERT_EQ(JBootstrap::VirtualMachineManager(&manager), JResult::SUCCESS);
    ASSERT_NE(manager->m_listeningConnectors, nullptr);
    ASSERT_FALSE(manager->m_listeningConnectors->empty());
    m_connector = (*manager->m_listeningConnectors)[0];
    uint16_t port = 0;
    ASSERT_EQ(m_connector->StartListening(L"127.0.0.1", 0, &port), JResult::SUCCESS);
    // The connector is the process's one: still listening from an earlier test, it keeps its port and
    // leaves `port` alone.
    m_port = m_connector->m_port;
    ASSERT_NE(m_port, 0);
    ASSERT_TRUE(port == 0 || port == m_port) << port << " reported, " << m_port << " bound";

    m_debuggee = std::make_unique<JvmDebuggee>(m_port, Options());
    ASSERT_TRUE(m_debuggee->Started()) << m_debuggee->Error();
    ASSERT_NO_FATAL_FAILURE(AcceptDebuggee());
}

void JvmTest::TearDown() {
    if (m_vm) DisposeVM();
    m_debuggee.reset();
}

void JvmTest::DisposeVM() {
    m_vm->Dispose();
    m_vm = nullptr;
}

void JvmTest::DetachAndExpectCleanEnd() {
    EXPECT_EQ(m_vm->JDispose(), JResult::SUCCESS);
    DisposeVM();
    ExpectExit(0);
}

void JvmTest::ExpectExit(int code) {
    const std::optional<platform::ExitStatus> status = m_debuggee->WaitForExit(kJvmBound);
    ASSERT_TRUE(status) << "the JVM still runs " << kJvmBound.count() << " s on";
    EXPECT_FALSE(status->signalled);
    EXPECT_EQ(status->code, code);
}

::testing::AssertionResult JvmTest::WaitForVmStart(milliseconds limit) {
    if (WaitForSetOf(JEventKind::VM_START, limit)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no VM_START within " << limit.count() << " ms";
}

void JvmTest::AcceptDebuggee() {
    std::promise<Accepted> promise;
    std::future<Accepted> accepted = promise.get_future();
    std::thread acceptor([connector = m_connector, promise = std::move(promise)]() mutable {
        Accepted outcome;
        outcome.result = connector->Accept(0, 0, &outcome.vm);
        promise.set_value(outcome);
    });

    // Accept has no time limit: watch the JVM meanwhile, so that one that cannot connect fails the test at
    // once rather than at the bound.
    const auto deadline = steady_clock::now() + kJvmBound;
    std::optional<platform::ExitStatus> ended;
    while (accepted.wait_for(kWatchSlice) != std::future_status::ready && !ended &&
           steady_clock::now() < deadline) {
        ended = m_debuggee->WaitForExit(milliseconds(0));
    }
    if (accepted.wait_for(milliseconds(0)) == std::future_status::ready) {
        acceptor.join();
        const Accepted outcome = accepted.get();
        m_vm = outcome.vm;
        ASSERT_EQ(outcome.result, JResult::SUCCESS) << m_debuggee->CommandLine();
        ASSERT_NE(m_vm, nullptr);
        return;
    }

    // Give up: end the JVM, whose connection Accept may be handshaking with, then unblock Accept.
    m_debuggee->Kill();
    m_debuggee->WaitForExit(kJvmBound);
    if (accepted.wait_for(kSettle) != std::future_status::ready) ConnectAndClose(m_port);
    if (accepted.wait_for(kJvmBound) == std::future_status::ready) {
        acceptor.join();
        if (JVirtualMachine* late = accepted.get().vm) late->Dispose();
        // Drops whatever still waits in the backlog; the next test listens afresh.
        m_connector->StopListening();
    } else {
        acceptor.detach();  // Accept never returned; the connector cannot be used again
    }
    if (ended) {
        FAIL() << "the JVM ended before it connected (" << Describe(ended)
               << "): " << m_debuggee->CommandLine();
    }
    FAIL() << "no JVM connected within " << kJvmBound.count() << " s: " << m_debuggee->CommandLine();
}

}  // namespace zjdwp::test
