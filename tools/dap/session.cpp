/*
 * Carries out the editor's requests against one debuggee at a time. Handle runs each request under
 * m_mutex and sends its response, then the events queued in m_after. Launch and Attach obtain a
 * debuggee and pass it to StartUp, which builds the connection and starts the event thread.
 * EndConnection takes that down for Disconnect, the destructor and a failed StartUp, giving up the
 * lock through m_held while it waits for the thread. StartUp uses the client arguments Initialize
 * stored, so initialize has to come first.
 */
#include "tools/dap/session.h"

#include <filesystem>

#include "tools/dap/request_error.h"
#include "tools/dap/text.h"

namespace zdap {
namespace {

using std::chrono::milliseconds;

// How long a debuggee that was told to end has to do so before the session stops waiting for its exit code.
constexpr milliseconds kExitWait{5000};

// The class names of the debuggee's units, and those of the built-in kinds' pseudo-classes among them.
constexpr const wchar_t* kUnitClasses = L"$Ruvano.*";
constexpr const wchar_t* kBuiltInClasses = L"$Ruvano.Builtin.*";

// Host and port of "[ADDRESS:]PORT"; the address defaults to the loopback one.
void ReadEndpoint(const std::string& text, std::string* address, uint16_t* port) {
    std::string portText = text;
    *address = "127.0.0.1";
    // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:5005"
    // has its bracket at 4, giving "::1" and "5005". Without brackets the last colon divides, and
    // text without a colon is a port alone.
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            throw RequestError("listen takes [ADDRESS:]PORT, not " + text);
        *address = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        *address = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    // The length and digit checks come first, so std::stoi sees one to five digits and can neither
    // throw nor overflow; 65535 passes and 65536 is refused. Signs and spaces, which stoi would
    // accept, fail the digit check.
    if (portText.empty() || portText.size() > 5 ||
        portText.find_first_not_of("0123456789") != std::string::npos || std::stoi(portText) > 65535)
        throw RequestError("listen takes [ADDRESS:]PORT with a port from 0 to 65535, not " + text);
    *port = static_cast<uint16_t>(std::stoi(portText));
}

milliseconds Timeout(int64_t given) {
    if (given <= 0) throw RequestError("timeout is a number of milliseconds above 0");
    return milliseconds(given);
}

}  // namespace

// Answers initialize before a debuggee is known, so this cannot depend on what its VM supports;
// StartUp corrects the data breakpoint capability afterwards.
Capabilities Session::Announced() {
    Capabilities capabilities;
    capabilities.exceptionBreakpointFilters = {
        {"caught", "Caught exceptions", "Stop where a unit raises an exception that a handler catches",
         false},
        {"uncaught", "Uncaught exceptions", "Stop where a unit raises an exception that no handler catches",
         true}};
    return capabilities;
}

// The table's entries keep this pointer, so the session must stay at one address for as long as
// the table is used.
Session::Session(Messenger& messenger) : m_messenger(messenger) {
    m_table.Add("initialize", this, &Session::Initialize);
    m_table.Add("launch", this, &Session::Launch);
    m_table.Add("attach", this, &Session::Attach);
    m_table.Add("configurationDone", this, &Session::ConfigurationDone);
    m_table.Add("disconnect", this, &Session::Disconnect);
    m_table.Add("terminate", this, &Session::Terminate);
    m_table.Add("setBreakpoints", this, &Session::SetBreakpoints);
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
    m_table.Add("exceptionInfo", this, &Session::ExceptionInfo);
    m_table.Add("continue", this, &Session::Continue);
    m_table.Add("next", this, &Session::Next);
    m_table.Add("stepIn", this, &Session::StepIn);
    m_table.Add("stepOut", this, &Session::StepOut);
    m_table.Add("pause", this, &Session::Pause);
}

Session::~Session() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_held = &lock;
    // Same rule as a disconnect without terminateDebuggee: a launched debuggee is ended, an
    // attached one is detached.
    EndConnection(m_connection && m_connection->debuggee->Launched());
    m_held = nullptr;
}

void Session::Handle(const Request& request) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Lets EndConnection, deep inside a handler, release and retake this very lock.
    m_held = &lock;
    const Response response = m_table.Answer(request);
    m_held = nullptr;
    m_messenger.Send(response);
    // The queue is emptied even when the request failed; otherwise events of a failed launch would
    // follow the response to some later request.
    std::vector<Event> after = std::move(m_after);
    m_after.clear();
    if (response.success)
        for (const Event& event : after) m_messenger.Send(event);
}

Session::Connection& Session::Connected() {
    if (!m_connection) throw RequestError("no debuggee is connected: launch or attach first");
    return *m_connection;
}

// --- Life of the session ---

Capabilities Session::Initialize(const InitializeArguments& arguments) {
    if (m_initialized) throw RequestError("the session is initialized already");
    m_client = arguments;
    m_initialized = true;
    return Announced();
}

NoBody Session::Launch(const LaunchArguments& arguments) {
    if (m_connection) throw RequestError("a debuggee is connected already");
    if (arguments.timeout <= 0) throw RequestError("timeout is a number of milliseconds above 0");
    // The callback captures the messenger rather than the session, so passing on output touches no
    // session state.
    Messenger* messenger = &m_messenger;
    std::unique_ptr<Debuggee> debuggee =
        Debuggee::Launch(arguments, [messenger](const std::string& category, const std::string& text) {
            messenger->Say(category, text);
        });
    StartUp(std::move(debuggee), arguments.settings);
    return {};
}

NoBody Session::Attach(const AttachArguments& arguments) {
    if (m_connection) throw RequestError("a debuggee is connected already");
    const milliseconds timeout = Timeout(arguments.timeout);
    std::unique_ptr<Debuggee> debuggee;
    // When both forms are given, listen wins and address and port are not looked at.
    if (!arguments.listen.empty()) {
        std::string address;
        uint16_t port = 0;
        ReadEndpoint(arguments.listen, &address, &port);
        debuggee = Debuggee::AwaitServer(address, port, timeout, [this](const std::string& endpoint) {
            m_messenger.Say("console",
                            "zjdwp-dap: waiting for the debuggee to connect to " + endpoint + "\n");
        });
    } else if (!arguments.address.empty() || arguments.port != 0) {
        // An address with port 0 is refused here too. After this check the cast to uint16_t loses
        // nothing.
        if (arguments.port < 1 || arguments.port > 65535)
            throw RequestError("port goes from 1 to 65535, not " + std::to_string(arguments.port));
        debuggee = Debuggee::Attach(arguments.address.empty() ? "127.0.0.1" : arguments.address,
                                    static_cast<uint16_t>(arguments.port), timeout);
    } else {
        throw RequestError(
            "attach needs listen (\"[ADDRESS:]PORT\" to wait for the server) or address and port (of a "
            "debuggee "
            "that listens)");
    }
    StartUp(std::move(debuggee), arguments.settings);
    return {};
}

void Session::StartUp(std::unique_ptr<Debuggee> debuggee, const SessionSettings& settings) {
    // Taken before debuggee is moved from; the move hands over ownership and leaves the VM pointer
    // as it was.
    JVirtualMachine* vm = debuggee->Vm();
    auto connection = std::make_unique<Connection>();
    const bool text = settings.sourceText && !debuggee->IsJvm();
    connection->debuggee = std::move(debuggee);
    connection->units = std::make_unique<UnitCatalog>(
        text, SourceMap(settings.sourceMap, std::filesystem::current_path().string()));
    connection->threads = std::make_unique<ThreadTable>(vm);
    // Breakpoints and data watches draw from one counter, so their ids never coincide. The counter
    // belongs to the session and runs on across connections.
    const auto nextId = [this] { return m_nextBreakpointId++; };
    BreakpointBook::Lines lines;
    lines.editorOffset = m_client.linesStartAt1 ? 0 : 1;
    connection->breakpoints = std::make_unique<BreakpointBook>(vm, *connection->units, nextId, lines);
    connection->watches = std::make_unique<DataWatches>(vm, *connection->units, nextId);
    connection->view = std::make_unique<ValueView>(connection->variables);
    m_connection = std::move(connection);
    // These flags belong to the session, not the connection, so each new connection has to reset
    // them to get its own end events.
    m_configured = false;
    m_exitedSent = m_terminatedSent = false;

    // Units announce themselves as they are prepared: the session thread that prepared one waits while the
    // breakpoints waiting for it are set.
    JEventRequestManager* manager = vm->m_eventRequestManager;
    JClassPrepareRequest* prepare = nullptr;
    // Each step runs only if the ones before succeeded, so result keeps the first failure for the
    // message. Together the filters let "$Ruvano.A" through and drop "$Ruvano.Builtin.A".
    int32_t result = manager->CreateClassPrepareRequest(&prepare);
    if (result == JResult::SUCCESS) result = prepare->AddClassFilter(kUnitClasses);
    if (result == JResult::SUCCESS) result = prepare->AddClassExclusionFilter(kBuiltInClasses);
    if (result == JResult::SUCCESS) result = prepare->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD);
    if (result == JResult::SUCCESS) result = prepare->Enable();
    if (result != JResult::SUCCESS) {
        // The connection is already stored, and left there it would make the next launch or attach
        // fail as connected already. The event thread has not started, so there is nothing to
        // join.
        EndConnection(false);
        throw RequestError(Failure("the debuggee would not report its units", result));
    }
    for (bool starts : {true, false}) {
        JEventRequest* request = nullptr;
        if (starts) {
            JThreadStartRequest* made = nullptr;
            result = manager->CreateThreadStartRequest(&made);
            request = made;
        } else {
            JThreadDeathRequest* made = nullptr;
            result = manager->CreateThreadDeathRequest(&made);
            request = made;
        }
        // Thread events suspend nothing, and a failure here is ignored rather than ending the
        // launch or attach.
        if (result == JResult::SUCCESS) result = request->SetSuspendPolicy(JSuspendPolicy::NONE);
        if (result == JResult::SUCCESS) request->Enable();  // threads are listed on demand all the same
    }
    // Units loaded before the request (a debuggee attached to while it runs).
    JReferenceTypeList* loaded = nullptr;
    // Listed only after the prepare request is enabled: the other way round, a unit prepared
    // between the two steps would be missed.
    if (vm->AllClasses(&loaded) == JResult::SUCCESS && loaded) {
        BorrowedList<JReferenceType> held(loaded);
        for (JReferenceType* type : *loaded) OnUnit(type, false);
    }
    // Either kind of watching is enough to keep data breakpoints; only when both are absent is the
    // capability withdrawn.
    if (!vm->m_canWatchFieldAccess && !vm->m_canWatchFieldModification) {
        Event event;
        event.event = "capabilities";
        event.body = CapabilitiesEventBody{{{"supportsDataBreakpoints", false}}};
        m_after.push_back(event);
    }
    // Queued rather than sent, so it follows the successful response and any capabilities event.
    Event initialized;
    initialized.event = "initialized";
    m_after.push_back(initialized);
    m_messenger.Say("console", "zjdwp-dap: connected to " + m_connection->debuggee->Name() +
                                   (text ? "" : " (no unit text: sources are named by their files)") + "\n");
    JEventQueue* queue = vm->m_eventQueue;
    // Started last, when the connection is complete. The request still holds m_mutex, so a set
    // that needs the lock waits until Handle is done.
    m_eventThread = std::thread([this, queue] { PumpEvents(queue); });
}

NoBody Session::ConfigurationDone(const NoArguments&) {
    // Called only for its exception when no debuggee is connected.
    Connected();
    m_configured = true;
    ReleaseStart();
    return {};
}

void Session::ReleaseStart() {
    // Without a held start set there is nothing to resume; the reset below makes a second call do
    // nothing.
    if (!m_connection || !m_connection->startSet) return;
    m_connection->startSet->Resume();
    m_connection->startSet.reset();
}

NoBody Session::Terminate(const NoArguments&) {
    Connection& connection = Connected();
    // Only asks the debuggee to exit; the connection stays until it is ended elsewhere.
    if (!connection.gone) connection.debuggee->Exit(0);
    return {};
}

NoBody Session::Disconnect(const DisconnectArguments& arguments) {
    // Read before EndConnection, which destroys the debuggee. Without a connection, disconnect
    // still succeeds and finishes the session.
    const bool launched = m_connection && m_connection->debuggee->Launched();
    // A launched debuggee does not outlive its session; an attached one is left running unless asked.
    EndConnection(launched || arguments.terminateDebuggee.value_or(false));
    m_finished = true;
    return {};
}

// Without an exit code, as after detaching from a debuggee that is no child process, only
// terminated is sent. The flags limit each event to one per connection, and exited goes first.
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
    // Set before the lock is released, so whoever takes the lock in the gap finds it true.
    m_ending = true;
    Debuggee& debuggee = *m_connection->debuggee;
    if (terminate)
        debuggee.Exit(0);
    else
        debuggee.Detach();
    // The event thread's wait ends with the connection; it takes the lock for a set it holds, so the lock
    // goes meanwhile.
    if (m_held) m_held->unlock();
    // Joining with the lock held would deadlock if the event thread were waiting for it. The
    // connection stays in place until the thread is gone.
    if (m_eventThread.joinable()) m_eventThread.join();
    std::optional<int> exitCode;
    if (ChildProcess* process = debuggee.Process()) {
        // A child gets 5000 ms to exit, then is killed and gets 5000 ms more, so this can take
        // about 10 seconds. If both waits fail, exitCode stays empty.
        exitCode = process->WaitFor(kExitWait);
        if (!exitCode) {
            process->Kill();
            exitCode = process->WaitFor(kExitWait);
        }
    }
    if (m_held) m_held->lock();
    m_connection->threads->DropAll();
    m_connection.reset();
    SendEnd(exitCode);
    m_ending = false;
}

}  // namespace zdap
