// A JVM test that runs the server to breakpoints in one unit and reads what it finds there: the unit's
// preparation is awaited, a breakpoint set at each of the plan's lines, and every stop hands over the
// stopped thread and its stack, held until the test resumes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/jvm/jvm_debuggee.h"
#include "tests/support/event_waits.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

struct StopPlan {
    std::wstring unit;           // the unit's signature
    std::vector<int32_t> lines;  // a breakpoint at the first location of each
    // Every unit's and pseudo-class's preparation is reported too, without suspending, so that each passes
    // through the event decoder; the plan's unit alone stops the server.
    bool reportEveryUnit = false;
    size_t leastFrames = 1;  // how deep the stack is at least at every stop
};

class BreakpointStopTest : public JvmTest {
  protected:
    explicit BreakpointStopTest(StopPlan plan) : m_plan(std::move(plan)) {}

    // Runs the server up to the preparation of the unit and sets the breakpoints.
    void SetUp() override {
        JvmTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(m_vm->InitVM(), JResult::SUCCESS);
        ASSERT_TRUE(WaitForVmStart());
        JEventRequestManager* requests = m_vm->m_eventRequestManager;
        ASSERT_NE(requests, nullptr);
        if (m_plan.reportEveryUnit) {
            JClassPrepareRequest* every = nullptr;
            ASSERT_EQ(requests->CreateClassPrepareRequest(&every), JResult::SUCCESS);
            ASSERT_EQ(every->AddClassFilter(L"$Ruvano.*"), JResult::SUCCESS);
            ASSERT_EQ(every->SetSuspendPolicy(JSuspendPolicy::NONE), JResult::SUCCESS);
            ASSERT_EQ(every->Enable(), JResult::SUCCESS);
        }
        JClassPrepareRequest* prepare = nullptr;
        ASSERT_EQ(requests->CreateClassPrepareRequest(&prepare), JResult::SUCCESS);
        ASSERT_EQ(prepare->AddClassFilter(ClassPattern(m_plan.unit).c_str()), JResult::SUCCESS);
        ASSERT_EQ(prepare->Enable(), JResult::SUCCESS);
        ASSERT_EQ(m_vm->Resume(), JResult::SUCCESS);

        EventSetPtr prepared;
        JClassPrepareEvent* event = nullptr;
        while (!event) {
            prepared = WaitForSetOf(JEventKind::CLASS_PREPARE);
            ASSERT_NE(prepared, nullptr);
            event = FindEvent<JClassPrepareEvent>(*prepared, [this](const JClassPrepareEvent& e) {
                return Text(e.Signature()) == m_plan.unit;
            });
        }
        ASSERT_EQ(event->ReferenceType(&m_unit), JResult::SUCCESS);
        ASSERT_EQ(Text(m_unit->m_signature), m_plan.unit);
        for (int32_t line : m_plan.lines) {
            JLocation* location = nullptr;
            ASSERT_EQ(m_unit->LocationsOfLine(line, &location), JResult::SUCCESS) << line;
            JBreakpointRequest* breakpoint = nullptr;
            ASSERT_EQ(requests->CreateBreakpointRequest(location, &breakpoint), JResult::SUCCESS);
            ASSERT_EQ(breakpoint->Enable(), JResult::SUCCESS);
        }
        ASSERT_EQ(prepared->Resume(), JResult::SUCCESS);
    }

    void TearDown() override {
        ReleaseStop();
        JvmTest::TearDown();
    }

    // Waits for the next breakpoint and takes the stack of its thread; the set stays held, so the JVM stays
    // suspended until Resume.
    void StopAtBreakpoint(int32_t line) {
        m_stopped = WaitForSetOf(JEventKind::BREAKPOINT);
        ASSERT_NE(m_stopped, nullptr);
        auto* hit = FindEvent<JBreakpointEvent>(*m_stopped);
        ASSERT_NE(hit, nullptr);
        ASSERT_NO_FATAL_FAILURE(ReadStack(*hit, &m_thread, &m_frames));
        ASSERT_GE(m_frames->size(), m_plan.leastFrames);
        JLocation* location = nullptr;
        ASSERT_EQ(Top().Location(&location), JResult::SUCCESS);
        int32_t stoppedAt = 0;
        EXPECT_EQ(location->LineNumber(&stoppedAt), JResult::SUCCESS);
        location->Dispose();
        ASSERT_EQ(stoppedAt, line);
    }
    JStackFrame& Top() const { return *(*m_frames)[0]; }

    // Lets the JVM go on from the breakpoint.
    void Resume() {
        m_frames.reset();
        m_thread.reset();
        ASSERT_EQ(m_stopped->Resume(), JResult::SUCCESS);
        m_stopped.reset();
    }

    JLocalVariable* Variable(const wchar_t* name) const {
        JLocalVariable* variable = nullptr;
        EXPECT_EQ(Top().VisibleVariableByName(name, &variable), JResult::SUCCESS) << Text(name);
        return variable;
    }
    ValuePtr ValueOf(const wchar_t* name) const {
        JLocalVariable* variable = Variable(name);
        if (!variable) return nullptr;
        JValue* value = nullptr;
        EXPECT_EQ(Top().GetValue(variable, &value), JResult::SUCCESS) << Text(name);
        return ValuePtr(value);
    }

    // Detaches, which resumes the JVM: the fixture then ends well.
    void DetachAndExpectCleanEnd() {
        ReleaseStop();
        JvmTest::DetachAndExpectCleanEnd();
    }

    JReferenceType* m_unit = nullptr;
    EventSetPtr m_stopped;
    ThreadPtr m_thread;
    FramesPtr m_frames;

  private:
    void ReleaseStop() {
        m_frames.reset();
        m_thread.reset();
        m_stopped.reset();
    }

    const StopPlan m_plan;
};

}  // namespace zjdwp::test
