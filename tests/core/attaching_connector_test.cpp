/*
 * Tests attaching to a debuggee over loopback sockets: a normal attach, a port that opens late,
 * and the ways an attach can fail. FakeDebuggee plays a debuggee that answers, while HeldPort
 * reserves a port whose listening the test controls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "platform/socket.h"
#include "tests/support/connected_vm.h"
#include "tests/support/fake_debuggee.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

constexpr auto kBound = std::chrono::seconds(10);
// Long enough that the cases meant to succeed do not depend on the machine's speed.
constexpr int64_t kGenerous = 10000;  // milliseconds

JAttachingConnector* Attacher() {
    JVirtualMachineManager* manager = nullptr;
    EXPECT_EQ(JBootstrap::VirtualMachineManager(&manager), JResult::SUCCESS);
    return (*manager->m_attachingConnectors)[0];
}

// A socket bound to a port of loopback that does not listen yet: connecting to it is refused.
struct HeldPort {
    HeldPort() {
        platform::SocketAddress address;
        // Port 0 lets the system choose a free port; BoundName then reads back which one it was.
        // Holding the socket bound keeps that port for this test.
        EXPECT_TRUE(platform::ResolveNumeric("127.0.0.1", 0, &address));
        socket = platform::OpenStreamSocket(address.family);
        std::string host;
        EXPECT_TRUE(platform::Bind(socket, address) && platform::BoundName(socket, &host, &port));
    }
    ~HeldPort() { platform::Close(socket); }
    platform::SocketHandle socket = platform::kInvalidSocket;
    uint16_t port = 0;
};

TEST(AttachingConnector, AttachesToAListeningDebuggeeAndSpeaksFirst) {
    FakeDebuggee fake;
    fake.AnswerStartup(ZemloStartup());
    const uint16_t port = fake.Listen();
    ASSERT_NE(port, 0);
    JAttachingConnector* attacher = Attacher();
    JVirtualMachine* vm = nullptr;
    ASSERT_EQ(attacher->Attach(L"127.0.0.1", port, kGenerous, kGenerous, &vm), JResult::SUCCESS);
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(fake.WaitForHandshake());
    EXPECT_EQ(vm->InitVM(), JResult::SUCCESS);
    EXPECT_STREQ(vm->m_vmName, L"Zemlo Server");
    // InitVM was called once more after the attach, so a count of one shows that the ID sizes were
    // not requested again.
    EXPECT_EQ(fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes), 1u);
    EXPECT_STREQ(attacher->m_address, L"127.0.0.1");
    EXPECT_EQ(attacher->m_port, port);
    vm->Dispose();
    EXPECT_TRUE(fake.WaitForClosedByPeer());
}

// A debuggee that is still starting refuses the connection: it is tried again until the port opens.
TEST(AttachingConnector, ARefusedConnectionIsTriedAgainWithinTheTimeOut) {
    HeldPort held;
    // Attach blocks until it has a connection and a handshake, so it runs on another thread while
    // this one opens the port. The port is captured by value.
    auto attached = std::async(std::launch::async, [port = held.port] {
        JVirtualMachine* vm = nullptr;
        const int32_t result = Attacher()->Attach(L"127.0.0.1", port, kGenerous, kGenerous, &vm);
        if (vm) vm->Dispose();
        return result;
    });
    ASSERT_TRUE(platform::Listen(held.socket, 1));
    const platform::SocketHandle accepted = platform::Accept(held.socket);
    ASSERT_NE(accepted, platform::kInvalidSocket);
    // The handshake is 14 bytes without a terminator, which is why the string below is built with
    // an explicit size.
    char handshake[14];
    size_t got = 0;
    // TCP may deliver the bytes in pieces, for example 5 and then 9, so reading goes on until all
    // 14 are there.
    while (got < sizeof handshake) {
        const long count = platform::Receive(accepted, handshake + got, sizeof handshake - got);
        ASSERT_GT(count, 0);
        got += static_cast<size_t>(count);
    }
    EXPECT_EQ(std::string(handshake, sizeof handshake), "JDWP-Handshake");
    // The answer to a JDWP handshake is the same 14 bytes sent back.
    ASSERT_TRUE(platform::SendAll(accepted, handshake, sizeof handshake));
    ASSERT_EQ(attached.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(attached.get(), JResult::SUCCESS);
    platform::Close(accepted);
}

TEST(AttachingConnector, FailsWithoutAConnectionOrAnAnswer) {
    HeldPort refusing;
    HeldPort silent;
    ASSERT_TRUE(platform::Listen(silent.socket, 1));  // accepts in the backlog, never answers
    FakeDebuggee wrong;
    Options options;
    // Has the right length and differs only in its last letter, so a check of the length or of the
    // first bytes alone would let it pass.
    options.handshake = "JDWP-Handshaky";
    const uint16_t wrongPort = wrong.Listen(options);
    struct Case {
        const char* name;
        const wchar_t* address;
        uint16_t port;
        int64_t connectTimeout;
        int64_t handshakeTimeout;
    };
    // The silent port gets a handshake limit of 200 milliseconds so that its case ends soon; the
    // wrong answer gets a generous one, so that it fails for its content and not for time.
    const Case cases[] = {
        {"refused, one try", L"127.0.0.1", refusing.port, 0, 0},
        {"refused until the time-out", L"127.0.0.1", refusing.port, 200, 0},
        {"a host name", L"localhost", refusing.port, 0, 0},
        {"no address", nullptr, refusing.port, 0, 0},
        {"no handshake answer in time", L"127.0.0.1", silent.port, 0, 200},
        {"a wrong handshake answer", L"127.0.0.1", wrongPort, 0, kGenerous},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a pointer that is not null and is never followed, so the check below proves
        // that Attach itself cleared it.
        JVirtualMachine* vm = reinterpret_cast<JVirtualMachine*>(&wrong);
        EXPECT_EQ(Attacher()->Attach(c.address, c.port, c.connectTimeout, c.handshakeTimeout, &vm),
                  JResult::TRANSPORT_ERROR);
        EXPECT_EQ(vm, nullptr);
    }
}

}  // namespace
}  // namespace zjdwp::test
