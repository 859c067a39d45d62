/*
 * Drives the debugger's side of a JDWP connection against a fake debuggee that records the
 * commands it gets and answers them from handlers the tests install. ConnectedVM joins the two
 * and, unless told otherwise, runs the start-up exchange, so three commands are already on record
 * when such a test begins. The tests then follow packets both ways: start-up, replies matched to
 * commands by ID, a stream cut at awkward places, many threads sending at once, and the ways a
 * connection ends. The last group checks that waiting threads wake with an error and that Dispose
 * returns even when the peer is silent or stuck.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/command.h"
#include "core/packet_reader.h"
#include "tests/support/connected_vm.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_debuggee.h"
#include "tests/support/watchdog.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

using Bytes = std::vector<uint8_t>;
// Upper limit for the waits on futures and threads below. It only has to be far longer than a
// healthy run needs, so that a lost wake-up is reported as a failed check.
constexpr auto kBound = std::chrono::seconds(10);

// A command of the virtual machine command set, issued as any mirror issues it.
int32_t Exchange(JVirtualMachine* vm, uint8_t command, std::unique_ptr<JDWPMessage>* reply) {
    // No arguments are written, so the packet is a bare 11-byte header. The result is the reply's
    // error code, or the library's own error when the command could not be sent or answered.
    JDWPCommand exchange(vm, JVirtualMachine::CmdSet, command);
    return exchange.ExecuteWithReply(reply);
}

TEST(StartUp, InitVMAsksForSizesVersionAndCapabilities) {
    ConnectedVM connected;
    JVirtualMachine* vm = connected.vm;
    // The third of the five is the object ID size, the one that has a usable default before
    // start-up.
    int32_t sizes[5];
    vm->AnnouncedIDSizes(&sizes[0], &sizes[1], &sizes[2], &sizes[3], &sizes[4]);
    EXPECT_EQ(std::vector<int32_t>(sizes, sizes + 5), std::vector<int32_t>(5, 8));  // objects were 4 before
    EXPECT_STREQ(vm->m_description, L"Zemlo debugging agent");
    EXPECT_STREQ(vm->m_vmVersion, L"12.1");
    EXPECT_STREQ(vm->m_vmName, L"Zemlo Server");
    // The two watch flags are expected to differ, so a capability read from its neighbour's
    // position in the reply would show.
    EXPECT_TRUE(vm->m_canWatchFieldModification);
    EXPECT_FALSE(vm->m_canWatchFieldAccess);
    EXPECT_TRUE(vm->m_canGetMonitorInfo);

    const auto commands = connected.fake.Commands();
    ASSERT_EQ(commands.size(), 3u);
    const uint8_t order[] = {JVirtualMachine::Cmd_IDSizes, JVirtualMachine::Cmd_Version,
                             JVirtualMachine::Cmd_Capabilities};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(commands[i].commandSet, JVirtualMachine::CmdSet);
        EXPECT_EQ(commands[i].command, order[i]);
        // The length field counts the header itself: 4 bytes of length, 4 of ID, 1 of flags, 1 of
        // command set and 1 of command make 11.
        EXPECT_EQ(commands[i].length, 11);  // no data
        EXPECT_EQ(commands[i].flags, 0);
        if (i > 0) {
            // Consecutive IDs show that no other command was created between the three.
            EXPECT_EQ(commands[i].id, commands[i - 1].id + 1);
        }
    }
}

TEST(StartUp, DefaultSizesBeforeInitVM) {
    // With false as the second argument the connection stands but InitVM has not run; the tests
    // that pass it call InitVM themselves or look at the state before it.
    ConnectedVM connected({}, false);
    int32_t sizes[5];
    connected.vm->AnnouncedIDSizes(&sizes[0], &sizes[1], &sizes[2], &sizes[3], &sizes[4]);
    // A size of -1 means not announced yet. Only the object ID size starts with a value, 4, which
    // the announced 8 replaces in the test above.
    EXPECT_EQ(std::vector<int32_t>(sizes, sizes + 5), (std::vector<int32_t>{-1, -1, 4, -1, -1}));
}

TEST(StartUp, UnusableIdSizesAreRefusedAndTheConnectionCloses) {
    // IDs are kept in 8 bytes, so 16 cannot fit, while 0 and -1 are no widths at all. The bad
    // value sits in a different position in each row, so checking a single size would not be
    // enough.
    const IdSizes refused[] = {{8, 8, 16, 8, 8}, {8, 0, 8, 8, 8}, {8, 8, 8, -1, 8}};
    for (const IdSizes& sizes : refused) {
        ConnectedVM connected(sizes, false);
        EXPECT_EQ(connected.vm->InitVM(), JDWPError::INTERNAL);
        EXPECT_TRUE(connected.fake.WaitForClosedByPeer());
        EXPECT_EQ(connected.fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version),
                  0u);  // start-up stopped at IDSizes
        SeenSet seen;
        // A failed start-up still queues a disconnection, so a thread reading the event queue
        // learns that the connection has ended.
        ASSERT_TRUE(WaitForSet(connected.vm, &seen));
        EXPECT_TRUE(seen.IsDisconnection());
    }
}

TEST(StartUp, ShortReplyIsRefused) {
    ConnectedVM connected({}, false);
    // Two integers are 8 bytes of data where the five sizes need 20, so the read runs out at the
    // third.
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_IDSizes,
                      [](const RecordedCommand&) { return Answer::Ok(ByteBuilder().I32(8).I32(8)); });
    EXPECT_EQ(connected.vm->InitVM(), JDWPError::INTERNAL);
}

TEST(StartUp, FailureOfAnyExchangeIsReturned) {
    ConnectedVM connected({}, false);
    // The handler goes in before InitVM runs. The sizes are then accepted as usual and the second
    // exchange fails, which shows that start-up stops there, before Capabilities.
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Version,
                      [](const RecordedCommand&) { return Answer::Error(JDWPError::VM_DEAD); });
    EXPECT_EQ(connected.vm->InitVM(), JDWPError::VM_DEAD);
    EXPECT_EQ(connected.fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Capabilities), 0u);
    EXPECT_TRUE(connected.fake.WaitForClosedByPeer());
}

TEST(StartUp, EventsBeforeTheSizesWaitForThemAndKeepTheirOrder) {
    ConnectedVM connected({}, false);
    // An event set with one event: suspend policy, count, event kind and request ID, 1 + 4 + 1 + 4
    // = 10 bytes. This kind carries nothing after its request ID, so the request ID alone tells
    // the sets apart.
    const auto event = [](int32_t requestID) {
        return ByteBuilder().U8(JSuspendPolicy::ALL).I32(1).U8(JEventKind::VM_DISCONNECTED).I32(requestID);
    };
    connected.fake.SendEvent(event(1));
    connected.fake.SendEvent(event(2));
    // Nothing can be decoded yet, so nothing is queued.
    JEventSet* early = nullptr;
    EXPECT_EQ(connected.vm->m_eventQueue->RemoveNoWait(&early), JDWPError::NOT_FOUND);
    ASSERT_EQ(connected.vm->InitVM(), JResult::SUCCESS);
    // Sent once the sizes are known, so it could be decoded at once. It must still come out third,
    // behind the two that were held back.
    connected.fake.SendEvent(event(3));
    for (int32_t expected : {1, 2, 3}) {
        SeenSet seen;
        ASSERT_TRUE(WaitForSet(connected.vm, &seen));
        EXPECT_EQ(seen.suspendPolicy, JSuspendPolicy::ALL);
        ASSERT_EQ(seen.events.size(), 1u);
        EXPECT_EQ(seen.events[0].second, expected);
    }
}

TEST(StartUp, HeldEventsGoWithAConnectionThatNeverAnnouncedSizes) {
    // A size of 9 is the smallest one over the limit of 8. The event with request ID 5 arrives
    // before the sizes are refused and must never reach the queue, so the first set seen is the
    // disconnection.
    ConnectedVM connected({8, 8, 9, 8, 8}, false);
    connected.fake.SendEvent(ByteBuilder().U8(0).I32(1).U8(JEventKind::VM_DISCONNECTED).I32(5));
    EXPECT_EQ(connected.vm->InitVM(), JDWPError::INTERNAL);
    SeenSet seen;
    ASSERT_TRUE(WaitForSet(connected.vm, &seen));
    EXPECT_TRUE(seen.IsDisconnection());
}

TEST(Replies, ErrorCodesPassThroughUnchanged) {
    ConnectedVM connected;
    // The codes go through both ways of executing a command, with and without a reply handed back.
    // They must come out as the same numbers, not folded into one general error.
    for (int16_t code : {int16_t{41}, int16_t{999}, int16_t{21}}) {
        connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
                          [code](const RecordedCommand&) { return Answer::Error(code); });
        std::unique_ptr<JDWPMessage> reply;
        EXPECT_EQ(Exchange(connected.vm, 9, &reply), code);
        // An error reply hands no message to the caller, so the pointer may be read only after
        // SUCCESS.
        EXPECT_EQ(reply, nullptr);
        JDWPCommand command(connected.vm, 1, 9);
        EXPECT_EQ(command.Execute(), code);
    }
}

// A command whose arguments could not be written answers the write's failure and sends nothing.
TEST(Replies, ACommandWhoseWriteFailedIsNotSent) {
    ConnectedVM connected;
    JDWPCommand command(connected.vm, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString);
    // An empty text is what makes the write fail. The WriteInt after it does not clear the
    // failure: the writer keeps it until Execute, which returns it in place of sending.
    command.Writer()->WriteString(L"");
    command.Writer()->WriteInt(1);
    EXPECT_EQ(command.Execute(), JDWPError::INTERNAL);
    // Once a later command is answered, anything sent before it has been recorded.
    EXPECT_EQ(JDWPCommand(connected.vm, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume).Execute(),
              JDWPError::NOT_IMPLEMENTED);
    EXPECT_EQ(connected.fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_CreateString), 0u);
}

// Every way of cutting the stream: the fake writes its replies in pieces of these sizes.
TEST(Framing, RepliesSurviveEveryCutOfTheStream) {
    struct Case {
        const char* name;
        // Sizes of the pieces a reply is written in. For example 5 then 6 splits the 11-byte
        // header and ends exactly at its last byte, so the data starts with a fresh piece.
        std::vector<size_t> chunks;
        // Data bytes without the header. A size of 3000 - 11 makes a packet of 3000 bytes in all,
        // which pieces of 1024 cut into 1024 + 1024 + 952.
        size_t replySize;
    } cases[] = {
        {"byte by byte", {1}, 40},
        {"header alone, then the data", {11, 100000}, 300},
        {"header in two pieces", {5, 6, 100000}, 50},
        {"3000-byte reply in 1024-byte pieces", {1024}, 3000 - 11},
        {"several megabytes", {65536}, 5 * 1024 * 1024},
        {"more than is reserved ahead of the bytes", {1 << 20}, 17 * 1024 * 1024},
        {"odd pieces", {7, 1500, 3}, 20000},
    };
    for (const Case& c : cases) {
        ConnectedVM connected;
        Bytes body(c.replySize);
        // The pattern runs 3, 10, 17 and so on, and repeats only after 256 bytes because 7 is odd.
        // Bytes lost, doubled or shifted by less than that make the comparison fail.
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + 3);
        connected.fake.SetChunks(c.chunks);
        connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
                          [&](const RecordedCommand&) { return Answer::Ok(ByteBuilder().Raw(body)); });
        // The second round shows that the reader stopped exactly at the end of the first packet:
        // one byte too many or too few would garble the next header.
        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<JDWPMessage> reply;
            ASSERT_EQ(Exchange(connected.vm, 9, &reply), JResult::SUCCESS) << c.name;
            EXPECT_EQ(reply->length, static_cast<int32_t>(11 + c.replySize)) << c.name;
            EXPECT_TRUE(Bytes(reply->data.begin(), reply->data.end()) == body) << c.name;
        }
    }
}

TEST(Framing, SeveralPacketsInOneWrite) {
    ConnectedVM connected;
    std::vector<int32_t> ids;
    std::mutex idsLock;
    std::condition_variable idsChanged;
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
                      [&](const RecordedCommand& command) {
                          std::lock_guard<std::mutex> hold(idsLock);
                          ids.push_back(command.id);
                          idsChanged.notify_all();
                          // No answer is sent from the handler. The two commands stay waiting
                          // until the test writes both replies itself, in a single write.
                          return Answer::None();
                      });
    auto first = std::async(std::launch::async, [&] {
        std::unique_ptr<JDWPMessage> reply;
        const int32_t result = Exchange(connected.vm, 9, &reply);
        // The byte 0xEE marks a failed exchange. It equals neither reply value, so the comparison
        // below fails without a null reply being read.
        return result == 0 ? Bytes(reply->data.begin(), reply->data.end()) : Bytes{0xEE};
    });
    auto second = std::async(std::launch::async, [&] {
        std::unique_ptr<JDWPMessage> reply;
        const int32_t result = Exchange(connected.vm, 9, &reply);
        return result == 0 ? Bytes(reply->data.begin(), reply->data.end()) : Bytes{0xEE};
    });
    std::vector<int32_t> waiting;
    {
        // Both commands are waiting once the fake's handler has seen them.
        std::unique_lock<std::mutex> hold(idsLock);
        // The result of the wait is not looked at here; a timeout shows in the size check after
        // it. The IDs are copied while the lock is held because the handler writes them on another
        // thread.
        idsChanged.wait_for(hold, kBound, [&] { return ids.size() >= 2; });
        waiting = ids;
    }
    ASSERT_EQ(waiting.size(), 2u);
    // Both replies, plus the first 5 bytes of an event packet, in one write; the event's rest follows.
    ByteBuilder stream;
    // A reply by hand: length 12 for the header and one byte of data, the command's ID, flag 0x80
    // for a reply, error 0, then the value.
    auto reply = [&](int32_t id, uint8_t value) { stream.I32(12).I32(id).U8(0x80).I16(0).U8(value); };
    reply(waiting[0], 1);
    reply(waiting[1], 2);
    // An event packet in full: length 21, ID 5, flags 0, command set 64, command 100, then suspend
    // policy 0, one event, kind 100 and request ID 7. Header and data are 11 + 10 bytes.
    const Bytes event = {0, 0, 0, 21, 0, 0, 0, 5, 0, 64, 100, 0, 0, 0, 0, 1, 100, 0, 0, 0, 7};
    // Five bytes are the length field and the first byte of the ID, so the write ends inside a
    // header. The reader has to keep them until the rest comes and still deliver the two whole
    // replies before them.
    stream.Raw(Bytes(event.begin(), event.begin() + 5));
    connected.fake.SendRaw(stream.Bytes());
    ASSERT_EQ(first.wait_for(kBound), std::future_status::ready);
    ASSERT_EQ(second.wait_for(kBound), std::future_status::ready);
    const Bytes a = first.get(), b = second.get();
    // Either thread may have sent first, so it is not known which of them owns waiting[0]. What
    // matters is that one got 1 and the other got 2.
    EXPECT_TRUE((a == Bytes{1} && b == Bytes{2}) || (a == Bytes{2} && b == Bytes{1}));
    connected.fake.SendRaw(Bytes(event.begin() + 5, event.end()));
    SeenSet seen;
    ASSERT_TRUE(WaitForSet(connected.vm, &seen));
    EXPECT_EQ(seen.events, (std::vector<std::pair<uint8_t, int32_t>>{{JEventKind::VM_DISCONNECTED, 7}}));
}

TEST(Framing, BrokenHeaderEndsTheConnection) {
    // A packet cannot be shorter than its own header. 0 is the extreme and 10 is the largest
    // length still too small; after either, the start of the next packet is unknown, so the stream
    // cannot be carried on.
    for (uint8_t length : {0, 10}) {
        ConnectedVM connected;
        connected.fake.SendRaw({0, 0, 0, length, 0, 0, 0, 1, 0x80, 0, 0});
        SeenSet seen;
        ASSERT_TRUE(WaitForSet(connected.vm, &seen));
        EXPECT_TRUE(seen.IsDisconnection());
        std::unique_ptr<JDWPMessage> reply;
        // INTERNAL, not VM_DEAD: the command began after the connection was lost. VM_DEAD is for
        // commands that were already waiting, as the GivingUp tests show.
        EXPECT_EQ(Exchange(connected.vm, 9, &reply), JDWPError::INTERNAL);
    }
}

TEST(Framing, HugeAnnouncedLengthCostsOnlyWhatArrives) {
    ConnectedVM connected;
    ByteBuilder lie;
    // The header announces 2147483647 bytes and only 20 of data follow. Closing the stream must
    // end the packet as a lost connection, without the announced size ever being needed in memory.
    lie.I32(0x7FFFFFFF).I32(1).U8(0x80).I16(0).Raw(Bytes(20, 0xAB));
    connected.fake.SendRaw(lie.Bytes());
    connected.fake.Close();
    SeenSet seen;
    ASSERT_TRUE(WaitForSet(connected.vm, &seen));
    EXPECT_TRUE(seen.IsDisconnection());
}

TEST(Concurrency, ManyThreadsWithRepliesOutOfOrder) {
    ConnectedVM connected;
    // Eight threads with 50 commands each make 400 commands, the number checked at the end.
    constexpr int kThreads = 8, kEach = 50;
    std::mutex lock;
    std::vector<int32_t> pending;
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
                      [&](const RecordedCommand& command) {
                          std::lock_guard<std::mutex> hold(lock);
                          pending.push_back(command.id);
                          return Answer::None();
                      });
    std::atomic<bool> done{false};
    // Answers in shuffled batches, each reply carrying its own id, so a mix-up shows.
    std::thread answerer([&] {
        // A fixed seed repeats the same random numbers on each run, though the batches they
        // shuffle still depend on timing.
        std::mt19937 random(7);
        while (!done) {
            std::vector<int32_t> batch;
            {
                std::lock_guard<std::mutex> hold(lock);
                // Swapping takes the whole batch in one step, so the lock is not held while
                // replies are written and the fake's handler can go on recording IDs.
                batch.swap(pending);
            }
            std::shuffle(batch.begin(), batch.end(), random);
            for (int32_t id : batch) connected.fake.SendReply(id, 0, ByteBuilder().I32(id).Bytes());
            if (batch.empty()) std::this_thread::yield();
        }
    });
    std::atomic<int> mismatches{0}, failures{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t)
        hosts.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                JDWPCommand command(connected.vm, 1, 9);
                // The ID is given when the command is built, before it is sent, so it can be
                // compared with the echo in the reply.
                const int32_t id = command.Id();
                std::unique_ptr<JDWPMessage> reply;
                if (command.ExecuteWithReply(&reply) != JResult::SUCCESS) {
                    ++failures;
                    continue;
                }
                JDWPReader in(connected.vm, reply.get());
                int32_t echoed = 0;
                in.ReadInt(&echoed);
                if (echoed != id) ++mismatches;
            }
        });
    for (auto& host : hosts) host.join();
    // The answering thread may stop only after the hosts are joined. Stopped earlier, it would
    // leave commands without a reply and the joins would not return.
    done = true;
    answerer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(connected.fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume),
              static_cast<size_t>(kThreads * kEach));
}

// Many host threads sending at once, small packets and large ones: each leaves whole and apart from the
// others, however the writes are shared out among the threads, and nothing else crosses the wire.
TEST(Concurrency, PacketsOfManyThreadsLeaveWholeAndApart) {
    ConnectedVM connected;
    connected.fake.On(
        JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
        [](const RecordedCommand& command) { return Answer::Ok(ByteBuilder().I32(command.id)); });
    constexpr int kThreads = 16, kEach = 20;
    // A packet's text: its thread's letter, as many times as its id says (up to some 200 KB).
    const auto textOf = [](int32_t id, int thread) {
        // The length jumps about with the ID: 10 gives 79190 characters and 26 gives 205894 %
        // 200000 = 5894. It is 0 only for multiples of 200000, which matters because an empty text
        // cannot be sent.
        return std::wstring(static_cast<size_t>(id) * 7919 % 200000, static_cast<wchar_t>(L'a' + thread));
    };
    std::mutex lock;
    std::vector<std::pair<int32_t, int>> sent;  // id, thread
    std::promise<void> go;
    // The threads hold here until go is set, so that their first sends fall together and compete
    // for the connection.
    const std::shared_future<void> started = go.get_future().share();
    std::atomic<int> failures{0};
    // A packet left behind would leave its command waiting: the connection is given up once no reply has come
    // for the bound.
    Watchdog watchdog(connected.vm, kBound);
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t)
        hosts.emplace_back([&, t] {
            started.wait();
            for (int i = 0; i < kEach; ++i) {
                JDWPCommand command(connected.vm, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume);
                command.Writer()->WriteString(textOf(command.Id(), t).c_str());
                {
                    std::lock_guard<std::mutex> hold(lock);
                    // Noted before the command is sent, and under the lock, since the threads
                    // share the list. The checks below rebuild each expected text from this ID and
                    // thread.
                    sent.emplace_back(command.Id(), t);
                }
                std::unique_ptr<JDWPMessage> reply;
                // The start value of -1 makes a failed exchange count as a failure, because it
                // does not match the command's ID.
                int32_t echoed = -1;
                if (command.ExecuteWithReply(&reply) == JResult::SUCCESS)
                    JDWPReader(connected.vm, reply.get()).ReadInt(&echoed);
                if (echoed != command.Id()) ++failures;
                // Called after each exchange, so the bound limits the gap between replies and not
                // the length of the whole run.
                watchdog.Progress();
            }
        });
    go.set_value();
    for (auto& host : hosts) host.join();
    EXPECT_FALSE(watchdog.Dismiss());
    EXPECT_EQ(failures, 0);
    const std::vector<RecordedCommand> resumes =
        connected.fake.CommandsOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume);
    ASSERT_EQ(resumes.size(), sent.size());
    std::map<int32_t, int> threadOf(sent.begin(), sent.end());
    size_t bytes = 0;
    // The sum covers the start-up commands too, since the raw bytes hold everything received. Each
    // length includes its header, so the two totals agree only if no stray byte was sent.
    for (const RecordedCommand& command : connected.fake.Commands())
        bytes += static_cast<size_t>(command.length);
    EXPECT_EQ(connected.fake.ReceivedRaw().size(), bytes);  // nothing between the packets
    for (const RecordedCommand& command : resumes) {
        ASSERT_EQ(threadOf.count(command.id), 1u) << command.id;
        const std::wstring text = textOf(command.id, threadOf[command.id]);
        // The text is plain ASCII letters, so narrowing it loses nothing and its encoded form has
        // one byte for each character.
        const std::vector<uint8_t> expected =
            ByteBuilder().String(std::string(text.begin(), text.end())).Bytes();
        EXPECT_TRUE(command.data == expected)
            << "packet " << command.id << " of " << command.data.size() << " bytes";
        // Erasing makes a second packet with the same ID fail the count above. With the equal
        // sizes checked earlier, this also proves that none is missing.
        threadOf.erase(command.id);  // each once
    }
}

TEST(GivingUp, PeerClosingWakesEveryWaitingCommand) {
    ConnectedVM connected;
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
                      [](const RecordedCommand&) { return Answer::None(); });
    std::vector<std::future<int32_t>> waiting;
    for (int i = 0; i < 4; ++i)
        waiting.push_back(std::async(std::launch::async, [&] {
            std::unique_ptr<JDWPMessage> reply;
            return Exchange(connected.vm, 9, &reply);
        }));
    // Three start-up commands and the four sent here. Waiting for all seven ensures that the
    // commands are out and unanswered when the peer closes.
    ASSERT_TRUE(connected.fake.WaitForCommands(3 + 4));
    connected.fake.Close();
    for (auto& command : waiting) {
        ASSERT_EQ(command.wait_for(kBound), std::future_status::ready);
        EXPECT_EQ(command.get(), JDWPError::VM_DEAD);
    }
    SeenSet seen;
    ASSERT_TRUE(WaitForSet(connected.vm, &seen));
    EXPECT_TRUE(seen.IsDisconnection());
    // A command after the loss answers at once, without sending.
    std::unique_ptr<JDWPMessage> reply;
    EXPECT_EQ(Exchange(connected.vm, 9, &reply), JDWPError::INTERNAL);
}

TEST(GivingUp, InvalidateWakesWaitersAndRefusesNewCommands) {
    ConnectedVM connected;
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
                      [](const RecordedCommand&) { return Answer::None(); });
    auto waiting = std::async(std::launch::async, [&] {
        std::unique_ptr<JDWPMessage> reply;
        return Exchange(connected.vm, 9, &reply);
    });
    // This wait may begin before or after Invalidate. Either way it must answer VM_DEAD, because a
    // queue that has been given up does not block.
    auto eventWait =
        std::async(std::launch::async, [&] { return connected.vm->m_eventQueue->WaitForVMEvent(); });
    // The fourth command is the Resume after the three of start-up. Once the fake has it, the
    // thread can get out of its wait only through Invalidate.
    ASSERT_TRUE(connected.fake.WaitForCommands(4));
    EXPECT_EQ(connected.vm->Invalidate(), JResult::SUCCESS);
    ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(waiting.get(), JDWPError::VM_DEAD);
    ASSERT_EQ(eventWait.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(eventWait.get(), JDWPError::VM_DEAD);
    std::unique_ptr<JDWPMessage> reply;
    EXPECT_EQ(Exchange(connected.vm, 9, &reply), JDWPError::INTERNAL);
    EXPECT_EQ(connected.fake.CountOf(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume),
              1u);  // nothing more went out
}

TEST(GivingUp, JDisposeSendsDisposeThenGivesUp) {
    ConnectedVM connected;
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Dispose,
                      [](const RecordedCommand&) { return Answer::Ok(); });
    EXPECT_EQ(connected.vm->JDispose(), JResult::SUCCESS);
    const auto commands = connected.fake.Commands();
    // Three start-up commands and then Dispose, which must reach the peer before the connection is
    // given up.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[3].command, JVirtualMachine::Cmd_Dispose);
    EXPECT_EQ(commands[3].length, 11);
    EXPECT_EQ(connected.vm->m_eventQueue->WaitForVMEvent(), JDWPError::VM_DEAD);
}

TEST(Dispose, WhileACommandWaitsOnASilentPeer) {
    ConnectedVM connected;
    connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume,
                      [](const RecordedCommand&) { return Answer::None(); });
    // The lambda takes its own copy of the pointer, so the waiting thread does not read
    // connected.vm while Dispose works on that object.
    auto waiting = std::async(std::launch::async, [vm = connected.vm] {
        JDWPCommand command(vm, 1, 9);
        std::unique_ptr<JDWPMessage> reply;
        return command.ExecuteWithReply(&reply);
    });
    ASSERT_TRUE(connected.fake.WaitForCommands(4));
    connected.Dispose();
    ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(waiting.get(), JDWPError::VM_DEAD);
    EXPECT_TRUE(connected.fake.WaitForClosedByPeer());
}

// Dispose on one of the connection's own threads does not wait for that thread. The dispatcher is swapped
// for a thread of the test's, which the transport then takes for its own.
TEST(Dispose, FromTheDispatcherThread) {
    ConnectedVM connected;
    Transport& transport = Transport::Of(*connected.vm);
    std::promise<void> swapped;
    std::promise<void> disposed;
    JVirtualMachine* vm = connected.vm;
    // Cleared so that ConnectedVM does not dispose of the same virtual machine again when the test
    // ends.
    connected.vm = nullptr;  // disposed of on the dispatcher
    platform::Thread real = std::move(transport.dispatcher);
    transport.dispatcher = platform::Thread([vm, wait = swapped.get_future().share(), &disposed] {
        // The thread must not go on until it has been stored in transport.dispatcher. Without this
        // wait Dispose could run first and find another thread there, and would not know the
        // caller for its own.
        wait.wait();
        vm->Dispose();
        disposed.set_value();
    });
    swapped.set_value();
    auto done = disposed.get_future();
    ASSERT_EQ(done.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(connected.fake.WaitForClosedByPeer());
    // The real dispatcher was moved out of the transport, so joining it falls to the test. It must
    // end by itself once the connection is closed.
    EXPECT_TRUE(real.JoinFor(kBound));
}

TEST(Dispose, PeerThatNeverReadsDoesNotHoldItUp) {
    ConnectedVM connected;
    connected.fake.StopReading();
    // Megabytes of commands: the sender ends up blocked in a write that the peer never drains.
    const std::shared_ptr<VMLink> link = Transport::Of(*connected.vm).link;
    std::vector<std::future<int32_t>> commands;
    for (int i = 0; i < 4; ++i)
        commands.push_back(std::async(std::launch::async, [vm = connected.vm] {
            JDWPCommand command(vm, 1, 11);
            // 1048576 characters of one byte each; the four commands together exceed 4 MB, so they
            // cannot simply vanish into buffers while the peer reads nothing.
            const std::wstring big(1 << 20, L'x');
            command.Writer()->WriteString(big.c_str());
            std::unique_ptr<JDWPMessage> reply;
            return command.ExecuteWithReply(&reply);
        }));
    // A command holds the link from before it expects its reply; dispose only once all four expect theirs, or
    // the late ones would meet a virtual machine that is gone.
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (link->replies.Size() < 4 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_EQ(link->replies.Size(), 4u);
    connected.Dispose();
    for (auto& command : commands) {
        ASSERT_EQ(command.wait_for(kBound), std::future_status::ready);
        const int32_t result = command.get();
        // Which error comes out depends on how far the command got: one may have been waiting for
        // its reply while another was still being sent. Both are failures, and neither may hang.
        EXPECT_TRUE(result == JDWPError::VM_DEAD || result == JDWPError::INTERNAL) << result;
    }
}

}  // namespace
}  // namespace zjdwp::test
