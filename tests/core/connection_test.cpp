#include <gtest/gtest.h>

#include <future>
#include <string>

#include "tests/support/connected_vm.h"
#include "tests/support/fake_debuggee.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

// The manager's connector is the process's own: each test leaves it listening on loopback as it found it.
class ConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override { listener = Listener(); }
    // Works whether or not the connector is listening, since stopping an idle one succeeds. Port 0
    // lets the system choose, so the port can differ afterwards and tests read m_port instead of
    // remembering a number.
    void Relisten() {
        listener->StopListening();
        uint16_t port = 0;
        ASSERT_EQ(listener->StartListening(L"127.0.0.1", 0, &port), JResult::SUCCESS);
    }
    JListeningConnector* listener = nullptr;
};

TEST_F(ConnectionTest, TheManagerIsOneWithOneListeningAndOneAttachingConnector) {
    JVirtualMachineManager* first = nullptr;
    JVirtualMachineManager* second = nullptr;
    ASSERT_EQ(JBootstrap::VirtualMachineManager(&first), JResult::SUCCESS);
    ASSERT_EQ(JBootstrap::VirtualMachineManager(&second), JResult::SUCCESS);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first->m_version, L"JPDA 1.3");
    ASSERT_EQ(first->m_allConnectors->size(), 2u);
    ASSERT_EQ(first->m_listeningConnectors->size(), 1u);
    ASSERT_EQ(first->m_attachingConnectors->size(), 1u);
    // The lists share their connector objects: the full list holds the listening one first and the
    // attaching one second, the same pointers as in the separate lists.
    EXPECT_EQ((*first->m_allConnectors)[0], (*first->m_listeningConnectors)[0]);
    EXPECT_EQ((*first->m_allConnectors)[1], (*first->m_attachingConnectors)[0]);
    EXPECT_EQ((*first->m_listeningConnectors)[0]->m_kind, 1);
    EXPECT_EQ((*first->m_attachingConnectors)[0]->m_kind, 2);
}

TEST_F(ConnectionTest, ReportsTheBoundAddressAndPort) {
    listener->StopListening();
    // The starting 1 would pass the non-zero check by itself; the comparison with m_port is what
    // shows that the chosen port was written.
    uint16_t port = 1;
    ASSERT_EQ(listener->StartListening(L"127.0.0.1", 0, &port), JResult::SUCCESS);
    EXPECT_NE(port, 0);  // the port the system chose
    EXPECT_EQ(listener->m_port, port);
    EXPECT_STREQ(listener->m_address, L"127.0.0.1");
    // Listening already: nothing changes, whatever port is asked for.
    uint16_t again = 0;
    EXPECT_EQ(listener->StartListening(L"127.0.0.1", 4000, &again), JResult::SUCCESS);
    EXPECT_EQ(listener->m_port, port);

    // A fixed port is reported as asked.
    listener->StopListening();
    EXPECT_EQ(listener->StopListening(), JResult::SUCCESS);  // idle: nothing to do
    uint16_t fixed = 0;
    // Asks by number for the port the system chose above and StopListening has just given up,
    // which is likelier to be free than a hard-coded one.
    ASSERT_EQ(listener->StartListening(L"127.0.0.1", port, &fixed), JResult::SUCCESS);
    EXPECT_EQ(fixed, port);
}

TEST_F(ConnectionTest, RefusesAddressesThatAreNotNumeric) {
    listener->StopListening();
    // A host name, an empty string, an octet above 255 and free text. After each refusal the
    // socket must be back at -1, so a failed start leaves nothing half open.
    for (const wchar_t* address : {L"localhost", L"", L"127.0.0.256", L"not an address"}) {
        uint16_t port = 0;
        EXPECT_EQ(listener->StartListening(address, 0, &port), JResult::TRANSPORT_ERROR) << address;
        EXPECT_FALSE(listener->m_listening);
        EXPECT_EQ(listener->m_socket, -1);
    }
    // A non-null value that is never dereferenced: the null check below then proves that Accept
    // clears its output on failure.
    JVirtualMachine* vm = reinterpret_cast<JVirtualMachine*>(1);
    EXPECT_EQ(listener->Accept(0, 0, &vm), JResult::TRANSPORT_ERROR);  // idle
    EXPECT_EQ(vm, nullptr);
    Relisten();
}

TEST_F(ConnectionTest, ListensOnIPv6Loopback) {
    listener->StopListening();
    uint16_t port = 0;
    ASSERT_EQ(listener->StartListening(L"::1", 0, &port), JResult::SUCCESS);
    EXPECT_STREQ(listener->m_address, L"::1");
    FakeDebuggee fake;
    Options options;
    // The fake has to dial the address the listener is bound to; a socket bound to ::1 is not
    // reached through 127.0.0.1.
    options.address = "::1";
    fake.Start(port, options);
    JVirtualMachine* vm = nullptr;
    ASSERT_EQ(listener->Accept(0, 0, &vm), JResult::SUCCESS);
    EXPECT_TRUE(fake.WaitForHandshake());
    vm->Dispose();
    Relisten();
}

TEST_F(ConnectionTest, PositiveAcceptTimeoutIsRefusedAtOnce) {
    JVirtualMachine* vm = nullptr;
    // Of the timeouts used in these tests, 0 and -1 are taken and 1 is refused, before any
    // connection is looked at.
    EXPECT_EQ(listener->Accept(1, 0, &vm), JResult::TRANSPORT_ERROR);
    EXPECT_EQ(vm, nullptr);
    // Nothing was accepted: a debuggee that connects now is the next Accept's.
    FakeDebuggee fake;
    fake.Start(listener->m_port);
    ASSERT_EQ(listener->Accept(-1, 0, &vm), JResult::SUCCESS);
    EXPECT_TRUE(fake.WaitForHandshake());
    vm->Dispose();
}

TEST_F(ConnectionTest, HandshakeVariants) {
    struct Case {
        const char* name;
        Options options;
        bool accepted;
    };
    Options upper;
    // The right 14 characters in the wrong case, so only a case-sensitive comparison refuses it.
    upper.handshake = "JDWP-HANDSHAKE";
    Options closing;
    closing.closeBeforeHandshake = true;
    Options pieces;
    // 5 + 9 makes the 14 bytes of the handshake, cut after its hyphen. Accept must go on reading
    // until it has them all.
    pieces.handshakeChunks = {5, 9};
    Options bytes;
    bytes.handshakeChunks = {1};
    Options shortAnswer;
    // Nine characters, five short of the full answer.
    shortAnswer.handshake = "JDWP-Hand";
    const Case cases[] = {
        {"upper case", upper, false},
        {"closes at once", closing, false},
        {"two pieces", pieces, true},
        {"byte by byte", bytes, true},
        {"short then closes", shortAnswer, false},
    };
    for (const Case& c : cases) {
        FakeDebuggee fake;
        Options options = c.options;
        fake.Start(listener->m_port, options);
        JVirtualMachine* vm = nullptr;
        // Accept runs on another thread because in the short case it is still waiting for bytes
        // while this thread closes the fake.
        auto accepting = std::async(std::launch::async, [&] { return listener->Accept(0, 0, &vm); });
        // A short answer is only refused once the peer gives up; it may send the rest at any time.
        if (c.options.handshake.size() < 14 && fake.WaitForHandshake()) fake.Close();
        ASSERT_EQ(accepting.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.name;
        // The other thread writes vm, so it is read only after get() has returned, which orders
        // that write before the reads below.
        const int32_t result = accepting.get();
        EXPECT_EQ(result, c.accepted ? JResult::SUCCESS : JResult::TRANSPORT_ERROR) << c.name;
        if (vm) vm->Dispose();
        if (!c.accepted) {
            EXPECT_EQ(vm, nullptr) << c.name;
            // Refused and disconnected (unless the fake went first).
            if (!c.options.closeBeforeHandshake && c.options.handshake.size() == 14) {
                // Of the cases above only the upper case one gets here; in the other two refusals
                // the fake closes first.
                EXPECT_TRUE(fake.WaitForClosedByPeer()) << c.name;
            }
        }
        // A refused peer must not end the listening, or the next case would have no port to
        // connect to.
        EXPECT_TRUE(listener->m_listening) << c.name;
    }
    // Still listening: a good debuggee gets in afterwards.
    ConnectedVM good;
    EXPECT_NE(good.vm, nullptr);
}

TEST_F(ConnectionTest, TwoAcceptsGiveTwoConnections) {
    ConnectedVM first;
    ConnectedVM second;
    ASSERT_NE(first.vm, nullptr);
    ASSERT_NE(second.vm, nullptr);
    EXPECT_NE(first.vm, second.vm);
    first.Dispose();
    // The second connection does not depend on the first.
    EXPECT_EQ(second.vm->JDispose(), JDWPError::NOT_IMPLEMENTED);
    EXPECT_EQ(second.fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Dispose), 1u);
}

}  // namespace
}  // namespace zjdwp::test
