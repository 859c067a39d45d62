// The recorder's relay between the library (the host) and the fake debuggee: every byte passes unchanged
// both ways, each packet is in the session in the order it crossed, with the ID sizes and who ended.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sessions/session_kit.h"
#include "tests/support/byte_builder.h"
#include "tests/support/connected_vm.h"
#include "tests/support/event_waits.h"
#include "tools/record/relay.h"
#include "tools/record/replayer.h"
#include "zjdwp/zjdwp.h"

namespace zrecord::test {
namespace {

using zjdwp::test::Answer;
using zjdwp::test::ByteBuilder;
using zjdwp::test::FakeDebuggee;
using zjdwp::test::IdSizes;
using zjdwp::test::RecordedCommand;

// The library listening, the relay between it and the fake debuggee, and the session it writes.
class Relayed {
  public:
    explicit Relayed(const std::string& name, IdSizes sizes = {}) : m_path(testing::TempDir() + name) {
        JListeningConnector* listener = zjdwp::test::Listener();
        std::string why;
        m_writer = SessionWriter::Create(m_path, &why);
        EXPECT_TRUE(m_writer) << why;
        zjdwp::test::Options options;
        options.idSizes = sizes;
        fake.AnswerStartup(zjdwp::test::ZemloStartup());
        fake.Start(m_forDebuggee.bound.port, options);
        const uint16_t hostPort = listener->m_port;
        m_relay = std::thread([this, hostPort] {
            Socket debuggee = Accept(m_forDebuggee.socket, &stop);
            std::string why;
            Socket host =
                Connect(zjdwp::host::Endpoint{"127.0.0.1", hostPort}, std::chrono::seconds(10), &why);
            if (!debuggee.Valid() || !host.Valid()) return;
            m_ender = Relay(std::move(host), std::move(debuggee), *m_writer).Run(stop);
        });
        EXPECT_EQ(listener->Accept(0, 0, &vm), JResult::SUCCESS);
    }
    ~Relayed() {
        stop.Set();
        if (m_relay.joinable()) m_relay.join();
        if (vm) vm->Dispose();
    }

    // Waits for the relay to end and reads what it wrote.
    Session Ended(Ender* ender) {
        m_relay.join();
        *ender = m_ender;
        m_writer.reset();
        Session session;
        std::string why;
        EXPECT_TRUE(ReadSessionFile(m_path, &session, &why)) << why;
        return session;
    }

    FakeDebuggee fake;
    JVirtualMachine* vm = nullptr;
    Waker stop;

  private:
    std::string m_path;
    TestListener m_forDebuggee;
    std::unique_ptr<SessionWriter> m_writer;
    std::thread m_relay;
    Ender m_ender = Ender::Stopped;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The packets of one direction, described, without the times: "-> command id=..." or "<- ...".
std::vector<std::string> Described(const std::vector<std::string>& lines, const std::string& direction,
                                   const std::regex& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        const std::string rest = std::regex_replace(line, prefix, "");
        if (rest.rfind(direction, 0) == 0) out.push_back(rest);
    }
    return out;
}

TEST(Relay, PassesEveryByteUnchangedAndRecordsEachPacketAsItCrossed) {
    const std::string tracePath = testing::TempDir() + "relay_trace.txt";
    ASSERT_EQ(JPacketTrace::Start(std::wstring(tracePath.begin(), tracePath.end()).c_str()),
              JResult::SUCCESS);
    Ender ender = Ender::Stopped;
    Session session;
    std::vector<uint8_t> received;
    {
        Relayed relayed("relay_both_ways.bin", IdSizes{4, 8, 4, 8, 4});
        ASSERT_NE(relayed.vm, nullptr);
        JPacketTrace::Stop();
        // The debuggee's bytes come one at a time: the relay frames across every cut.
        relayed.fake.SetChunks({1});
        ASSERT_EQ(relayed.vm->InitVM(), JResult::SUCCESS);
        relayed.fake.SendEvent(ByteBuilder(IdSizes{4, 8, 4, 8, 4})
                                   .U8(JSuspendPolicy::NONE)
                                   .I32(1)
                                   .U8(JEventKind::THREAD_START)
                                   .I32(0)
                                   .ObjectID(0x51));
        zjdwp::test::WaitForSetOf(relayed.vm, JEventKind::THREAD_START);
        relayed.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads, [](const RecordedCommand&) {
            return Answer::Ok(ByteBuilder(IdSizes{4, 8, 4, 8, 4}).I32(1).ObjectID(0x51));
        });
        JThreadReferenceList* threads = nullptr;
        ASSERT_EQ(relayed.vm->AllThreads(&threads), JResult::SUCCESS);
        for (JThreadReference* thread : *threads) thread->Dispose();
        delete threads;
        ASSERT_TRUE(relayed.fake.WaitForCommands(4));
        received = relayed.fake.ReceivedRaw();
        relayed.vm->Dispose();  // the host leaves, and the debuggee sees it go
        relayed.vm = nullptr;
        EXPECT_TRUE(relayed.fake.WaitForClosedByPeer());
        relayed.fake.Close();
        session = relayed.Ended(&ender);
    }
    EXPECT_EQ(ender, Ender::Host);
    ASSERT_FALSE(session.records.empty());
    EXPECT_EQ(session.records.back().kind, Kind::End);
    EXPECT_EQ(session.ender, Ender::Host);
    ASSERT_TRUE(session.idSizes);
    EXPECT_EQ(*session.idSizes, (std::array<int32_t, 5>{4, 8, 4, 8, 4}));

    // What the debuggee received is exactly the host's packets of the session, laid end to end.
    std::vector<uint8_t> fromHost;
    for (const Record& record : session.records)
        if (record.kind == Kind::HostPacket)
            fromHost.insert(fromHost.end(), record.bytes.begin(), record.bytes.end());
    EXPECT_EQ(fromHost, received);
    // And what the library sent and received, as its own trace saw it, is what the session holds, each
    // direction in its order.
    std::ifstream traceFile(tracePath);
    const std::string trace((std::istreambuf_iterator<char>(traceFile)), std::istreambuf_iterator<char>());
    const std::vector<std::string> traced = Lines(trace);
    const std::vector<std::string> recorded = Lines(SessionText(session));
    const std::regex tracePrefix(R"(^\d+\.\d{6} #\d+ )");
    const std::regex recordPrefix(R"(^\d+\.\d{6} )");
    EXPECT_EQ(Described(recorded, "-> ", recordPrefix), Described(traced, "-> ", tracePrefix));
    EXPECT_EQ(Described(recorded, "<- ", recordPrefix), Described(traced, "<- ", tracePrefix));
    EXPECT_EQ(Described(recorded, "<- ", recordPrefix).size(), 5u);  // three replies, the event, AllThreads
}

TEST(Relay, EndsWhenTheDebuggeeEndsOrTheRecordingIsStopped) {
    for (const bool stopped : {false, true}) {
        Relayed relayed(stopped ? "relay_stopped.bin" : "relay_debuggee_ends.bin");
        ASSERT_NE(relayed.vm, nullptr);
        ASSERT_EQ(relayed.vm->InitVM(), JResult::SUCCESS);
        if (stopped)
            relayed.stop.Set();
        else
            relayed.fake.Close();
        // The host hears of it as of a debuggee that went away.
        zjdwp::test::WaitForSetOf(relayed.vm, JEventKind::VM_DISCONNECTED);
        relayed.vm->Dispose();
        relayed.vm = nullptr;
        Ender ender = Ender::Host;
        const Session session = relayed.Ended(&ender);
        EXPECT_EQ(ender, stopped ? Ender::Stopped : Ender::Debuggee);
        EXPECT_EQ(session.ender, ender);
        int packets = 0;
        for (const Record& record : session.records) packets += record.IsPacket();
        EXPECT_EQ(packets, 6);  // the start-up's three commands and their replies
    }
}

}  // namespace
}  // namespace zrecord::test
