// One connection to one debuggee through the host layer, and what the person's commands work on: the
// current thread and frame. The host layer's event thread tells its reports here, which become notices
// for the person; the person's thread runs the commands. Both use it at once.
#pragma once

#include <zjdwp/host/expression.h>
#include <zjdwp/host/session.h>
#include <zjdwp/zjdwp.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/zdb/held.h"
#include "tools/zdb/inbox.h"

namespace zdb {

class Session : private zjdwp::host::SessionListener {
  public:
    enum class State {
        Running,  // resumed; events may stop it
        Stopped,  // zdb holds it suspended (a stop, the start, Ctrl-C or suspend)
        Gone,     // the connection is lost or was given up
    };

    // Takes over a debuggee that has run InitVM; `model` is the model file a launch ran.
    Session(std::unique_ptr<zjdwp::host::Debuggee> debuggee, Inbox& inbox, const std::string& model = "");
    // Detaches when still connected (the debuggee runs on), ends the event thread, disposes.
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Asks for the units as they load, lists those loaded already, starts the event thread and waits a
    // while for the debuggee's start event. False, with *error, when the debuggee refuses.
    bool Start(std::string* error);

    JVirtualMachine* Vm() const { return m_host->Vm(); }
    zjdwp::host::Session& Host() { return *m_host; }
    zjdwp::host::UnitCatalog& Units() { return m_host->Units(); }
    zjdwp::host::BreakpointBook& Points() { return m_host->Breakpoints(); }
    const std::string& How() const { return m_how; }

    State CurrentState() const;
    bool IsGone() const { return CurrentState() == State::Gone; }

    // --- Running and stopping ---

    // Releases every suspension zdb holds: the debuggee runs.
    int32_t ResumeAll();
    // Suspends the whole debuggee; the current thread stays, or becomes the first with a Zemlo frame.
    int32_t SuspendAll();
    // One line step of the current thread (JStepDepth), then ResumeAll. A quiet step's stop is not told:
    // the command that stepped tells where it ended (a stop for anything else is told all the same).
    int32_t Step(int32_t depth, bool quiet = false);
    // Deletes the step request of a step that a breakpoint ended first.
    void ClearStep() { m_host->ClearSteps(); }
    // Detaches (the debuggee runs on) or ends the debuggee; the connection is given up either way.
    int32_t Detach();
    int32_t Kill(int32_t exitCode);

    // --- The current thread and frame ---

    bool HasThread() const;
    // A new mirror of the current thread; null when there is none.
    Held<JThreadReference> CurrentThread() const;
    // The current thread's frames, top first, while the debuggee stands.
    int32_t Frames(std::vector<zjdwp::host::FrameView>* frames);
    int FrameIndex() const;
    void SelectFrame(int index);
    void SelectThread(int64_t number);
    // The person's stable number for a thread, given when it is first seen.
    int64_t ThreadNumber(const uint8_t* id) { return m_host->ThreadNumber(id); }
    bool HasThreadNumber(int64_t number) const { return m_host->ThreadId(number).has_value(); }
    // A stop's headline and place in words, for a thread that stands in a frame; empty when none.
    std::string WhereThreadIs(JThreadReference* thread);
    // What a stop tells: its headline, place and source line, then the displayed expressions.
    std::string StopNotice(const zjdwp::host::Stop& stop);

    // --- The person's breakpoints and displays ---

    // The number of the breakpoint set last ($ in a command); 0 before the first.
    int LastBreakpoint() const;
    void SetLastBreakpoint(int number);
    struct Display {
        int number = 0;
        std::string text;
    };
    // An expression shown at every stop; its number.
    int AddDisplay(const std::string& text);
    bool RemoveDisplay(int number);
    void RemoveDisplays();
    std::vector<Display> Displays() const;
    // "1: NET NUMBER(12, 2) = 39.98", one line for each display (or only the one numbered so), where the
    // current thread's selected frame stands.
    std::string ShowDisplays(int only = 0);

  private:
    // --- The host layer's reports (session_events.cpp) ---
    void OnStart(int64_t thread, bool held) override;
    void OnBreakpoints(const std::vector<zjdwp::host::Breakpoint>& changed) override;
    void OnStop(const zjdwp::host::Stop& stop) override;
    void OnLog(const zjdwp::host::LogLine& line) override;
    void OnProgramEnd() override;
    void OnEnd(std::optional<int> exitCode) override;
    std::string Describe(const zjdwp::host::Stop& stop);

    std::unique_ptr<zjdwp::host::Session> m_host;
    const std::string m_how;
    Inbox& m_inbox;

    mutable std::mutex m_mutex;
    bool m_givenUp = false;
    bool m_hasThread = false;
    int64_t m_thread = 0;
    int m_frame = 0;
    int m_lastBreakpoint = 0;
    std::vector<Display> m_displays;
    int m_nextDisplay = 1;
    std::atomic<bool> m_quiet{false};
};

}  // namespace zdb
