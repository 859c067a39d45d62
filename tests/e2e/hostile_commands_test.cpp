// zsim against the table of hostile commands: each refused with its error, and zsim serving on after each,
// at both ID sizes. One session is stopped at a breakpoint in APP.STOCK.TAKE, the other runs to its end.
#include <string>

#include "tests/e2e/zsim_debuggee.h"
#include "tests/support/hostile_commands.h"
#include "tests/support/kept_id.h"

namespace zjdwp::test {
namespace {

const char kStock[] =
    "package APP.LIMITS {\n"
    "    var most: NUMBER(5)! = 9\n"
    "}\n"
    "\n"
    "package body APP.STOCK {\n"
    "    var reserved: NUMBER(5)! = 0\n"
    "\n"
    "    procedure TAKE(n: NUMBER(5)) {\n"
    "        reserved = reserved + n\n"
    "    }\n"
    "}\n"
    "\n"
    "block APP.MAIN {\n"
    "    if session() == 1 {\n"
    "        print \"at most \" & APP.LIMITS.most\n"
    "        APP.STOCK.TAKE(2)\n"
    "    }\n"
    "}\n";
constexpr int32_t kTakeLine = 5;  // of APP.STOCK's body: reserved = reserved + n

class ZsimHostileCommands : public ZsimTest, public ::testing::WithParamInterface<int> {};

TEST_P(ZsimHostileCommands, EveryRowIsRefusedAndZsimGoesOnServing) {
    ZsimOptions options;
    options.model = kStock;
    options.sessions = 2;
    options.idSize = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartZsim(options));
    HostileTarget target;
    target.sizes = {GetParam(), GetParam(), GetParam(), GetParam(), GetParam()};

    // Both sessions' threads, listed while both wait at their start.
    JThreadReferenceList* listed = nullptr;
    ASSERT_EQ(m_vm->AllThreads(&listed), JResult::SUCCESS);
    ThreadsPtr threads(listed);
    ASSERT_EQ(threads->size(), 2u);

    EventSetPtr held;
    JReferenceType* stock = AwaitUnit(L"$Ruvano.PackageBody.APP.STOCK", &held);
    ASSERT_NE(stock, nullptr);
    JLocation* take = nullptr;
    ASSERT_EQ(stock->LocationsOfLine(kTakeLine, &take), JResult::SUCCESS);
    JBreakpointRequest* breakpoint = nullptr;
    ASSERT_EQ(m_vm->m_eventRequestManager->CreateBreakpointRequest(take, &breakpoint), JResult::SUCCESS);
    ASSERT_EQ(breakpoint->Enable(), JResult::SUCCESS);
    ASSERT_EQ(held->Resume(), JResult::SUCCESS);
    held = AwaitEventSet(JEventKind::BREAKPOINT);
    ASSERT_NE(held, nullptr);
    auto* hit = FindEvent<JBreakpointEvent>(*held);
    ASSERT_NE(hit, nullptr);
    JThreadReference* stopped = nullptr;
    ASSERT_EQ(hit->Thread(&stopped), JResult::SUCCESS);
    ThreadPtr stoppedOwned(stopped);
    ASSERT_NO_FATAL_FAILURE(
        DescribeStop(m_vm, *stopped, L"RESERVED", L"L$Ruvano/Package/APP/LIMITS;", L"MOST", &target));

    // The other session goes on alone, to its end; the one stopped keeps the program from its end.
    for (JThreadReference* thread : *threads)
        if (!SameId(thread->ThreadID(), stopped->ThreadID())) {
            ASSERT_EQ(thread->Resume(), JResult::SUCCESS);
            target.runningThread = IdNumber(thread->ThreadID(), GetParam());
        }
    ASSERT_NE(target.runningThread, 0u);

    ExpectEveryRowRefused(m_vm, target, false);
}

INSTANTIATE_TEST_SUITE_P(IdSizes, ZsimHostileCommands, ::testing::Values(8, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ByteIds";
                         });

}  // namespace
}  // namespace zjdwp::test
