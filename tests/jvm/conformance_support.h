// What the conformance scenarios share: the ConformanceServer debuggee held at its start, the fixture's units,
// lines and threads, and the event a scenario expects next.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/jvm/jvm_debuggee.h"
#include "tests/support/event_waits.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {
// Found by the test framework next to Place, for its messages.
inline void PrintTo(const Place& place, std::ostream* out) {
    *out << testing::PrintToString(place.unit) << ":" << place.line;
}
}  // namespace zjdwp::test

namespace zjdwp::test::conformance {

constexpr char kServerClass[] = "ConformanceServer";

// The units of the fixture, as the debuggee names them.
constexpr wchar_t kCalcTotal[] = L"L$Ruvano/Procedure/APP/CALC_TOTAL;";
constexpr wchar_t kPackageBody[] = L"L$Ruvano/PackageBody/APP/PKG_A;";
constexpr wchar_t kPackageSpec[] = L"L$Ruvano/Package/APP/PKG_A;";
constexpr wchar_t kTaxFunction[] = L"L$Ruvano/Function/APP/F_TAX;";
constexpr wchar_t kTrigger[] = L"L$Ruvano/Trigger/APP/TRG_AUDIT;";
constexpr wchar_t kNestedUnit[] = L"L$Ruvano/Procedure/APP/OUTER/INNER_BLOCK;";
constexpr wchar_t kLateUnit[] = L"L$Ruvano/Procedure/APP/LATE_LOAD;";
constexpr wchar_t kTickUnit[] = L"L$Ruvano/Procedure/APP/TICK;";
constexpr wchar_t kServerSignature[] = L"LConformanceServer;";

// Lines of the fixture's sources that the scenarios stop at or step to.
namespace lines {
constexpr int32_t kBookLocalsSet = 27;  // PKG_A.book: every local set, note about to be
constexpr int32_t kBookCallsTax = 28;   // PKG_A.book: NUMBER tax = F_TAX.compute(amount)
constexpr int32_t kBookStoresTotal = 29;
constexpr int32_t kBookReturns = 33;
constexpr int32_t kReport = 38;    // PKG_A.report: the session stops here
constexpr int32_t kTick = 8;       // TICK.tick: its one line
constexpr int32_t kTaxFirst = 12;  // F_TAX.compute's first line
constexpr int32_t kTaxSecond = 13;
constexpr int32_t kTaxReturn = 15;     // F_TAX.compute: return _return
constexpr int32_t kTriggerCatch = 10;  // TRG_AUDIT.fire: the catch clause, where the handler begins
constexpr int32_t kTriggerThrow = 18;  // TRG_AUDIT.check: the throw
constexpr int32_t kNestedThrow = 8;    // INNER_BLOCK.raise: the throw nobody catches
}  // namespace lines

// The fixture's threads.
constexpr wchar_t kAuditThread[] = L"ZemloWorker-1";
constexpr wchar_t kFailingThread[] = L"ZemloWorker-2";
constexpr wchar_t kTickerThread[] = L"ZemloTicker";
constexpr int kTicks = 500;

inline bool SameThread(const JThreadReference& a, const JThreadReference& b) {
    return SameId(a.ThreadID(), b.ThreadID());
}

inline std::wstring MethodNameOf(const JLocation& location) {
    JMethod* method = nullptr;
    if (location.Method(&method) != JResult::SUCCESS || !method) return L"<no method>";
    return Text(method->m_name);
}

// Every scenario runs against its own ConformanceServer, held by the agent at VM_START with nothing of the
// server loaded yet; the VM_START set is taken off the queue, so the next set is the first the scenario asks
// for.
class ConformanceTest : public JvmTest {
  protected:
    DebuggeeOptions Options() const override {
        DebuggeeOptions options;
        options.mainClass = kServerClass;
        return options;
    }

    void SetUp() override {
        JvmTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(m_vm->InitVM(), JResult::SUCCESS);
        m_requests = m_vm->m_eventRequestManager;
        ASSERT_NE(m_requests, nullptr);
        EventSetPtr start = WaitForSetOf(JEventKind::VM_START);
        ASSERT_NE(start, nullptr);
    }

    // The next set that holds an event of the kind, with that event. Sets before it are the scenario's
    // mistake: each is recorded as a failure and resumed if it suspended anything.
    EventSetPtr ExpectSetOf(uint8_t kind, JEvent** event = nullptr) {
        for (;;) {
            EventSetPtr set = WaitForSet();
            if (!set) return nullptr;
            if (JEvent* found = FirstOfKind(*set, kind)) {
                if (event) *event = found;
                return set;
            }
            ADD_FAILURE() << "an event set of kinds " << testing::PrintToString(EventKinds(*set))
                          << " came before one of kind " << int{kind};
            if (set->SuspendPolicy() != JSuspendPolicy::NONE) set->Resume();
        }
    }

    template <class Event>
    Event* As(JEvent* event) {
        auto* typed = dynamic_cast<Event*>(event);
        EXPECT_NE(typed, nullptr) << "the event is not of the class its kind says";
        return typed;
    }

    // Resumes the server and waits until the unit of that signature is prepared: the set is held, so the
    // server stays suspended until it is resumed.
    EventSetPtr ResumeUntilPrepared(const wchar_t* signature, JReferenceType** unit) {
        *unit = nullptr;
        JClassPrepareRequest* prepare = nullptr;
        EXPECT_EQ(m_requests->CreateClassPrepareRequest(&prepare), JResult::SUCCESS);
        if (!prepare) return nullptr;
        EXPECT_EQ(prepare->AddClassFilter(ClassPattern(signature).c_str()), JResult::SUCCESS);
        EXPECT_EQ(prepare->Enable(), JResult::SUCCESS);
        EXPECT_EQ(m_vm->Resume(), JResult::SUCCESS);
        JEvent* event = nullptr;
        EventSetPtr set = ExpectSetOf(JEventKind::CLASS_PREPARE, &event);
        if (!set) return nullptr;
        auto* prepared = As<JClassPrepareEvent>(event);
        if (!prepared) return nullptr;
        EXPECT_EQ(Text(prepared->Signature()), signature);
        EXPECT_EQ(prepared->ReferenceType(unit), JResult::SUCCESS);
        EXPECT_EQ(m_requests->DeleteEventRequest(prepare), JResult::SUCCESS);
        return set;
    }

    // An enabled breakpoint at the first location of the unit's line.
    JBreakpointRequest* BreakAt(JReferenceType* unit, int32_t line, int32_t policy = JSuspendPolicy::ALL) {
        JLocation* location = nullptr;
        EXPECT_EQ(unit->LocationsOfLine(line, &location), JResult::SUCCESS) << line;
        if (!location) return nullptr;
        JBreakpointRequest* breakpoint = nullptr;
        EXPECT_EQ(m_requests->CreateBreakpointRequest(location, &breakpoint), JResult::SUCCESS);
        if (!breakpoint) return nullptr;
        EXPECT_EQ(breakpoint->SetSuspendPolicy(policy), JResult::SUCCESS);
        EXPECT_EQ(breakpoint->Enable(), JResult::SUCCESS);
        return breakpoint;
    }

    // The thread of the fixture of that name; null when it does not run.
    ThreadPtr ThreadNamed(const wchar_t* name) {
        JThreadReferenceList* threads = nullptr;
        if (m_vm->AllThreads(&threads) != JResult::SUCCESS) return nullptr;
        ThreadPtr found;
        for (JThreadReference* thread : *threads) {
            if (!found && NameOf(*thread) == name)
                found.reset(thread);
            else
                thread->Dispose();
        }
        delete threads;
        return found;
    }

    JEventRequestManager* m_requests = nullptr;
};

}  // namespace zjdwp::test::conformance
