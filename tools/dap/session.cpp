/*
 * Runs one debugging session between an editor and a debuggee: the constructor fills the request
 * table, Handle answers a request under m_mutex, and launch or attach builds the connection that
 * later handlers reach through Connected. The order is initialize, then launch or attach, then
 * configurationDone, which lets the debuggee's start go. Events that must follow a response wait
 * in m_after until Handle has sent it. EndConnection serves disconnect, a failed start-up and the
 * destructor alike, and opens the caller's lock, found through m_held, while the host session
 * ends.
 */
#include "tools/dap/session.h"

#include <zjdwp/host/endpoint.h>
#include <zjdwp/host/source_files.h>
#include <zjdwp/host/text.h>
#include <zjdwp/host/trace.h>

#include <algorithm>

#include "tools/dap/failure.h"
#include "tools/dap/request_error.h"

namespace zdap {
namespace {

using std::chrono::milliseconds;
namespace host = zjdwp::host;

// Refuses 0 and negative values, so 1 is the smallest timeout accepted. Attach calls it before it
// touches the trace or waits for anyone.
milliseconds Timeout(int64_t given) {
    if (given <= 0) throw RequestError("timeout is a number of milliseconds above 0");
    return milliseconds(given);
}

// Why no debuggee was reached, as the editor reads it.
std::string Sentence(const host::ReachError& error) {
    switch (error.what) {
        case host::ReachError::What::NoLibrary:
            // A result of 0 would name no error, so INTERNAL takes its place in the sentence.
            return Failure("the library could not start", error.result ? error.result : JDWPError::INTERNAL);
        case host::ReachError::What::CannotListen:
            return Failure("the adapter could not listen on " + error.endpoint, error.result);
        case host::ReachError::What::NotConnected:
            // With no program to name, the sentence is built from the endpoint and the wait: a
            // timeout of 5000 reads "within 5000 ms".
            if (error.program.empty())
                return "no debuggee connected to " + error.endpoint + " within " +
                       std::to_string(error.timeout.count()) + " ms";
            return error.Sentence();
        case host::ReachError::What::CannotAttach:
            return Failure("could not attach to " + error.endpoint, error.result);
        case host::ReachError::What::StartUpFailed:
            return Failure("the debuggee connected but its start-up failed", error.result);
        default:
            return error.Sentence();
    }
}

}  // namespace

// Both filters accept a condition; "caught" starts switched off and "uncaught" switched on.
// Whatever is not set here keeps the default of Capabilities. This is said before a debuggee is
// known, so StartUp may have to take data breakpoints back.
Capabilities Session::Announced() {
    Capabilities capabilities;
    const std::string names = "Exceptions by name, separated by commas: OUT_OF_STOCK, APP.SHOP.OUT_OF_STOCK";
    capabilities.exceptionBreakpointFilters = {
        {"caught", "Caught exceptions", "Stop where a unit raises an exception that a handler catches", false,
         true, names},
        {"uncaught", "Uncaught exceptions", "Stop where a unit raises an exception that no handler catches",
         true, true, names}};
    return capabilities;
}

// Each entry keeps this and a method pointer, so the session must stay at its address for as long
// as the table is used. Add takes the argument and body structs from the method's signature; a
// command without an entry is refused by Answer.
Session::Session(Messenger& messenger) : m_messenger(messenger) {
    m_table.Add("initialize", this, &Session::Initialize);
    m_table.Add("launch", this, &Session::Launch);
    m_table.Add("attach", this, &Session::Attach);
    m_table.Add("configurationDone", this, &Session::ConfigurationDone);
    m_table.Add("disconnect", this, &Session::Disconnect);
    m_table.Add("terminate", this, &Session::Terminate);
    m_table.Add("setBreakpoints", this, &Session::SetBreakpoints);
    m_table.Add("setFunctionBreakpoints", this, &Session::SetFunctionBreakpoints);
    m_table.Add("breakpointLocations", this, &Session::BreakpointLocations);
    m_table.Add("setExceptionBreakpoints", this, &Session::SetExceptionBreakpoints);
    m_table.Add("dataBreakpointInfo", this, &Session::DataBreakpointInfo);
    m_table.Add("setDataBreakpoints", this, &Session::SetDataBreakpoints);
    m_table.Add("loadedSources", this, &Session::LoadedSources);
    m_table.Add("source", this, &Session::SourceText);
    m_table.Add("threads", this, &Session::Threads);
    m_table.Add("stackTrace", this, &Session::StackTrace);
    m_table.Add("scopes", this, &Session::Scopes);
    m_table.Add("variables", this, &Session::Variables);
    m_table.Add("setVariable", this, &Session::SetVariable);
    m_table.Add("evaluate", this, &Session::Evaluate);
    m_table.Add("setExpression", this, &Session::SetExpression);
    m_table.Add("completions", this, &Session::Completions);
    m_table.Add("exceptionInfo", this, &Session::ExceptionInfo);
    m_table.Add("continue", this, &Session::Continue);
    m_table.Add("next", this, &Session::Next);
    m_table.Add("stepIn", this, &Session::StepIn);
    m_table.Add("stepOut", this, &Session::StepOut);
    m_table.Add("pause", this, &Session::Pause);
}

// Ends a connection that is still open and terminates the debuggee only if this session launched
// it. m_held must point to the lock taken here, because EndConnection has to open it: an event
// thread waiting for m_mutex could otherwise keep the host session from ending.
Session::~Session() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_held = &lock;
    EndConnection(m_connection && m_connection->host->Connection().Launched());
    m_held = nullptr;
}

// The lock stays closed until the response and its events are sent, except while EndConnection
// opens it. A report that needs the lock therefore cannot slip in between them.
void Session::Handle(const Request& request) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_held = &lock;
    const Response response = m_table.Answer(request);
    // m_held points to a local lock, so it must not outlast this call.
    m_held = nullptr;
    m_messenger.Send(response);
    // Emptied on failure too: events queued by a refused request are dropped instead of following
    // the next response. The clear is there because a moved-from vector has no guaranteed content.
    std::vector<Event> after = std::move(m_after);
    m_after.clear();
    if (response.success)
        for (const Event& event : after) m_messenger.Send(event);
}

// The reference holds until EndConnection resets m_connection, so a handler must not use it after
// that.
Session::Connection& Session::Connected() {
    if (!m_connection) throw RequestError("no debuggee is connected: launch or attach first");
    return *m_connection;
}

// --- Life of the session ---

Capabilities Session::Initialize(const InitializeArguments& arguments) {
    // A failed launch leaves m_initialized set, so the editor can try again without a second
    // initialize.
    if (m_initialized) throw RequestError("the session is initialized already");
    m_client = arguments;
    m_initialized = true;
    return Announced();
}

// State and numbers are checked first, so a launch refused for them has neither changed the trace
// nor started a process.
NoBody Session::Launch(const LaunchArguments& arguments) {
    if (!m_initialized)
        throw RequestError("initialize comes first: the adapter does not know the editor yet");
    if (m_connection) throw RequestError("a debuggee is connected already");
    if (arguments.timeout <= 0) throw RequestError("timeout is a number of milliseconds above 0");
    // Both ends are allowed: 1 and 64 pass, 0 and 65 are refused.
    if (arguments.sessions < 1 || arguments.sessions > 64)
        throw RequestError("sessions goes from 1 to 64, not " + std::to_string(arguments.sessions));
    if (arguments.idSize != 4 && arguments.idSize != 8)
        throw RequestError("idSize is 4 or 8, not " + std::to_string(arguments.idSize));
    Trace(arguments.settings);
    host::LaunchSettings settings;
    std::string model;
    // A given command replaces the whole zsim command line: the model is not used and its path
    // stays empty, though sessions and idSize have still been checked.
    if (!arguments.command.empty()) {
        settings.argv = arguments.command;
    } else {
        // The model's lines are where its units stand: relative to where zsim starts.
        if (!arguments.model.empty())
            model = host::NormalPath(arguments.model,
                                     arguments.cwd.empty()
                                         ? host::CurrentFolder()
                                         : host::NormalPath(arguments.cwd, host::CurrentFolder()));
        // The model goes in as the editor gave it, not as the normalized path, since the process
        // gets cwd as its folder below.
        settings.argv =
            host::ZsimCommand({arguments.zsim, arguments.model, arguments.sessions, arguments.idSize});
    }
    settings.folder = arguments.cwd;
    settings.timeout = milliseconds(arguments.timeout);
    // The callback holds the messenger and not the session, so it touches nothing that m_mutex
    // guards. The messenger must outlive the debuggee's output.
    Messenger* messenger = &m_messenger;
    settings.output = [messenger](host::ChildProcess::Stream stream, const std::string& text) {
        if (!text.empty())
            messenger->Say(stream == host::ChildProcess::Stream::Errors ? "stderr" : "stdout", text);
    };
    host::ReachError error;
    std::unique_ptr<host::Debuggee> debuggee = host::Debuggee::Launch(settings, nullptr, &error);
    if (!debuggee) throw RequestError(Sentence(error));
    // StartUp creates m_connection, so the flags can only be set after it. That is early enough
    // for stopOnEntry, which LetStartGo reads at configurationDone.
    StartUp(std::move(debuggee), arguments.settings, model);
    // Run without debugging outweighs a stop at the first line.
    m_connection->noDebug = arguments.noDebug;
    m_connection->stopOnEntry = arguments.stopOnEntry && !arguments.noDebug;
    return {};
}

NoBody Session::Attach(const AttachArguments& arguments) {
    if (!m_initialized)
        throw RequestError("initialize comes first: the adapter does not know the editor yet");
    if (m_connection) throw RequestError("a debuggee is connected already");
    const milliseconds timeout = Timeout(arguments.timeout);
    Trace(arguments.settings);
    std::unique_ptr<host::Debuggee> debuggee;
    host::ReachError error;
    // If listen is given, it wins and address and port are ignored.
    if (!arguments.listen.empty()) {
        host::Endpoint endpoint;
        if (!host::ParseEndpoint(arguments.listen, {}, &endpoint))
            throw RequestError("listen takes [ADDRESS:]PORT with a port from 0 to 65535, not " +
                               arguments.listen);
        debuggee = host::Debuggee::AwaitServer(
            endpoint, timeout,
            [this](const host::Endpoint& bound) {
                m_messenger.Say("console", "zjdwp-dap: waiting for the debuggee to connect to " +
                                               host::EndpointText(bound) + "\n");
            },
            nullptr, &error);
    } else if (!arguments.address.empty() || arguments.port != 0) {
        // Checked before the cast to uint16_t, which would turn 70000 into 4464. An address with
        // port 0 also ends here.
        if (arguments.port < 1 || arguments.port > 65535)
            throw RequestError("port goes from 1 to 65535, not " + std::to_string(arguments.port));
        debuggee = host::Debuggee::Attach({arguments.address, static_cast<uint16_t>(arguments.port)}, timeout,
                                          &error);
    } else {
        throw RequestError(
            "attach needs listen (\"[ADDRESS:]PORT\" to wait for the server) or address and port (of a "
            "debuggee "
            "that listens)");
    }
    if (!debuggee) throw RequestError(Sentence(error));
    StartUp(std::move(debuggee), arguments.settings, "");
    return {};
}

void Session::Trace(const SessionSettings& settings) {
    // The trace is the process's: it outlives the session that asked for it.
    static bool tracing = false;
    // An empty path ends the trace an earlier session began; the flag keeps EndTrace from being
    // called when none was started.
    if (settings.trace.empty()) {
        if (tracing) host::EndTrace();
        tracing = false;
        return;
    }
    std::string why;
    // On failure the flag keeps its earlier value, and the exception stops launch or attach before
    // a debuggee is sought.
    if (!host::TraceConnections(settings.trace, &why)) throw RequestError(why);
    tracing = true;
}

// Takes over the debuggee and returns with a started connection, or throws with m_connection empty
// again.
void Session::StartUp(std::unique_ptr<host::Debuggee> debuggee, const SessionSettings& settings,
                      const std::string& model) {
    const std::string name = debuggee->Name();
    host::SessionOptions options;
    options.suspendPolicy = JSuspendPolicy::EVENT_THREAD;
    options.unitText = settings.sourceText;
    options.sourceMap = settings.sourceMap;
    options.model = model;
    options.threadEvents = true;
    options.endAtProgramEnd = true;
    auto connection = std::make_unique<Connection>();
    connection->host = std::make_unique<host::Session>(std::move(debuggee), options,
                                                       static_cast<host::SessionListener&>(*this));
    connection->view = std::make_unique<VariableView>(connection->variables);
    // Stored before Start, because EndConnection does nothing without m_connection and could not
    // clean up after a failed start.
    m_connection = std::move(connection);
    m_configured = false;
    // These flags belong to one connection: a launch after a failed one must be able to report its
    // own end.
    m_exitedSent = m_terminatedSent = false;
    int32_t result = JResult::SUCCESS;
    if (!m_connection->host->Start(&result)) {
        EndConnection(false);
        throw RequestError(Failure("the debuggee would not report its units", result));
    }
    JVirtualMachine* vm = m_connection->vm();
    // One of the two abilities is enough to keep the announced support; it is withdrawn only when
    // both are missing.
    if (!vm->m_canWatchFieldAccess && !vm->m_canWatchFieldModification) {
        Event event;
        event.event = "capabilities";
        event.body = CapabilitiesEventBody{{{"supportsDataBreakpoints", false}}};
        m_after.push_back(event);
    }
    // Queued, so the editor reads the launch or attach response first and then, if present, the
    // capabilities event before this one. The console line below does not wait for the response.
    Event initialized;
    initialized.event = "initialized";
    m_after.push_back(initialized);
    const bool text = m_connection->units().Settings().textAvailable;
    m_messenger.Say("console", "zjdwp-dap: connected to " + zjdwp::host::Utf8(vm->m_vmName) +
                                   (text ? "" : " (no unit text: sources are named by their files)") + "\n");
}

NoBody Session::ConfigurationDone(const NoArguments&) {
    // Called only for its exception: LetStartGo uses m_connection without a check.
    Connected();
    m_configured = true;
    LetStartGo();
    return {};
}

// Needs a connection. The step is asked for only if the start's thread is known and still held,
// and entryPending is set only if the step was accepted.
void Session::LetStartGo() {
    Connection& connection = *m_connection;
    const std::vector<int64_t> held = connection.host->Held();
    const bool waits = std::find(held.begin(), held.end(), connection.startThread) != held.end();
    // The first line the start's thread runs in a unit is a step into it away.
    if (waits && connection.stopOnEntry && connection.startThread &&
        connection.host->Step(connection.startThread, JStepDepth::STEP_INTO) == JResult::SUCCESS)
        connection.entryPending = true;
    // Comes after the step request, as a thread already released could run past its first line. It
    // happens without a stop on entry too.
    connection.host->ReleaseStart();
}

// Only asks the debuggee to exit, with code 0, and leaves m_connection in place. If the debuggee
// is already gone, the request still succeeds.
NoBody Session::Terminate(const NoArguments&) {
    Connection& connection = Connected();
    if (!connection.gone) connection.host->Connection().Exit(0);
    return {};
}

// Works without a connection too: launched is then false, EndConnection returns at once, and the
// session still counts as finished.
NoBody Session::Disconnect(const DisconnectArguments& arguments) {
    const bool launched = m_connection && m_connection->host->Connection().Launched();
    // A launched debuggee does not outlive its session; an attached one is left running unless asked.
    EndConnection(launched || arguments.terminateDebuggee.value_or(false));
    m_finished = true;
    return {};
}

// Sends "exited" before "terminated", and "exited" only if there is an exit code. The flags keep a
// repeated call from sending either event twice for one connection.
void Session::SendEnd(std::optional<int> exitCode) {
    if (exitCode && !m_exitedSent) {
        m_exitedSent = true;
        m_messenger.SendEvent("exited", ExitedEventBody{*exitCode});
    }
    if (!m_terminatedSent) {
        m_terminatedSent = true;
        m_messenger.SendEvent("terminated");
    }
}

void Session::EndConnection(bool terminate) {
    if (!m_connection) return;
    // Marks the time in which the lock may be open while m_connection still points to a session
    // that is ending.
    m_ending = true;
    // The event thread takes the lock for what it reports, so the lock goes while the session ends.
    if (m_held) m_held->unlock();
    const std::optional<int> exitCode = m_connection->host->End(terminate);
    if (m_held) m_held->lock();
    // The lock is closed again before shared state changes. After the reset, Connected throws and
    // a new launch or attach is possible.
    m_connection->variables.Clear();
    m_connection.reset();
    SendEnd(exitCode);
    m_ending = false;
}

}  // namespace zdap
