// StopListening from another thread while Accept waits: for a debuggee to connect, or in the handshake of one
// that connected and never answers. Each test leaves the process's connector listening, as it found it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "platform/socket.h"
#include "tests/support/connected_vm.h"
#include "tests/support/fake_debuggee.h"
#include "tests/support/thread_watch.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

constexpr auto kBound = std::chrono::seconds(10);

// Accept on a thread of its own, so that the test can stop the listener meanwhile.
class BackgroundAccept {
  public:
    explicit BackgroundAccept(JListeningConnector* listener) : m_done(m_result.get_future()) {
        std::promise<ThreadWatch> started;
        std::future<ThreadWatch> running = started.get_future();
        m_thread = std::thread([this, listener, started = std::move(started)]() mutable {
            started.set_value(ThreadWatch::OfCurrentThread());
            m_result.set_value(listener->Accept(0, 0, &m_vm));
        });
        m_watch = running.get();  // the thread is about to call Accept
    }
    ~BackgroundAccept() {
        m_thread.join();
        if (m_vm) m_vm->Dispose();
    }
    BackgroundAccept(const BackgroundAccept&) = delete;
    BackgroundAccept& operator=(const BackgroundAccept&) = delete;

    // The answer of Accept, or nothing while it still waits after the bound.
    std::optional<int32_t> Result() {
        if (m_done.wait_for(kBound) != std::future_status::ready) return std::nullopt;
        return m_done.get();
    }
    JVirtualMachine* Made() const { return m_vm; }
    // True once the thread sleeps inside Accept, waiting for a debuggee.
    bool WaitUntilWaiting() const { return m_watch.WaitUntilAsleep(); }

  private:
    ThreadWatch m_watch;
    std::promise<int32_t> m_result;
    std::future<int32_t> m_done;
    JVirtualMachine* m_vm = nullptr;  // written by the thread before it answers
    std::thread m_thread;
};

// Connects to the port on loopback and closes at once; false when the connection is refused.
bool ConnectsTo(uint16_t port) {
    platform::SocketAddress address;
    if (!platform::ResolveNumeric("127.0.0.1", port, &address)) return false;
    const platform::SocketHandle socket = platform::OpenStreamSocket(address.family);
    const bool connected = socket != platform::kInvalidSocket && platform::Connect(socket, address);
    platform::Close(socket);
    return connected;
}

class StopListening : public ::testing::Test {
  protected:
    void SetUp() override {
        listener = Listener();
        port = listener->m_port;
    }
    void TearDown() override { Listener(); }

    JListeningConnector* listener = nullptr;
    uint16_t port = 0;
};

TEST_F(StopListening, EndsAnAcceptWaitingForADebuggee) {
    BackgroundAccept accepting(listener);
    EXPECT_TRUE(accepting.WaitUntilWaiting());
    EXPECT_EQ(listener->StopListening(), JResult::SUCCESS);
    std::optional<int32_t> result = accepting.Result();
    if (!result) {
        ADD_FAILURE() << "Accept still waits after StopListening";
        ConnectsTo(port);  // the listener still listens: a peer that closes at once ends the wait
        result = accepting.Result();
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, JResult::TRANSPORT_ERROR);
    EXPECT_EQ(accepting.Made(), nullptr);
    EXPECT_FALSE(listener->m_listening);
    EXPECT_EQ(listener->m_socket, static_cast<JSocketHandle>(-1));
}

TEST_F(StopListening, EndsAnAcceptWaitingInTheHandshake) {
    Options silent;
    silent.handshake = "";  // connects, reads the library's handshake, never answers
    FakeDebuggee fake;
    fake.Start(port, silent);
    BackgroundAccept accepting(listener);
    EXPECT_TRUE(fake.WaitForHandshake());  // the library has sent its 14 bytes and waits for the answer
    EXPECT_EQ(listener->StopListening(), JResult::SUCCESS);
    std::optional<int32_t> result = accepting.Result();
    if (!result) {
        ADD_FAILURE() << "Accept still waits for the handshake after StopListening";
        fake.Close();
        result = accepting.Result();
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, JResult::TRANSPORT_ERROR);
    EXPECT_EQ(accepting.Made(), nullptr);
    // The library closed the connection and sent nothing after its handshake.
    EXPECT_TRUE(fake.WaitForClosedByPeer());
    EXPECT_TRUE(fake.ReceivedRaw().empty());
    EXPECT_TRUE(fake.Commands().empty());
}

TEST_F(StopListening, ADebuggeeConnectingAfterwardsIsRefused) {
    BackgroundAccept accepting(listener);
    EXPECT_TRUE(accepting.WaitUntilWaiting());
    EXPECT_EQ(listener->StopListening(), JResult::SUCCESS);
    // The port is closed once StopListening has returned, even though an Accept was waiting on it.
    EXPECT_FALSE(ConnectsTo(port));
    const std::optional<int32_t> result = accepting.Result();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, JResult::TRANSPORT_ERROR);
    EXPECT_EQ(accepting.Made(), nullptr);
    // A later StartListening and Accept work as ever.
    ConnectedVM good;
    EXPECT_NE(good.vm, nullptr);
}

TEST_F(StopListening, OnAnIdleConnectorDoesNothing) {
    EXPECT_EQ(listener->StopListening(), JResult::SUCCESS);
    EXPECT_EQ(listener->StopListening(), JResult::SUCCESS);
    JVirtualMachine* vm = reinterpret_cast<JVirtualMachine*>(1);
    EXPECT_EQ(listener->Accept(0, 0, &vm), JResult::TRANSPORT_ERROR);
    EXPECT_EQ(vm, nullptr);
}

}  // namespace
}  // namespace zjdwp::test
