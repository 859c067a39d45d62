// The replayer playing a recorded debuggee to a host: to the library, which must get the recorded replies
// and events, and to a host of raw packets, which shows the order they go out in; and where a host parts
// from the recording, the report a person reads.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/sessions/session_kit.h"
#include "tests/support/byte_builder.h"
#include "tests/support/connected_vm.h"
#include "tests/support/event_waits.h"
#include "tools/record/replayer.h"
#include "zjdwp/zjdwp.h"

namespace zrecord::test {
namespace {

using zjdwp::test::ByteBuilder;
using zjdwp::test::EncodeCommand;
using zjdwp::test::EncodeReply;

const uint8_t kEights[5] = {8, 8, 8, 8, 8};

std::vector<uint8_t> Command(int32_t id, uint8_t set, uint8_t command,
                             const ByteBuilder& body = ByteBuilder()) {
    return EncodeCommand(id, set, command, body.Bytes());
}
std::vector<uint8_t> Reply(int32_t id, const ByteBuilder& body = ByteBuilder()) {
    return EncodeReply(id, 0, body.Bytes());
}
std::vector<uint8_t> ThreadStart(int32_t id, uint64_t thread) {
    return EncodeCommand(id, JEventSet::CmdSet, JEventSet::Cmd_Composite,
                         ByteBuilder()
                             .U8(JSuspendPolicy::NONE)
                             .I32(1)
                             .U8(JEventKind::THREAD_START)
                             .I32(0)
                             .ObjectID(thread)
                             .Bytes());
}

// The library's start-up exchange as a debuggee of 8-byte IDs answers it, the recorded ids 100 to 102.
SessionMaker& StartUp(SessionMaker& maker) {
    return maker.Host(Command(100, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes))
        .Debuggee(Reply(100, ByteBuilder().I32(8).I32(8).I32(8).I32(8).I32(8)))
        .Sizes(kEights)
        .Host(Command(101, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version))
        .Debuggee(
            Reply(101, ByteBuilder().String("recorded").I32(1).I32(8).String("9.1").String("Recorded VM")))
        .Host(Command(102, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Capabilities))
        .Debuggee(Reply(102, ByteBuilder().Raw({1, 1, 0, 0, 0, 0, 0})));
}

// The start-up, a thread that starts, and the host asking for the threads and the name of one, and making
// a string.
Session Conversation(const std::string& name) {
    SessionMaker maker(name);
    StartUp(maker)
        .Debuggee(ThreadStart(7, 0x51))
        .Host(Command(103, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads))
        .Debuggee(Reply(103, ByteBuilder().I32(1).ObjectID(0x51)))
        .Host(
            Command(104, JThreadReference::CmdSet, JThreadReference::Cmd_Name, ByteBuilder().ObjectID(0x51)))
        .Debuggee(Reply(104, ByteBuilder().String("session 1")))
        .Host(Command(105, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString,
                      ByteBuilder().String("Ada")))
        .Debuggee(Reply(105, ByteBuilder().ObjectID(0x61)));
    return maker.End(Ender::Host);
}

// The replayer on a thread of its own: waiting for a host on a port of its own, or connecting to the
// library's listening connector.
class Playing {
  public:
    Playing(const Session& session, std::chrono::milliseconds idle) : m_session(session) {
        m_thread = std::thread([this, idle] {
            Socket host = Accept(m_listener.socket, &m_stop);
            if (host.Valid()) m_outcome = Replayer(m_session, idle).Run(host, m_stop);
        });
    }
    Playing(const Session& session, uint16_t libraryPort) : m_session(session) {
        m_thread = std::thread([this, libraryPort] {
            std::string why;
            Socket host =
                Connect(zjdwp::host::Endpoint{"127.0.0.1", libraryPort}, std::chrono::seconds(10), &why);
            if (host.Valid()) m_outcome = Replayer(m_session, std::chrono::seconds(30)).Run(host, m_stop);
        });
    }
    ~Playing() {
        m_stop.Set();
        if (m_thread.joinable()) m_thread.join();
    }
    uint16_t Port() const { return m_listener.bound.port; }
    ReplayOutcome Outcome() {
        m_thread.join();
        return m_outcome;
    }

  private:
    const Session& m_session;
    TestListener m_listener;
    Waker m_stop;
    ReplayOutcome m_outcome;
    std::thread m_thread;
};

// The library as the host, accepted from the replayer.
struct LibraryHost {
    LibraryHost() : listener(zjdwp::test::Listener()) {}
    void Accept() { EXPECT_EQ(listener->Accept(0, 0, &vm), JResult::SUCCESS); }
    ~LibraryHost() {
        if (vm) vm->Dispose();
    }
    void Leave() {
        vm->Dispose();
        vm = nullptr;
    }
    JListeningConnector* listener;
    JVirtualMachine* vm = nullptr;
};

std::string ThreadName(JThreadReference* thread) {
    wchar_t* name = nullptr;
    if (thread->Name(&name) != JResult::SUCCESS) return "(no name)";
    std::wstring wide(name);
    std::free(name);
    return std::string(wide.begin(), wide.end());
}

// Lists the threads, asks the first one's name and makes a string of the text.
void AskAsRecorded(JVirtualMachine* vm, const wchar_t* text, int32_t expected) {
    JThreadReferenceList* threads = nullptr;
    ASSERT_EQ(vm->AllThreads(&threads), JResult::SUCCESS);
    ASSERT_EQ(threads->size(), 1u);
    EXPECT_EQ(ThreadName((*threads)[0]), "session 1");
    for (JThreadReference* thread : *threads) thread->Dispose();
    delete threads;
    JStringReference* string = nullptr;
    EXPECT_EQ(vm->CreateString(text, &string), expected);
    if (string) string->Dispose();
}

// The library cannot tell the replayer from the debuggee: the same announcements, the same threads, the
// event where it stood.
TEST(Replay, ThePlayedDebuggeeAnswersTheLibraryAsRecorded) {
    const Session session = Conversation("replay_followed.bin");
    LibraryHost host;
    Playing playing(session, host.listener->m_port);
    host.Accept();
    ASSERT_NE(host.vm, nullptr);
    ASSERT_EQ(host.vm->InitVM(), JResult::SUCCESS);
    EXPECT_STREQ(host.vm->m_vmName, L"Recorded VM");
    EXPECT_TRUE(host.vm->m_canWatchFieldModification);
    zjdwp::test::WaitForSetOf(host.vm, JEventKind::THREAD_START);
    AskAsRecorded(host.vm, L"Ada", JResult::SUCCESS);
    host.Leave();
    const ReplayOutcome outcome = playing.Outcome();
    EXPECT_EQ(outcome.how, ReplayOutcome::How::Followed) << outcome.report;
    EXPECT_EQ(outcome.report,
              "the host followed the session to its end: 6 packets from it matched, 7 sent to it");
}

// The first packet that differs is reported, recorded and sent side by side, and the connection ends.
TEST(Replay, ReportsTheFirstPacketThatDiffers) {
    struct Case {
        const char* what;
        bool classes;  // the host lists the classes instead of the threads, else makes another string
        const char* report;
    };
    const Case cases[] = {
        {"another command", true,
         R"(the host parted from the recording at its packet 4:
  sent:     -> command id=\d+ VirtualMachine.AllClasses \(1.3\) length=11
  recorded: -> command id=103 VirtualMachine.AllThreads \(1.4\) length=11
            \(record 9, \d+\.\d{6} s into the session\)
  the host sent another command than the recording holds)"},
        {"the same command with other data", false,
         R"(the host parted from the recording at its packet 6:
  sent:     -> command id=\d+ VirtualMachine.CreateString \(1.11\) length=18: utf="Adb"
  recorded: -> command id=105 VirtualMachine.CreateString \(1.11\) length=18: utf="Ada"
            \(record 13, \d+\.\d{6} s into the session\)
  the two differ from byte 6 of their data)"},
    };
    for (const Case& c : cases) {
        const Session session = Conversation("replay_parted.bin");
        LibraryHost host;
        Playing playing(session, host.listener->m_port);
        host.Accept();
        ASSERT_NE(host.vm, nullptr);
        ASSERT_EQ(host.vm->InitVM(), JResult::SUCCESS);
        zjdwp::test::WaitForSetOf(host.vm, JEventKind::THREAD_START);
        if (c.classes) {
            JReferenceTypeList* types = nullptr;
            EXPECT_NE(host.vm->AllClasses(&types), JResult::SUCCESS) << c.what;
            delete types;
        } else {
            AskAsRecorded(host.vm, L"Adb", JDWPError::VM_DEAD);
        }
        // The replayer ended the connection: the host hears that the debuggee went away.
        zjdwp::test::WaitForSetOf(host.vm, JEventKind::VM_DISCONNECTED);
        const ReplayOutcome outcome = playing.Outcome();
        EXPECT_EQ(outcome.how, ReplayOutcome::How::Parted) << c.what;
        EXPECT_TRUE(std::regex_match(outcome.report, std::regex(c.report))) << c.what << ":\n"
                                                                            << outcome.report;
    }
}

TEST(Replay, ReportsAHostThatLeavesBeforeTheEnd) {
    const Session session = Conversation("replay_left.bin");
    LibraryHost host;
    Playing playing(session, host.listener->m_port);
    host.Accept();
    ASSERT_NE(host.vm, nullptr);
    ASSERT_EQ(host.vm->InitVM(), JResult::SUCCESS);
    host.Leave();
    const ReplayOutcome outcome = playing.Outcome();
    EXPECT_EQ(outcome.how, ReplayOutcome::How::Parted);
    EXPECT_TRUE(std::regex_match(
        outcome.report,
        std::regex(
            R"(the host ended the connection after its packet 3, while the recording holds more from it; next:
  recorded: -> command id=103 VirtualMachine.AllThreads \(1.4\) length=11
            \(record 9, \d+\.\d{6} s into the session\))")))
        << outcome.report;
}

// Commands sent one after another with nothing of the debuggee between them may come in another order;
// each reply carries the id the host gave its command.
TEST(Replay, TakesCommandsBetweenTwoRepliesInAnyOrder) {
    SessionMaker maker("replay_any_order.bin");
    maker.Host(Command(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads))
        .Host(Command(2, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version))
        .Debuggee(Reply(2, ByteBuilder().String("d").I32(1).I32(8).String("v").String("n")))
        .Debuggee(Reply(1, ByteBuilder().I32(0)));
    const Session session = maker.End(Ender::Host);
    Playing playing(session, std::chrono::seconds(30));
    RawHost host(playing.Port());
    ASSERT_TRUE(host.Connected());
    ASSERT_TRUE(host.Send(Command(20, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version)));
    const std::vector<uint8_t> version = host.Read();
    ASSERT_TRUE(host.Send(Command(10, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads)));
    const std::vector<uint8_t> threads = host.Read();
    ASSERT_FALSE(version.empty());
    ASSERT_FALSE(threads.empty());
    EXPECT_EQ(IdOf(version), 20);
    EXPECT_EQ(std::vector<uint8_t>(version.begin() + 8, version.end()),
              std::vector<uint8_t>(session.records[2].bytes.begin() + 8, session.records[2].bytes.end()));
    EXPECT_EQ(IdOf(threads), 10);
    host.Close();
    EXPECT_EQ(playing.Outcome().how, ReplayOutcome::How::Followed);
}

// A command recorded after an event waits, when it comes early, until the event has gone: the host gets the
// reply before the event, the event, then the reply after it, as recorded.
TEST(Replay, SendsEventsWhereTheyStoodBetweenReplies) {
    SessionMaker maker("replay_event_order.bin");
    maker.Sizes(kEights)
        .Host(Command(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume))
        .Debuggee(Reply(1))
        .Debuggee(ThreadStart(9, 0x51))
        .Host(Command(2, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads))
        .Debuggee(Reply(2, ByteBuilder().I32(1).ObjectID(0x51)));
    const Session session = maker.End(Ender::Debuggee);
    Playing playing(session, std::chrono::seconds(30));
    RawHost host(playing.Port());
    ASSERT_TRUE(host.Connected());
    ASSERT_TRUE(host.Send(Command(31, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads)));
    ASSERT_TRUE(host.Send(Command(30, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume)));
    const std::vector<uint8_t> first = host.Read();
    const std::vector<uint8_t> second = host.Read();
    const std::vector<uint8_t> third = host.Read();
    ASSERT_EQ(first.size(), 11u);
    EXPECT_EQ(IdOf(first), 30);
    EXPECT_EQ(second, session.records[3].bytes);  // the event, as recorded
    EXPECT_EQ(IdOf(third), 31);
    // The debuggee ended the recorded session: so does the replayer, once all is sent.
    EXPECT_TRUE(host.Ended());
    EXPECT_EQ(playing.Outcome().how, ReplayOutcome::How::Followed);
}

TEST(Replay, ReportsAHostThatGoesOnOrFallsSilent) {
    SessionMaker maker("replay_on_or_silent.bin");
    maker.Host(Command(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume)).Debuggee(Reply(1));
    const Session session = maker.End(Ender::Host);
    {
        Playing playing(session, std::chrono::seconds(30));
        RawHost host(playing.Port());
        ASSERT_TRUE(host.Send(Command(5, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume)));
        ASSERT_EQ(host.Read().size(), 11u);
        ASSERT_TRUE(host.Send(Command(6, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Suspend)));
        EXPECT_TRUE(host.Ended());
        const ReplayOutcome outcome = playing.Outcome();
        EXPECT_EQ(outcome.how, ReplayOutcome::How::Parted);
        EXPECT_EQ(outcome.report,
                  "the host sent its packet 2 after the last packet the recording holds:\n"
                  "  sent:     -> command id=6 VirtualMachine.Suspend (1.8) length=11");
    }
    {
        Playing playing(session, std::chrono::milliseconds(200));
        RawHost host(playing.Port());
        EXPECT_TRUE(host.Ended());
        const ReplayOutcome outcome = playing.Outcome();
        EXPECT_EQ(outcome.how, ReplayOutcome::How::Parted);
        EXPECT_TRUE(std::regex_match(
            outcome.report,
            std::regex(R"(the host sent nothing for 200 ms while the recording waits for its next packet:
  recorded: -> command id=1 VirtualMachine.Resume \(1.9\) length=11
            \(record 1, \d+\.\d{6} s into the session\))")))
            << outcome.report;
    }
}

TEST(Replay, RefusesAHostWithoutTheHandshakeAndASessionOfRawBytes) {
    SessionMaker maker("replay_refusals.bin");
    maker.Host(Command(1, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume))
        .RawBytes(Side::Debuggee, {1, 2});
    const Session session = maker.End(Ender::Debuggee);
    std::string why;
    EXPECT_FALSE(Replayable(session, &why));
    EXPECT_EQ(why,
              "its record 2 holds bytes from the debuggee that made no packet: only a conversation of JDWP "
              "packets can be replayed");

    Playing playing(session, std::chrono::seconds(30));
    Socket host = Connect(zjdwp::host::Endpoint{"127.0.0.1", playing.Port()}, std::chrono::seconds(10), &why);
    ASSERT_TRUE(host.Valid()) << why;
    const std::string wrong = "JDWP-Handshakx";
    ASSERT_TRUE(host.SendAll(reinterpret_cast<const uint8_t*>(wrong.data()), wrong.size()));
    const ReplayOutcome outcome = playing.Outcome();
    EXPECT_EQ(outcome.how, ReplayOutcome::How::NoHandshake);
    EXPECT_EQ(outcome.report, "the host did not begin with JDWP's handshake (JDWP-Handshake)");
}

}  // namespace
}  // namespace zrecord::test
