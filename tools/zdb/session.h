// One connection to one debuggee: the virtual machine, the event thread that takes its event sets, and
// what the person's commands work on (the current thread and frame, the breakpoints, the units). The
// person's thread and the event thread both use it.
#pragma once

#include <zjdwp/zjdwp.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/zdb/breakpoints.h"
#include "tools/zdb/held.h"
#include "tools/zdb/inbox.h"
#include "tools/zdb/places.h"
#include "tools/zdb/source_text.h"
#include "tools/zdb/units.h"

namespace zdb {

using ThreadID = std::array<uint8_t, 8>;

class Session {
  public:
    enum class State {
        Running,  // resumed; events may stop it
        Stopped,  // zdb holds it suspended (a stop, the start, Ctrl-C or suspend)
        Gone,     // the connection is lost or was given up
    };

    // Takes over a virtual machine that has run InitVM; `how` says how it was reached.
    Session(JVirtualMachine* vm, std::string how, Inbox& inbox);
    // Detaches when still connected (the debuggee runs on), ends the event thread, disposes.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Asks for the units as they load, lists those loaded already, starts the event thread and waits a
    // while for the debuggee's start event. False, with *error, when the debuggee refuses.
    bool Start(std::string* error);

    JVirtualMachine* Vm() const { return m_vm; }
    Units& LoadedUnits() { return m_units; }
    Breakpoints& Points() { return *m_breakpoints; }
    SourceText& Source() { return *m_source; }
    const std::string& How() const { return m_how; }

    State CurrentState() const;
    bool IsGone() const { return CurrentState() == State::Gone; }

    // --- Running and stopping ---

    // Releases every suspension zdb holds: the debuggee runs.
    int32_t ResumeAll();
    // Suspends the whole debuggee; the current thread stays, or becomes the first with a Zemlo frame.
    int32_t SuspendAll();
    // One line step of the current thread (JStepDepth), then ResumeAll.
    int32_t Step(int32_t depth);
    // Deletes the step request of a step that a breakpoint ended first.
    void ClearStep();
    // Detaches (the debuggee runs on) or ends the debuggee; the connection is given up either way.
    int32_t Detach();
    int32_t Kill(int32_t exitCode);

    // --- The current thread and frame ---

    bool HasThread() const;
    // A new mirror of the current thread; null when there is none.
    Held<JThreadReference> CurrentThread() const;
    int FrameIndex() const;
    void SelectFrame(int index);
    void SelectThread(const ThreadID& id);
    // The person's stable number for a thread, given when it is first seen.
    int ThreadNumber(const uint8_t* id);
    bool ThreadByNumber(int number, ThreadID* id) const;
    // A stop's headline and place in words, for a thread that stands in a frame; empty when none.
    std::string WhereThreadIs(JThreadReference* thread);

  private:
    void EventLoop();
    void HandleSet(HeldEventSet set);
    // One event of a set; true when it stops the debuggee for the person, *text what to tell.
    bool Describe(JEvent* event, std::string* text, ThreadID* thread);
    std::string DescribeWatch(JFieldEvent* event, const Breakpoint& hit);
    std::string DescribeException(JExceptionEvent* event, const Breakpoint& hit, bool* wanted);
    void UnitPrepared(JClassPrepareEvent* event);
    void Gone(const std::string& why);

  public:
    // Run on the event thread before a stop or the program's end is told, so that what the debuggee printed
    // before it (the demo's zsim, through a pipe) is shown first.
    void BeforeTelling(std::function<void()> catchUp) { m_catchUp = std::move(catchUp); }

  private:
    JVirtualMachine* m_vm;
    const std::string m_how;
    Inbox& m_inbox;
    Units m_units;
    std::unique_ptr<Breakpoints> m_breakpoints;
    std::unique_ptr<SourceText> m_source;

    mutable std::mutex m_mutex;
    std::condition_variable m_started;
    bool m_startSeen = false;
    State m_state = State::Running;
    int m_holds = 0;  // suspensions zdb holds, each released by one VirtualMachine.Resume
    bool m_hasThread = false;
    ThreadID m_thread{};
    int m_frame = 0;
    std::map<ThreadID, int> m_threadNumbers;
    JStepRequest* m_step = nullptr;
    std::mutex m_stepMutex;

    std::function<void()> m_catchUp;
    std::thread m_eventThread;
};

}  // namespace zdb
