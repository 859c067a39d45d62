// One debug session: the editor's requests, each answered through the request table by one short handler,
// and the debuggee's events, taken by the event thread and told to the editor. Both run under the session's
// lock, so that a request's response goes out before the events it causes.
#pragma once

#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/dap/breakpoint_book.h"
#include "tools/dap/data_watches.h"
#include "tools/dap/debuggee.h"
#include "tools/dap/library_objects.h"
#include "tools/dap/messenger.h"
#include "tools/dap/protocol.h"
#include "tools/dap/request_table.h"
#include "tools/dap/thread_table.h"
#include "tools/dap/unit_catalog.h"
#include "tools/dap/value_view.h"
#include "tools/dap/variable_store.h"

namespace zdap {

class Session {
  public:
    explicit Session(Messenger& messenger);
    // Ends what the editor left running: a launched debuggee is ended, an attached one detached.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Answers the request, then sends the events it caused.
    void Handle(const Request& request);
    // True once disconnect was answered: the editor expects no more.
    bool Finished() const { return m_finished; }

    // What initialize announces.
    static Capabilities Announced();

  private:
    // Everything that exists while a debuggee is connected, destroyed in the order that the library needs:
    // values, frames and event sets before the virtual machine, the virtual machine last.
    struct Connection {
        std::unique_ptr<Debuggee> debuggee;
        std::unique_ptr<UnitCatalog> units;
        std::unique_ptr<ThreadTable> threads;
        std::unique_ptr<BreakpointBook> breakpoints;
        std::unique_ptr<DataWatches> watches;
        JExceptionRequest* exceptions = nullptr;
        std::map<int64_t, JStepRequest*> steps;  // by thread
        VariableStore variables;
        std::unique_ptr<ValueView> view;
        EventSetPtr startSet;  // VM_START's, held until configurationDone
        bool gone = false;     // the debuggee ended or the connection broke

        JVirtualMachine* vm() const { return debuggee->Vm(); }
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
    void StartUp(std::unique_ptr<Debuggee> debuggee, const SessionSettings& settings);
    // Gives the connection up (ending or detaching the debuggee), stops the event thread and frees
    // everything; sends exited and terminated when they have not gone out yet. Call with the lock held.
    void EndConnection(bool terminate);
    void SendEnd(std::optional<int> exitCode);

    // --- Events (session_events.cpp) ---
    void PumpEvents(JEventQueue* queue);
    // False once the connection ended.
    bool OnEventSet(EventSetPtr set);
    void OnConnectionEnded();
    void OnUnit(JReferenceType* type, bool tell);
    ExceptionInfoBody DescribeException(JExceptionEvent& event);

    // --- Execution (session_execution.cpp) ---
    void Step(const ThreadArguments& arguments, int32_t depth);
    void DeleteStep(int64_t threadId);
    // Resumes a held thread (its variables and frames forgotten); the debuggee's result.
    int32_t Release(int64_t threadId);
    void ReleaseStart();

    // --- Inspection helpers (session_inspection.cpp) ---
    // The container of a variables reference; throws RequestError for one that is gone.
    Container* ContainerOf(int64_t reference);
    Unit* UnitAt(JLocation& location);
    std::vector<Unit*> PackageUnitsOf(Unit& unit);
    std::string FrameName(JLocation& location, Unit* unit);
    int64_t ToEditorLine(int64_t line) const { return line - (m_client.linesStartAt1 ? 0 : 1); }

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
    int64_t m_nextBreakpointId = 1;
    std::unique_ptr<Connection> m_connection;
    std::thread m_eventThread;
};

}  // namespace zdap
