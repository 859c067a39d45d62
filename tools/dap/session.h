// One debug session: the editor's requests, each answered through the request table by one short handler
// over the host layer, and what the host layer's event thread reports, told to the editor. Both run under
// the session's lock, so that a request's response goes out before the events it causes.
#pragma once

#include <zjdwp/host/session.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/dap/messenger.h"
#include "tools/dap/protocol.h"
#include "tools/dap/request_table.h"
#include "tools/dap/variable_store.h"
#include "tools/dap/variable_view.h"

namespace zdap {

class Session : private zjdwp::host::SessionListener {
  public:
    explicit Session(Messenger& messenger);
    // Ends what the editor left running: a launched debuggee is ended, an attached one detached.
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Answers the request, then sends the events it caused.
    void Handle(const Request& request);
    // True once disconnect was answered: the editor expects no more.
    bool Finished() const { return m_finished; }

    // What initialize announces.
    static Capabilities Announced();

  private:
    // Everything that exists while a debuggee is connected.
    struct Connection {
        std::unique_ptr<zjdwp::host::Session> host;
        std::map<std::string, std::vector<int>> sourceBreakpoints;  // by source key
        std::map<int, Source> breakpointSources;                    // what each breakpoint was set in
        std::vector<int> functionBreakpoints;
        std::vector<int> dataBreakpoints;
        std::vector<int> exceptionBreakpoints;
        std::map<int64_t, std::pair<int64_t, size_t>> frames;  // frame id -> thread, index
        int64_t nextFrameId = 1;
        VariableStore variables;
        std::unique_ptr<VariableView> view;
        bool gone = false;          // the debuggee ended or the connection broke
        bool noDebug = false;       // run without breakpoints or stops
        bool stopOnEntry = false;   // the start goes on to the first line, where it stops
        int64_t startThread = 0;    // the thread of the start event
        bool entryPending = false;  // the step to the first line is under way

        zjdwp::host::UnitCatalog& units() { return host->Units(); }
        zjdwp::host::BreakpointBook& book() { return host->Breakpoints(); }
        JVirtualMachine* vm() const { return host->Vm(); }
    };

    // --- Requests (session.cpp) ---
    Capabilities Initialize(const InitializeArguments& arguments);
    NoBody Launch(const LaunchArguments& arguments);
    NoBody Attach(const AttachArguments& arguments);
    NoBody ConfigurationDone(const NoArguments& arguments);
    NoBody Disconnect(const DisconnectArguments& arguments);
    NoBody Terminate(const NoArguments& arguments);
    // --- Sources and breakpoints (session_sources.cpp) ---
    SetBreakpointsBody SetBreakpoints(const SetBreakpointsArguments& arguments);
    SetBreakpointsBody SetFunctionBreakpoints(const SetFunctionBreakpointsArguments& arguments);
    BreakpointLocationsBody BreakpointLocations(const BreakpointLocationsArguments& arguments);
    SetBreakpointsBody SetExceptionBreakpoints(const SetExceptionBreakpointsArguments& arguments);
    DataBreakpointInfoBody DataBreakpointInfo(const DataBreakpointInfoArguments& arguments);
    SetBreakpointsBody SetDataBreakpoints(const SetDataBreakpointsArguments& arguments);
    LoadedSourcesBody LoadedSources(const NoArguments& arguments);
    SourceBody SourceText(const SourceArguments& arguments);
    // --- Inspection (session_inspection.cpp) ---
    ThreadsBody Threads(const NoArguments& arguments);
    StackTraceBody StackTrace(const StackTraceArguments& arguments);
    ScopesBody Scopes(const ScopesArguments& arguments);
    VariablesBody Variables(const VariablesArguments& arguments);
    SetVariableBody SetVariable(const SetVariableArguments& arguments);
    EvaluateBody Evaluate(const EvaluateArguments& arguments);
    SetExpressionBody SetExpression(const SetExpressionArguments& arguments);
    CompletionsBody Completions(const CompletionsArguments& arguments);
    ExceptionInfoBody ExceptionInfo(const ThreadArguments& arguments);
    // --- Execution (session_execution.cpp) ---
    ContinueBody Continue(const ThreadArguments& arguments);
    NoBody Next(const ThreadArguments& arguments);
    NoBody StepIn(const ThreadArguments& arguments);
    NoBody StepOut(const ThreadArguments& arguments);
    NoBody Pause(const ThreadArguments& arguments);

    // --- Connection (session.cpp) ---
    // Throws RequestError while no debuggee is connected.
    Connection& Connected();
    // Traces the connection about to be reached when the settings name a file; a session without one after
    // a session with one (the sessions of --port, one after another) is not traced.
    void Trace(const SessionSettings& settings);
    void StartUp(std::unique_ptr<zjdwp::host::Debuggee> debuggee, const SessionSettings& settings,
                 const std::string& model);
    // Lets a debuggee that waits at its start go, once configured: on to its first line where it is to stop
    // there.
    void LetStartGo();
    // Gives the connection up (ending or detaching the debuggee), stops the event thread and frees
    // everything; sends exited and terminated when they have not gone out yet. Call with the lock held.
    void EndConnection(bool terminate);
    void SendEnd(std::optional<int> exitCode);

    // --- The host layer's reports (session_events.cpp), on its event thread ---
    void Serialize(const std::function<void()>& work) override;
    void OnStart(int64_t thread, bool held) override;
    void OnUnit(const zjdwp::host::Unit& unit) override;
    void OnBreakpoints(const std::vector<zjdwp::host::Breakpoint>& changed) override;
    void OnStop(const zjdwp::host::Stop& stop) override;
    void OnLog(const zjdwp::host::LogLine& line) override;
    void OnThread(int64_t thread, bool started) override;
    void OnEnd(std::optional<int> exitCode) override;
    ExceptionInfoBody DescribeException(const zjdwp::host::Stop& stop);

    // --- Execution (session_execution.cpp) ---
    void Step(const ThreadArguments& arguments, int32_t depth);
    // Resumes a held thread (its variables and frames forgotten); the debuggee's result.
    int32_t Release(int64_t threadId);
    void Forget(int64_t threadId);

    // --- Sources and lines (session_sources.cpp) ---
    Source SourceOf(const zjdwp::host::Unit& unit);
    // The line the editor shows for a unit's line in a source: the file's line where the unit stands in a
    // local file.
    int64_t EditorLine(const zjdwp::host::Unit* unit, int64_t line, const Source* source = nullptr);
    Breakpoint Describe(const zjdwp::host::Breakpoint& breakpoint, const Source& source);
    // Why a breakpoint waits or was refused; nothing once it is set.
    static std::optional<std::string> StatusMessage(const zjdwp::host::Breakpoint& breakpoint);
    // A breakpoint on a routine, where it stands once set.
    Breakpoint DescribeRoutine(const zjdwp::host::Breakpoint& breakpoint);
    // The condition, hit condition and log message of a breakpoint the editor asked for, onto the wish;
    // false with *refused the reason when the hit condition is none.
    static bool Terms(const std::optional<std::string>& condition,
                      const std::optional<std::string>& hitCondition,
                      const std::optional<std::string>& logMessage, zjdwp::host::BreakpointWish* wish,
                      std::string* refused);
    // Why nothing is set that would stop a session that runs without debugging.
    static std::string NoDebugReason();
    // The exceptions a filter's condition names, separated by commas; false with *why for a part that is
    // no name.
    static bool ExceptionNames(const std::string& condition, std::vector<std::string>* names,
                               std::string* why);

    // --- Inspection helpers (session_inspection.cpp) ---
    // Where names are found: the frame's thread, frame and unit; no frame without frameId.
    zjdwp::host::NameLookup LookupOf(const std::optional<int64_t>& frameId, int64_t* threadId);
    // The variable a name denotes where the frame stands (none: package variables only), read; throws the
    // sentence of what was not found. *threadId is the frame's thread for a frame's variable, else 0.
    zjdwp::host::Variable Named(const std::string& name, const std::optional<int64_t>& frameId,
                                int64_t* threadId);
    // Stores the text in the place by its kind's rules and shows what it then holds; throws the sentence
    // of what the kind or the debuggee refused.
    Variable Store(const zjdwp::host::Place& place, const std::string& name, const std::string& text,
                   int64_t threadId, const std::string& evaluateName);
    // The container of a variables reference; throws RequestError for one that is gone.
    Container* ContainerOf(int64_t reference);
    JStackFrame* FrameOf(int64_t frameId, int64_t* threadId, zjdwp::host::CodePlace* place = nullptr);
    std::string FrameName(const zjdwp::host::CodePlace& place);
    int64_t EditorOffset() const { return m_client.linesStartAt1 ? 0 : 1; }

    Messenger& m_messenger;
    RequestTable m_table;
    std::mutex m_mutex;
    std::unique_lock<std::mutex>* m_held = nullptr;  // the lock of the request being handled
    std::vector<Event> m_after;                      // sent after the response of the request being handled

    InitializeArguments m_client;
    bool m_initialized = false;
    bool m_configured = false;
    bool m_ending = false;
    bool m_finished = false;
    bool m_exitedSent = false;
    bool m_terminatedSent = false;
    std::unique_ptr<Connection> m_connection;
};

}  // namespace zdap
