// Dispose while other host threads wait in the library: each wait answers VM_DEAD (112), and nothing a
// waiting thread touches is freed under it (AddressSanitizer and ThreadSanitizer watch). CI runs this suite
// on one CPU as well, where the waiting threads get the processor only after Dispose has begun.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "core/transport.h"
#include "tests/support/fake_types.h"
#include "tests/support/connected_vm.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
namespace {

constexpr auto kBound = std::chrono::seconds(10);
constexpr int kRounds = 30;

// Until the queue counts that many threads inside its waits, or the bound passes.
bool AwaitWaiters(EventSetQueue& queue, int count) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (queue.Waiters() < count && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    return queue.Waiters() >= count;
}

TEST(DisposeBesideWaits, EveryWaitAnswersVmDead) {
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ConnectedVM connected;
        connected.fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads,
                          [](const RecordedCommand&) { return Answer::None(); });
        JVirtualMachine* vm = connected.vm;
        EventSetQueue& queue = *Transport::Of(*vm).link->eventSets;
        auto waiting =
            std::async(std::launch::async, [queue = vm->m_eventQueue] { return queue->WaitForVMEvent(); });
        auto removing = std::async(std::launch::async, [queue = vm->m_eventQueue] {
            JEventSet* set = nullptr;
            const int32_t result = queue->Remove(0, &set);
            return set ? -1 : result;
        });
        auto asking = std::async(std::launch::async, [vm] {
            JThreadReferenceList* threads = nullptr;
            const int32_t result = vm->AllThreads(&threads);
            return threads ? -1 : result;
        });
        ASSERT_TRUE(AwaitWaiters(queue, 2));
        ASSERT_TRUE(connected.fake.WaitForCommand(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_AllThreads));
        connected.Dispose();
        for (auto* wait : {&waiting, &removing, &asking}) {
            ASSERT_EQ(wait->wait_for(kBound), std::future_status::ready);
            EXPECT_EQ(wait->get(), JDWPError::VM_DEAD);
        }
    }
}

// A set queued as Dispose begins is not handed to a waiting thread: the wait answers VM_DEAD all the same.
TEST(DisposeBesideWaits, AQueuedSetIsNotHandedOutOnceDisposeBegins) {
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ConnectedVM connected;
        JVirtualMachine* vm = connected.vm;
        EventSetQueue& queue = *Transport::Of(*vm).link->eventSets;
        auto removing = std::async(std::launch::async, [queue = vm->m_eventQueue] {
            JEventSet* set = nullptr;
            int32_t result = JResult::SUCCESS;
            // Takes sets until the connection ends; a set taken is released at once.
            while ((result = queue->Remove(0, &set)) == JResult::SUCCESS) {
                set->DisposeAllEvents();
                set->Dispose();
            }
            return result;
        });
        ASSERT_TRUE(AwaitWaiters(queue, 1));
        ASSERT_TRUE(connected.fake.SendEvent(
            ByteBuilder().U8(JSuspendPolicy::NONE).I32(1).U8(JEventKind::THREAD_START).I32(0).ObjectID(1)));
        connected.Dispose();
        ASSERT_EQ(removing.wait_for(kBound), std::future_status::ready);
        EXPECT_EQ(removing.get(), JDWPError::VM_DEAD);
    }
}

// A host thread inside a type's lazy fetch when Dispose comes: the fetch fails with the connection and the
// mirror is destroyed only after it.
TEST(DisposeBesideWaits, AFetchUnderWayEndsBeforeTheMirrorsGo) {
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        ConnectedVM connected;
        AnswerTypes(connected.fake, {{0x10, JTypeTag::CLASS, "L$Ruvano/Procedure/APP/P;"}});
        connected.fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Fields,
                          [](const RecordedCommand&) { return Answer::None(); });
        JReferenceTypeList* found = nullptr;
        ASSERT_EQ(connected.vm->ClassesBySignature(L"L$Ruvano/Procedure/APP/P;", &found), JResult::SUCCESS);
        std::unique_ptr<JReferenceTypeList> held(found);
        JReferenceType* unit = (*found)[0];
        auto fetching = std::async(std::launch::async, [unit] {
            JFieldList* fields = nullptr;
            const int32_t result = unit->Fields(&fields);
            return fields ? -1 : result;
        });
        ASSERT_TRUE(connected.fake.WaitForCommand(JReferenceType::CmdSet, JReferenceType::Cmd_Fields));
        connected.Dispose();
        ASSERT_EQ(fetching.wait_for(kBound), std::future_status::ready);
        EXPECT_EQ(fetching.get(), JDWPError::VM_DEAD);
    }
}

}  // namespace
}  // namespace zjdwp::test
