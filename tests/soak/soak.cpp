// The soak run: the SoakServer debuggee's two sessions hit a breakpoint again and again for a set time. At
// each stop two to four host threads inspect the stopped debuggee through the library's interface while a
// drainer takes the events; now and then the host also toggles the breakpoint, creates a string and suspends
// a session. The host's resident size must stay flat after a warm-up, and at the end the debuggee is told
// to stop, detached from and must end well.
//
// Usage: zjdwp_soak [seconds]   (default 600). Prints the figures; exits 0 when everything held.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/command.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "tests/soak/event_drain.h"
#include "tests/soak/inspector_pool.h"
#include "tests/soak/resident_monitor.h"
#include "tests/soak/verdict.h"
#include "tests/support/host_objects.h"
#include "tests/support/kept_id.h"
#include "tests/support/sanitized.h"
#include "tests/support/watchdog.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::soak {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using test::FramePtr;
using test::FramesPtr;
using test::kSanitized;
using test::LocationPtr;
using test::Narrow;
using test::Place;
using test::PlaceOf;
using test::SameId;
using test::Take;
using test::Text;
using test::ThreadPtr;
using test::ThreadsPtr;
using test::ValuePtr;
using test::ValuesPtr;
using test::Watchdog;

// Generous bound for anything the debuggee does once: starting, connecting, stopping again, ending; and
// for one round of inspections.
constexpr milliseconds kBound{60000};
// Connect waits for the debuggee in slices of this length and looks between them whether the JVM
// has ended, so a JVM that dies at once is noticed within about a tenth of a second, not after the
// whole bound.
constexpr milliseconds kWatchSlice{100};
// Also sets the widths of the rounds: HandleStop goes through 2 up to this number of threads.
constexpr int kInspectors = 4;
constexpr milliseconds kSamplePeriod{2000};
// Report takes a tenth of the run as warm-up, no longer than this and no shorter than one sample
// period.
constexpr milliseconds kLongestWarmUp{60000};
// Ten-minute runs on the machine of the notes moved the host's resident size by 0.2 MiB at most after the
// warm-up, at about 4.4 MiB in all. The bound is forty times that and leaves room for the allocator to take a
// few huge pages more; there, a leak of 3 bytes per command or 150 bytes per stop passes it within ten
// minutes.
constexpr int64_t kResidentBound = int64_t{8} << 20;
// Judge takes the lowest of these last samples as the end figure and needs this many beyond the
// warm-up.
constexpr size_t kTailSamples = 3;
// A debuggee whose debugger went away ends by itself this long after the run should have ended.
constexpr seconds kLifetimeMargin{600};
// The exit code of a run that its watchdog ended.
constexpr int kExpired = 4;

// The same unit in the spellings that different calls use: the JNI-style signature of events and
// frames, the dotted pattern of class filters, and the name that GetFrameString gives. They are
// compared literally, so a renamed unit must be changed in each.
constexpr wchar_t kUnit[] = L"L$Ruvano/Procedure/APP/SOAK_ORDER;";
constexpr wchar_t kUnitPattern[] = L"$Ruvano.Procedure.APP.SOAK_ORDER";
constexpr wchar_t kEveryUnit[] = L"$Ruvano.*";
constexpr wchar_t kUnitName[] = L"APP.SOAK_ORDER";
constexpr wchar_t kServer[] = L"LSoakServer;";
constexpr char kServerClass[] = "SoakServer";
// SOAK_ORDER.java: the line where every local of place is set.
constexpr int32_t kStopLine = 20;
// The order matters: the first entry is the session that the breakpoint stops, the second the one
// that SuspendOtherSession suspends, and the position plus one is the session number that the
// order numbers carry.
const std::wstring kSessions[] = {L"SoakSession-1", L"SoakSession-2"};
constexpr int64_t kOrderStride = 10;  // session n places the orders n, n + 10, ...

// How often the stops do more than inspect.
constexpr int64_t kToggleEvery = 16;
// With the indexes counted from 0, strings are created at stops 3, 11, 19 and so on, and the other
// session is suspended at stops 7, 15, 23. Toggles come at 15, 31, 47, so a toggling stop also
// suspends, while a string never falls on either.
constexpr int64_t kStringEvery = 8;
constexpr int64_t kStringAt = 3;
constexpr int64_t kSuspendEvery = 8;
constexpr int64_t kSuspendAt = 7;
// The stopping session has finished an order by its second stop; the other may not have before.
constexpr int64_t kFirstStopWithLastOrder = 1;

std::string Quote(const std::wstring& text) {
    return "\"" + Narrow(text) + "\"";
}

// The number that a text of digits spells; nothing when it is not one.
std::optional<int64_t> NumberOf(const std::wstring& text) {
    // Eighteen digits at most, because 999999999999999999 still fits an int64_t; the
    // multiplication below therefore cannot overflow. Signs and blanks are refused as well.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t number = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        number = number * 10 + (c - L'0');
    }
    return number;
}

// What the acceptor thread hands back through its future. The result starts as an error, so an
// outcome that was never filled in cannot pass for a connection.
struct Accepted {
    int32_t result = JResult::TRANSPORT_ERROR;
    JVirtualMachine* vm = nullptr;
};

// A connection that closes before the handshake: an Accept waiting for the debuggee fails on it and returns.
void ConnectAndClose(uint16_t port) {
    // Failures are passed over in silence: the caller waits for Accept with a bound and reports it
    // if this connection did not bring it back.
    platform::SocketAddress address;
    if (!platform::ResolveNumeric("127.0.0.1", port, &address)) return;
    const platform::SocketHandle socket = platform::OpenStreamSocket(address.family);
    if (socket == platform::kInvalidSocket) return;
    platform::Connect(socket, address);
    platform::Close(socket);
}

// One soak from start to exit code. Run goes through Connect, Prepare and Soak, each only if the
// one before succeeded, and then through Finish and Report in either case. Failures are collected
// in m_verdict instead of being thrown: a step that returns false or null has already recorded
// why. The main thread drives the stops, while the inspectors, the event drain, the resident
// monitor and the watchdog work beside it.
class SoakRun {
  public:
    explicit SoakRun(seconds length) : m_length(length) {}

    // The whole run; 0 when everything held.
    int Run();

  private:
    bool Connect();
    bool Prepare();
    void Soak();
    // Tells the sessions to stop, at the last stop, which the detach then resumes.
    void EndSessions();
    void Finish();
    int Report();

    // The next set that suspended the debuggee; null, with the failure recorded, when none comes in time.
    EventSetPtr WaitForSet(const char* what);
    void HandleStop(JBreakpointEvent& event, int64_t index);
    void CheckRequest(const JBreakpointEvent& event);

    // What the inspectors do at every stop.
    void InspectFrames(const JBreakpointEvent& event);
    void InspectVariables(const JBreakpointEvent& event);
    void InspectThreads(const JBreakpointEvent& event);
    void InspectLastOrder(int64_t index);
    // What the stops do now and then.
    void ToggleBreakpoint();
    void CreateString(int64_t index);
    void SuspendOtherSession();

    ThreadPtr ThreadOf(const JBreakpointEvent& event);
    ThreadPtr SessionNamed(const std::wstring& session);
    // The text of a Zemlo value, or a marker saying why there is none.
    std::wstring ZemloText(JValue* value, const std::string& what);

    const seconds m_length;
    Verdict m_verdict;
    Counters m_counters;
    // Packet IDs drawn before the first and after the last command; Report derives the number of
    // commands from their distance.
    int32_t m_firstPacketId = 0;
    int32_t m_lastPacketId = 0;
    // What the run is doing now, for the watchdog's message; the texts are static.
    void Phase(const char* phase) { m_phase.store(phase, std::memory_order_release); }

    // Atomic because the watchdog's callback reads it while the main thread moves on.
    std::atomic<const char*> m_phase{"starting"};
    // The last resort of a run that stops answering: it says where the run stood, ends the debuggee and
    // ends the process, so that a soak fails rather than hangs.
    std::unique_ptr<Watchdog> m_watchdog;
    JListeningConnector* m_connector = nullptr;
    uint16_t m_port = 0;
    std::unique_ptr<platform::Process> m_jvm;
    // Not owned by a smart pointer: Finish must call Dispose on it, after everything that uses the
    // VM has been released.
    JVirtualMachine* m_vm = nullptr;
    std::unique_ptr<EventDrain> m_drain;
    std::unique_ptr<InspectorPool> m_inspectors;
    std::unique_ptr<ResidentMonitor> m_resident;
    JEventRequestManager* m_requests = nullptr;
    JReferenceType* m_unit = nullptr;
    JClassType* m_server = nullptr;
    JField* m_stopRequest = nullptr;
    // Null until Prepare creates it and again once EndSessions has deleted it; Finish takes the
    // second null as one sign of an orderly end.
    JBreakpointRequest* m_breakpoint = nullptr;
    ThreadPtr m_stopping;  // the session the breakpoint stops
    // Set by Connect when the JVM ends before it has connected, otherwise by Finish after the
    // detach.
    std::optional<platform::ExitStatus> m_jvmEnd;
    double m_soakedSeconds = 0;
};

int SoakRun::Run() {
    // The soak itself plus five bounds for what surrounds it: with the default of 600 s the
    // watchdog fires after 600 + 5 * 60 = 900 s.
    const milliseconds limit = m_length + 5 * kBound;
    m_watchdog = std::make_unique<Watchdog>(limit, [this, limit] {
        std::fprintf(stderr, "soak FAILED: the run did not end within %lld s; it was %s\n",
                     static_cast<long long>(std::chrono::duration_cast<seconds>(limit).count()),
                     m_phase.load(std::memory_order_acquire));
        std::fflush(stderr);
        if (m_jvm) m_jvm->Kill();
        // Ends the process without running destructors, which could wait for the very thread that
        // hangs.
        std::_Exit(kExpired);
    });
    m_firstPacketId = NextPacketId();
    // A failed step skips the ones after it, but not Finish, which has to release whatever was
    // built up to then.
    if (Connect() && Prepare()) Soak();
    Finish();
    m_lastPacketId = NextPacketId();
    // Disarmed before the report, so the watchdog cannot end a process whose run is already over.
    m_watchdog.reset();
    return Report();
}

// The host listens and the debuggee connects to it, so the order is fixed: the connector must be
// listening before the JVM starts, because the port goes onto the JVM's command line. Returns true
// once the VM is initialised and its request manager is at hand.
bool SoakRun::Connect() {
    Phase("connecting");
    JVirtualMachineManager* manager = nullptr;
    if (!m_verdict.Succeeds(JBootstrap::VirtualMachineManager(&manager), "VirtualMachineManager"))
        return false;
    if (!m_verdict.Check(manager->m_listeningConnectors && !manager->m_listeningConnectors->empty(),
                         "the manager has no listening connector"))
        return false;
    m_connector = (*manager->m_listeningConnectors)[0];
    // Port 0 lets the system choose a free port, which comes back in m_port, so several runs can
    // share a machine.
    if (!m_verdict.Succeeds(m_connector->StartListening(L"127.0.0.1", 0, &m_port), "StartListening"))
        return false;

    // With server=n the JVM connects out to the host, and with suspend=y it waits at VM_START
    // until it is resumed, so Prepare can set its requests before the program runs. The last
    // argument is the debuggee's own lifetime: 600 + 600 = 1200 s for a default run.
    const std::vector<std::string> argv{ZJDWP_SOAK_JAVA,
                                        "-agentlib:jdwp=transport=dt_socket,server=n,address=127.0.0.1:" +
                                            std::to_string(m_port) + ",suspend=y",
                                        "-XX:ErrorFile=/tmp/zjdwp-jvm-crash-%p.log",
                                        "-cp",
                                        ZJDWP_SOAK_CLASSES,
                                        kServerClass,
                                        std::to_string((m_length + kLifetimeMargin).count())};
    std::string error;
    m_jvm = platform::Process::Start(argv, &error);
    if (!m_verdict.Check(m_jvm != nullptr, "the JVM could not be started: " + error)) return false;

    std::promise<Accepted> promise;
    std::future<Accepted> accepted = promise.get_future();
    // The lambda owns the promise and a copy of the connector pointer and refers to nothing in
    // this object, so the thread may outlive Connect if it has to be detached. It is mutable
    // because set_value changes the captured promise.
    std::thread acceptor([connector = m_connector, promise = std::move(promise)]() mutable {
        Accepted outcome;
        outcome.result = connector->Accept(0, 0, &outcome.vm);
        promise.set_value(outcome);
    });
    // Accept has no limit of its own: watch the JVM meanwhile, so that one that cannot connect fails at once.
    const auto deadline = steady_clock::now() + kBound;
    // Ends when Accept has returned, when the JVM has exited or when the bound has passed. The
    // zero wait only polls the JVM; the pause of each turn comes from wait_for.
    while (accepted.wait_for(kWatchSlice) != std::future_status::ready && !m_jvmEnd &&
           steady_clock::now() < deadline) {
        m_jvmEnd = m_jvm->WaitFor(milliseconds(0));
    }
    // Asked again because the loop can also end through the JVM's exit or the deadline, and Accept
    // may have returned in that same moment. If it has not, the JVM is killed first, so that the
    // connection made next is the one to bring Accept back.
    if (accepted.wait_for(milliseconds(0)) != std::future_status::ready) {
        m_jvm->Kill();
        ConnectAndClose(m_port);
        if (accepted.wait_for(kBound) != std::future_status::ready) {
            // A join could block forever here, and destroying a joinable std::thread would
            // terminate the process.
            acceptor.detach();
            m_verdict.Fail("Accept did not return once the JVM was gone");
            return false;
        }
        acceptor.join();
        // The debuggee may still have connected just before it was killed; such a VM is disposed
        // of here, as m_vm never gets to hold it.
        if (JVirtualMachine* late = accepted.get().vm) late->Dispose();
        m_verdict.Fail(m_jvmEnd ? "the JVM ended before it connected" : "no JVM connected within the bound");
        return false;
    }
    acceptor.join();
    const Accepted outcome = accepted.get();
    // Stored before the checks, so that Finish releases the VM even when one of them fails.
    m_vm = outcome.vm;
    if (!m_verdict.Succeeds(outcome.result, "Accept") ||
        !m_verdict.Check(m_vm != nullptr, "Accept gave no VM"))
        return false;
    m_drain = std::make_unique<EventDrain>(m_vm, &m_counters);
    m_requests = m_vm->m_eventRequestManager;
    return m_verdict.Succeeds(m_vm->InitVM(), "InitVM") && m_verdict.Check(m_requests, "no request manager");
}

// A queue that has ended and a wait that ran out both give null; a non-zero code in ended tells
// them apart in the message. Callers only need to return, as the failure is already recorded.
EventSetPtr SoakRun::WaitForSet(const char* what) {
    int32_t ended = JResult::SUCCESS;
    EventSetPtr set = m_drain->WaitForNext(kBound, &ended);
    if (!set) {
        m_verdict.Fail(std::string("no ") + what + " within " + std::to_string(kBound.count()) + " ms" +
                       (ended ? " (the event queue ended with " + std::to_string(ended) + ")" : ""));
    }
    return set;
}

// Works in two holds of the debuggee. At VM_START it sets the class preparation requests and
// resumes; when the stopping unit is prepared, the JVM is held again and the breakpoint is set.
// Resuming comes last in both, so that neither the preparation nor the first pass over the line
// can slip by. The field that later ends the sessions is looked up in the second hold as well.
bool SoakRun::Prepare() {
    Phase("preparing the breakpoint");
    EventSetPtr start = WaitForSet("VM_START");
    if (!start ||
        !m_verdict.Check(FirstOfKind(*start, JEventKind::VM_START), "the first set holds no VM_START"))
        return false;
    // Every unit and pseudo-class passes through the decoder as it is prepared, the JVM running on; the
    // stopping unit alone holds it, for its breakpoint.
    JClassPrepareRequest* every = nullptr;
    // Unlike the request for every unit, this one keeps its default suspend policy, which is what
    // makes WaitForSet below return its set: that call yields only sets that suspended the
    // debuggee.
    JClassPrepareRequest* unit = nullptr;
    if (!m_verdict.Succeeds(m_requests->CreateClassPrepareRequest(&every), "CreateClassPrepareRequest") ||
        !m_verdict.Succeeds(every->AddClassFilter(kEveryUnit), "AddClassFilter") ||
        !m_verdict.Succeeds(every->SetSuspendPolicy(JSuspendPolicy::NONE), "SetSuspendPolicy") ||
        !m_verdict.Succeeds(every->Enable(), "Enable every unit's preparation") ||
        !m_verdict.Succeeds(m_requests->CreateClassPrepareRequest(&unit), "CreateClassPrepareRequest") ||
        !m_verdict.Succeeds(unit->AddClassFilter(kUnitPattern), "AddClassFilter") ||
        !m_verdict.Succeeds(unit->Enable(), "Enable the unit's preparation") ||
        !m_verdict.Succeeds(m_vm->Resume(), "Resume after VM_START"))
        return false;
    start.reset();

    EventSetPtr prepared = WaitForSet("preparation of SOAK_ORDER");
    if (!prepared) return false;
    // Null when the set holds no such event; the check below tests the pointer before it uses it,
    // and the || chain keeps the later calls from running.
    auto* event = dynamic_cast<JClassPrepareEvent*>(FirstOfKind(*prepared, JEventKind::CLASS_PREPARE));
    if (!m_verdict.Check(event && Text(event->Signature()) == kUnit, "the held set prepares no SOAK_ORDER") ||
        !m_verdict.Succeeds(event->ReferenceType(&m_unit), "ClassPrepareEvent.ReferenceType") ||
        !m_verdict.Succeeds(m_requests->DeleteEventRequest(unit), "DeleteEventRequest"))
        return false;
    // Only the first session stops: a stop of the whole debuggee then holds every thread exactly once, as no
    // second stop can be on its way from the other session.
    m_stopping = SessionNamed(kSessions[0]);
    // The thread filter goes on before Enable: a breakpoint enabled without it could stop the
    // second session too.
    JLocation* location = nullptr;
    if (!m_stopping ||
        !m_verdict.Succeeds(m_unit->LocationsOfLine(kStopLine, &location), "LocationsOfLine") ||
        !m_verdict.Succeeds(m_requests->CreateBreakpointRequest(location, &m_breakpoint),
                            "CreateBreakpointRequest") ||
        !m_verdict.Succeeds(m_breakpoint->AddThreadFilter(m_stopping.get()), "AddThreadFilter") ||
        !m_verdict.Succeeds(m_breakpoint->Enable(), "Enable the breakpoint"))
        return false;

    JReferenceTypeList* servers = nullptr;
    if (!m_verdict.Succeeds(m_vm->ClassesBySignature(kServer, &servers), "ClassesBySignature")) return false;
    std::unique_ptr<JReferenceTypeList> owned(servers);
    m_server = owned->empty() ? nullptr : dynamic_cast<JClassType*>((*owned)[0]);
    if (!m_verdict.Check(m_server, "SoakServer is not loaded as a class") ||
        !m_verdict.Succeeds(m_server->FieldByName(L"stopRequest", &m_stopRequest),
                            "FieldByName(stopRequest)"))
        return false;
    // Only now may the unit run, with its breakpoint enabled, so the first time the stopping
    // session reaches the line already counts as stop 0.
    return m_verdict.Succeeds(prepared->Resume(), "Resume after the preparation");
}

// Each turn takes one stop, has it inspected and resumes the debuggee. The loop ends at the first
// recorded failure, when no stop comes in time, or at the first stop handled after the deadline. A
// run thus lasts slightly longer than asked, and the soaked time is measured instead of assumed.
void SoakRun::Soak() {
    m_inspectors = std::make_unique<InspectorPool>(kInspectors);
    // Its clock starts here, so the warm-up that Report judges by covers the first stops and not
    // the connecting.
    m_resident = std::make_unique<ResidentMonitor>(kSamplePeriod);
    const auto start = steady_clock::now();
    const auto deadline = start + m_length;
    for (int64_t index = 0; !m_verdict.Failed(); ++index) {
        Phase("waiting for a stop");
        EventSetPtr set = WaitForSet("stop at the breakpoint");
        if (!set) break;
        // Points into the set, which must therefore stay alive while the inspectors use the event;
        // it is released at the end of the turn.
        auto* hit = dynamic_cast<JBreakpointEvent*>(FirstOfKind(*set, JEventKind::BREAKPOINT));
        if (!m_verdict.Check(hit, "a set without a breakpoint event came, of suspend policy " +
                                      std::to_string(set->SuspendPolicy())))
            break;
        m_verdict.Expect(set->SuspendPolicy(), JSuspendPolicy::ALL, "the stop's suspend policy");
        Phase("inspecting a stop");
        HandleStop(*hit, index);
        if (m_verdict.Failed()) break;
        if (steady_clock::now() >= deadline) {
            // The last stop stays held: detaching resumes it, and a server resumed first could end before
            // the detach is answered.
            EndSessions();
            break;
        }
        m_verdict.Succeeds(set->Resume(), "EventSet.Resume");
    }
    m_soakedSeconds = std::chrono::duration<double>(steady_clock::now() - start).count();
    // Stopped before Finish begins, so that the last samples show the soak and not the memory that
    // the teardown gives back.
    m_resident->Stop();
}

// The inspectors finish before the occasional actions run, one after the other, on the calling
// thread. This order is needed: InspectThreads expects each session to be suspended exactly once,
// which a suspension made beside it would upset, and a toggle changes the request ID. The stop
// counts as handled only when the round ended in time.
void SoakRun::HandleStop(JBreakpointEvent& event, int64_t index) {
    CheckRequest(event);
    std::vector<InspectorPool::Task> tasks{
        [this, &event] { InspectFrames(event); },
        [this, &event] { InspectVariables(event); },
        [this, &event] { InspectThreads(event); },
        [this, index] { InspectLastOrder(index); },
    };
    // Gives widths 2, 3, 4, 2, 3, 4 for the indexes 0 to 5. At width 2 the first thread looks at
    // the frames and then the threads, the second at the variables and then the last order; at
    // width 4 all four tasks run side by side.
    const int width = 2 + static_cast<int>(index % (kInspectors - 1));
    m_inspectors->Start(std::move(tasks), width);
    if (!m_inspectors->WaitForRound(kBound)) {
        m_verdict.Fail("the inspectors of stop " + std::to_string(index) + " did not end within the bound");
        // Ends every command still waiting, so that the inspectors return.
        m_vm->Invalidate();
        m_inspectors->WaitForRound(kBound);
        return;
    }
    if (index % kToggleEvery == kToggleEvery - 1) ToggleBreakpoint();
    if (index % kStringEvery == kStringAt) CreateString(index);
    if (index % kSuspendEvery == kSuspendAt) SuspendOtherSession();
    ++m_counters.stops;
}

void SoakRun::CheckRequest(const JBreakpointEvent& event) {
    // Only the stopped session hits the breakpoint, so no stop can be on its way while it is enabled anew:
    // every stop carries the request ID of the breakpoint's last Enable.
    JEventRequest* request = nullptr;
    if (!m_verdict.Succeeds(event.Request(&request), "BreakpointEvent.Request")) return;
    // Two separate checks: the ID shows that the stop belongs to the latest Enable, the pointer
    // that the library maps it back to the same request object.
    m_verdict.Check(event.RequestID() == m_breakpoint->RequestID() && request == m_breakpoint,
                    "a stop under request ID " + std::to_string(event.RequestID()) +
                        " while the breakpoint has " + std::to_string(m_breakpoint->RequestID()));
}

// Each inspector fetches a reference of its own and releases it through the ThreadPtr, so tasks
// running in parallel share none. A null result has already been recorded as a failure.
ThreadPtr SoakRun::ThreadOf(const JBreakpointEvent& event) {
    JThreadReference* thread = nullptr;
    m_verdict.Succeeds(event.Thread(&thread), "BreakpointEvent.Thread");
    m_verdict.Check(thread, "the breakpoint event gave no thread");
    return ThreadPtr(thread);
}

void SoakRun::InspectFrames(const JBreakpointEvent& event) {
    ThreadPtr thread = ThreadOf(event);
    if (!thread) return;
    int32_t count = 0;
    JStackFrameList* raw = nullptr;
    if (!m_verdict.Succeeds(thread->FrameCount(&count), "FrameCount") ||
        !m_verdict.Succeeds(thread->Frames(&raw), "Frames") || !m_verdict.Check(raw, "Frames gave no list"))
        return;
    FramesPtr frames(raw);
    // Besides comparing two commands that must agree, this makes sure that the frames 0 and 1 read
    // below exist.
    if (!m_verdict.Check(
            frames->size() == static_cast<size_t>(count) && count >= 2,
            "Frames gave " + std::to_string(frames->size()) + " frames, FrameCount " + std::to_string(count)))
        return;
    // Frame 0 is the innermost one, the stopped unit; frame 1 is the server method that called it.
    const Place top = PlaceOf(*(*frames)[0]);
    const Place caller = PlaceOf(*(*frames)[1]);
    m_verdict.Check(top.unit == kUnit && top.line == kStopLine,
                    "the top frame stands at " + Quote(top.unit) + ":" + std::to_string(top.line));
    m_verdict.Check(caller.unit == kServer, "the caller's frame stands in " + Quote(caller.unit));
    wchar_t* text = nullptr;
    if (m_verdict.Succeeds((*frames)[0]->GetFrameSignature(&text), "GetFrameSignature")) {
        const std::wstring signature = Take(text);
        m_verdict.Check(signature == kUnit, "the top frame's signature is " + Quote(signature));
    }
    if (m_verdict.Succeeds((*frames)[0]->GetFrameString(&text), "GetFrameString")) {
        const std::wstring name = Take(text);
        m_verdict.Check(name == kUnitName, "the top frame's unit is " + Quote(name));
    }
    ++m_counters.inspections;
}

// After a failure it returns a marker in angle brackets, which matches none of the expected
// values, so a caller can go on comparing without a special case. The value stays the caller's to
// release.
std::wstring SoakRun::ZemloText(JValue* value, const std::string& what) {
    auto* zemlo = dynamic_cast<JZemloValue*>(value);
    if (!m_verdict.Check(zemlo, what + " is no Zemlo value")) return L"<no Zemlo value>";
    wchar_t* text = nullptr;
    if (!m_verdict.Succeeds(zemlo->GetValue(&text), what + " GetValue")) return L"<unreadable>";
    ++m_counters.valuesRead;
    return Take(text);
}

// Reads the stopped frame's locals into maps by name and checks them against each other. The
// expected texts all follow from seq: on the first session seq could be 21, as 21 % 10 = 1; then
// item must read "Widget 21" with its quotes and qty must read 21, while day and note are the same
// for every order.
void SoakRun::InspectVariables(const JBreakpointEvent& event) {
    ThreadPtr thread = ThreadOf(event);
    if (!thread) return;
    wchar_t* text = nullptr;
    if (!m_verdict.Succeeds(thread->Name(&text), "ThreadReference.Name")) return;
    const std::wstring session = Take(text);
    const auto* named = std::find(std::begin(kSessions), std::end(kSessions), session);
    // An unknown name gives the end pointer and fails here like the second session's, so the
    // session number computed next can only be 1.
    if (!m_verdict.Check(named == std::begin(kSessions), "the stop is on thread " + Quote(session))) return;
    const int64_t sessionNumber = (named - std::begin(kSessions)) + 1;

    JStackFrame* rawFrame = nullptr;
    if (!m_verdict.Succeeds(thread->TopFrame(&rawFrame), "TopFrame") ||
        !m_verdict.Check(rawFrame, "TopFrame gave no frame"))
        return;
    FramePtr frame(rawFrame);
    JLocalVariableList* rawVariables = nullptr;
    if (!m_verdict.Succeeds(frame->VisibleVariables(&rawVariables), "VisibleVariables")) return;
    std::unique_ptr<JLocalVariableList> variables(rawVariables);
    JValueList* rawValues = nullptr;
    if (!m_verdict.Succeeds(frame->GetValues(variables.get(), &rawValues), "StackFrame.GetValues")) return;
    ValuesPtr values(rawValues);
    // The two lists are read in parallel by index below, which needs equal lengths.
    if (!m_verdict.Check(values->size() == variables->size(),
                         "GetValues gave " + std::to_string(values->size()) + " values for " +
                             std::to_string(variables->size()) + " variables"))
        return;

    std::map<std::wstring, std::wstring> texts;
    std::map<std::wstring, std::wstring> typeNames;
    for (size_t i = 0; i < variables->size(); ++i) {
        const std::wstring name = Text((*variables)[i]->m_name);
        JValue* value = (*values)[i];
        // The one local that is a plain Java string. It goes into texts but has no type name,
        // hence five texts and only four type names in the check after the loop.
        if (name == L"note") {
            auto* string = dynamic_cast<JStringReference*>(value);
            if (m_verdict.Check(string, "note is no string") &&
                m_verdict.Succeeds(string->Value(&text), "StringReference.Value")) {
                texts[name] = Take(text);
                ++m_counters.valuesRead;
            }
            continue;
        }
        texts[name] = ZemloText(value, Narrow(name));
        // ZemloText has already recorded a value of the wrong kind; here the failed cast only
        // skips the type name.
        auto* zemlo = dynamic_cast<JZemloValue*>(value);
        if (zemlo && m_verdict.Succeeds(zemlo->ValueTypeName(&text), Narrow(name) + " ValueTypeName"))
            typeNames[name] = Take(text);
    }
    const std::map<std::wstring, std::wstring> expectedTypes{{L"seq", L"NUMBER(10, 0)"},
                                                             {L"item", L"VARCHAR2(40)"},
                                                             {L"qty", L"NUMBER(10, 0)"},
                                                             {L"day", L"DATE"}};
    // Comparing the whole map catches a missing, an additional and a wrongly typed variable at
    // once; the count of texts also catches one whose type name could not be read.
    m_verdict.Check(texts.size() == 5 && typeNames == expectedTypes,
                    "the visible variables or their type names are not seq, item, qty, day and note");
    // Indexing the map adds an empty text for a name that is missing. An empty seq is no number,
    // so the checks below fail with a message and nothing is dereferenced.
    const std::wstring seq = texts[L"seq"];
    const std::optional<int64_t> order = NumberOf(seq);
    m_verdict.Check(order && *order % kOrderStride == sessionNumber,
                    "order " + Quote(seq) + " is not one of " + Narrow(session) + "'s");
    m_verdict.Check(texts[L"item"] == L"\"Widget " + seq + L"\"", "item is " + Quote(texts[L"item"]));
    m_verdict.Check(texts[L"qty"] == seq, "qty is " + Quote(texts[L"qty"]) + ", seq " + Quote(seq));
    m_verdict.Check(texts[L"day"] == L"2024-02-29", "day is " + Quote(texts[L"day"]));
    m_verdict.Check(texts[L"note"] == L"placed", "note is " + Quote(texts[L"note"]));

    // A name is matched without regard to letter case when no exact match is found; an unknown one is
    // refused.
    JLocalVariable* variable = nullptr;
    JValue* value = nullptr;
    if (m_verdict.Succeeds(frame->VisibleVariableByName(L"QTY", &variable), "VisibleVariableByName(QTY)") &&
        m_verdict.Succeeds(frame->GetValue(variable, &value), "StackFrame.GetValue")) {
        // The value came from a separate command and is released separately from the list that
        // values owns.
        ValuePtr owned(value);
        m_verdict.Check(ZemloText(owned.get(), "QTY") == seq, "QTY differs from qty");
    }
    m_verdict.Expect(frame->VisibleVariableByName(L"no_such_local", &variable), JDWPError::ILLEGAL_ARGUMENT,
                     "VisibleVariableByName(no_such_local)");
    ++m_counters.inspections;
}

// Picks the two sessions out of all the debuggee's threads by name and passes over the JVM's own.
// For each it checks the status and the suspend count, and at the end that both were there and
// that one of them is the thread of the event.
void SoakRun::InspectThreads(const JBreakpointEvent& event) {
    JThreadReferenceList* raw = nullptr;
    if (!m_verdict.Succeeds(m_vm->AllThreads(&raw), "AllThreads") ||
        !m_verdict.Check(raw, "AllThreads gave none"))
        return;
    ThreadsPtr threads(raw);
    int sessions = 0;
    bool eventThreadSeen = false;
    for (JThreadReference* thread : *threads) {
        wchar_t* text = nullptr;
        if (!m_verdict.Succeeds(thread->Name(&text), "ThreadReference.Name")) return;
        const std::wstring name = Take(text);
        if (std::find(std::begin(kSessions), std::end(kSessions), name) == std::end(kSessions)) continue;
        ++sessions;
        int32_t status = -1;
        int32_t suspended = 0;
        if (!m_verdict.Succeeds(thread->Status(&status), "ThreadReference.Status") ||
            !m_verdict.Succeeds(thread->SuspendCount(&suspended), "ThreadReference.SuspendCount"))
            return;
        // Compared by ID, because the list and the event each give their own reference to the same
        // thread.
        const bool isEventThread = SameId(thread->ThreadID(), event.ThreadID());
        eventThreadSeen = eventThreadSeen || isEventThread;
        // A thread at a breakpoint runs as far as the JVM is concerned; the other may be anywhere in its
        // loop.
        m_verdict.Check(isEventThread ? status == JThreadStatus::RUNNING
                                      : status >= JThreadStatus::RUNNING && status <= JThreadStatus::WAIT,
                        Narrow(name) + " has status " + std::to_string(status));
        m_verdict.Check(suspended == 1, Narrow(name) + " is suspended " + std::to_string(suspended) +
                                            " times at a stop of the whole debuggee");
    }
    m_verdict.Check(sessions == 2, "AllThreads lists " + std::to_string(sessions) + " sessions");
    m_verdict.Check(eventThreadSeen, "AllThreads lacks the stop's thread");
    ++m_counters.inspections;
}

// Reads the package variable g_last through the unit's class and not through a frame. It holds the
// text of the last finished order, which may come from either session, so only its form is checked
// and not whose number it is.
void SoakRun::InspectLastOrder(int64_t index) {
    JField* field = nullptr;
    JValue* raw = nullptr;
    if (!m_verdict.Succeeds(m_unit->FieldByName(L"g_last", &field), "FieldByName(g_last)") ||
        !m_verdict.Succeeds(m_unit->GetValue(field, &raw), "ReferenceType.GetValue(g_last)"))
        return;
    ValuePtr value(raw);
    auto* last = dynamic_cast<JZemloVarChar2*>(value.get());
    if (!m_verdict.Check(last, "g_last is no VARCHAR2 value")) return;
    wchar_t* text = nullptr;
    const int32_t result = last->GetValue(&text);
    // Accepted at stop 0 only, when no order may have been finished yet; from stop 1 on the same
    // result reaches the check below and counts as a failure.
    if (result == JResult::VALUE_NOT_INITIALIZED && index < kFirstStopWithLastOrder) {
        ++m_counters.inspections;
        return;
    }
    if (!m_verdict.Succeeds(result, "g_last GetValue")) return;
    ++m_counters.valuesRead;
    const std::wstring order = Take(text);
    // "Widget <n> x<n> 2024-02-29 placed", quoted.
    const std::wstring prefix = L"\"Widget ";
    // The prefix is 8 characters long with its opening quote. In "Widget 21 x21 2024-02-29 placed"
    // the search thus starts at the number and finds the blank at position 10, and substr(8, 2)
    // gives 21.
    const size_t end = order.find(L' ', prefix.size());
    const std::wstring number = order.rfind(prefix, 0) == 0 && end != std::wstring::npos
                                    ? order.substr(prefix.size(), end - prefix.size())
                                    : L"";
    // The whole text is built again from the number and compared, so both occurrences must agree.
    // A text of another shape leaves the number empty, which NumberOf refuses.
    m_verdict.Check(NumberOf(number) && order == prefix + number + L" x" + number + L" 2024-02-29 placed\"",
                    "g_last is " + Quote(order));
    ++m_counters.inspections;
}

// Runs while the debuggee is stopped, so no pass over the line is missed while the breakpoint is
// off. Enabling again must give a new request ID; CheckRequest then holds the next stop against
// that one.
void SoakRun::ToggleBreakpoint() {
    const int32_t before = m_breakpoint->RequestID();
    if (!m_verdict.Succeeds(m_breakpoint->Disable(), "Disable the breakpoint")) return;
    m_verdict.Check(!m_breakpoint->IsEnabled(), "the breakpoint is still enabled after Disable");
    if (!m_verdict.Succeeds(m_breakpoint->Enable(), "Enable the breakpoint again")) return;
    m_verdict.Check(m_breakpoint->RequestID() != before,
                    "the breakpoint enabled again got the request ID " + std::to_string(before) + " again");
    ++m_counters.toggles;
}

void SoakRun::CreateString(int64_t index) {
    // Two characters outside ASCII, which take two and three bytes in UTF-8, test the conversion
    // in both directions; the index makes each text different.
    const std::wstring text = L"soak \u00e9\u20ac " + std::to_wstring(index);
    JStringReference* string = nullptr;
    if (!m_verdict.Succeeds(m_vm->CreateString(text.c_str(), &string), "CreateString")) return;
    ValuePtr owned(string);
    wchar_t* read = nullptr;
    if (m_verdict.Succeeds(string->Value(&read), "StringReference.Value of a created string"))
        m_verdict.Check(Take(read) == text, "a created string reads back otherwise");
    ++m_counters.strings;
}

// Gives the caller a reference of its own to the first thread of that name, or null with the
// failure recorded. A thread whose name cannot be read is passed over without a record.
ThreadPtr SoakRun::SessionNamed(const std::wstring& session) {
    JThreadReferenceList* raw = nullptr;
    if (!m_verdict.Succeeds(m_vm->AllThreads(&raw), "AllThreads")) return nullptr;
    std::unique_ptr<JThreadReferenceList> threads(raw);
    ThreadPtr found;
    for (JThreadReference* thread : *threads) {
        // Takes over every entry, so that the unwanted ones are released too; the loop must
        // therefore run on after a match and not break off.
        ThreadPtr owned(thread);
        wchar_t* text = nullptr;
        if (!found && thread->Name(&text) == JResult::SUCCESS && Take(text) == session)
            found = std::move(owned);
    }
    m_verdict.Check(found != nullptr, Narrow(session) + " is not among the threads");
    return found;
}

// Adds a thread suspension on top of the stop of the whole debuggee and takes it back. The counts
// are compared with the one before: at a stop that is 1, so they should go 1, 2, 1. The count must
// be back at its old value, or the session would stay suspended when the set is resumed.
void SoakRun::SuspendOtherSession() {
    ThreadPtr other = SessionNamed(kSessions[1]);
    if (!other) return;
    int32_t before = 0;
    int32_t during = 0;
    int32_t after = 0;
    if (!m_verdict.Succeeds(other->SuspendCount(&before), "SuspendCount") ||
        !m_verdict.Succeeds(other->Suspend(), "ThreadReference.Suspend") ||
        !m_verdict.Succeeds(other->SuspendCount(&during), "SuspendCount") ||
        !m_verdict.Succeeds(other->Resume(), "ThreadReference.Resume") ||
        !m_verdict.Succeeds(other->SuspendCount(&after), "SuspendCount"))
        return;
    m_verdict.Check(during == before + 1 && after == before,
                    "suspend counts " + std::to_string(before) + ", " + std::to_string(during) + ", " +
                        std::to_string(after) + " around Suspend and Resume");
    ++m_counters.suspensions;
}

// The breakpoint goes first, so that the stopped session does not hit it again while the detach
// resumes it. Only then is the stop request written into the server's static field, with the
// debuggee still held.
void SoakRun::EndSessions() {
    Phase("ending the sessions");
    if (!m_verdict.Succeeds(m_requests->DeleteEventRequest(m_breakpoint), "DeleteEventRequest(breakpoint)"))
        return;
    m_breakpoint = nullptr;
    JStringReference* stop = nullptr;
    if (!m_verdict.Succeeds(m_vm->CreateString(L"stop", &stop), "CreateString(stop)")) return;
    // Keeps the string's reference until SetValue has been answered, and releases it on return.
    ValuePtr owned(stop);
    m_verdict.Succeeds(m_server->SetValue(m_stopRequest, stop), "ClassType.SetValue(stopRequest)");
}

// Takes down whatever the earlier steps built, so each part may be missing. The order is: leave
// the debuggee, wait for its end or kill it, let the event queue run out, release what uses the
// VM, and only then the VM itself.
void SoakRun::Finish() {
    Phase("detaching");
    // Taken before the detach: if JDispose itself fails, the JVM still gets the time to end that a
    // good run has.
    const bool wellSoFar = !m_verdict.Failed();
    if (m_vm) {
        // A deleted breakpoint alone does not show that EndSessions ran, as the pointer is also
        // null before Prepare creates it; m_server tells the two cases apart. Otherwise the
        // sessions were never asked to stop, and the connection is simply cut.
        if (wellSoFar && m_breakpoint == nullptr && m_server) {
            // Detaching resumes the sessions, which then see the stop request and end.
            m_verdict.Succeeds(m_vm->JDispose(), "JDispose");
        } else {
            m_vm->Invalidate();
        }
    }
    if (m_jvm) {
        // Only a debuggee that was told to stop can be expected to end by itself. After a failure
        // it is killed without waiting, and its exit is not judged.
        if (wellSoFar && m_vm) {
            m_jvmEnd = m_jvm->WaitFor(kBound);
            if (m_verdict.Check(m_jvmEnd.has_value(), "the JVM still runs " + std::to_string(kBound.count()) +
                                                          " ms after the detach")) {
                m_verdict.Check(!m_jvmEnd->signalled && m_jvmEnd->code == 0,
                                std::string("the JVM ended ") +
                                    (m_jvmEnd->signalled ? "by signal " : "with code ") +
                                    std::to_string(m_jvmEnd->code));
            }
        }
        m_jvm->Kill();
    }
    if (m_drain && !m_drain->WaitForEnd(kBound))
        m_verdict.Fail("the event queue did not end after the detach");
    // The pool, the drain and the thread reference all work with the VM, so they go before
    // Dispose.
    m_inspectors.reset();
    m_drain.reset();
    m_stopping.reset();
    if (m_vm) m_vm->Dispose();
    m_vm = nullptr;
    if (m_connector) m_connector->StopListening();
    m_jvm.reset();
}

std::string Mib(int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// Prints the figures even for a failed run, as they help to explain it, and gives the exit code: 0
// when nothing failed, otherwise 1. The resident size is judged only here, so this can still turn
// a good run into a failed one.
int SoakRun::Report() {
    // A tenth of the run, held between 2 s and 60 s: 600 s gives 60 s, 100 s gives 10 s, and 10 s
    // would give 1 s but is raised to 2 s.
    const milliseconds warmUp =
        std::max(kSamplePeriod, std::min(kLongestWarmUp, milliseconds(m_length) / 10));
    ResidentFigures resident;
    // Without a monitor the figures keep their defaults, whose held is true; the branches below
    // therefore ask for m_resident first.
    if (m_resident) resident = m_resident->Judge(warmUp, kTailSamples, kResidentBound);
    const auto line = [](const char* what, const std::string& figure) {
        std::printf("  %-22s %s\n", what, figure.c_str());
    };
    std::printf("soak: %lld s asked, %.0f s soaked, %d inspector threads\n",
                static_cast<long long>(m_length.count()), m_soakedSeconds, kInspectors);
    line("stops handled", std::to_string(m_counters.stops.load()));
    // The two marks used up an ID each, so the commands lie between them: marks 5 and 9 leave 6, 7
    // and 8, and 9 - 5 - 1 = 3.
    line("commands issued", std::to_string(static_cast<uint32_t>(m_lastPacketId - m_firstPacketId) - 1));
    line("event sets received", std::to_string(m_counters.eventSets.load()));
    line("events received", std::to_string(m_counters.events.load()));
    line("inspections", std::to_string(m_counters.inspections.load()));
    line("values read", std::to_string(m_counters.valuesRead.load()));
    line("breakpoint toggles", std::to_string(m_counters.toggles.load()));
    line("strings created", std::to_string(m_counters.strings.load()));
    line("sessions suspended", std::to_string(m_counters.suspensions.load()));
    if (m_resident) {
        line("RSS after warm-up", Mib(resident.warmUpBytes) + " (highest of the first " +
                                      std::to_string(warmUp.count() / 1000) + " s)");
        line("RSS at end",
             Mib(resident.endBytes) + " (lowest of the last " + std::to_string(kTailSamples) + " samples)");
        line("RSS max", Mib(resident.maxBytes) + " (" + std::to_string(resident.samples) + " samples every " +
                            std::to_string(kSamplePeriod.count() / 1000) + " s)");
    }
    if (kSanitized) {
        if (m_resident) line("RSS bound", "not judged: a sanitizer's own memory grows on its own");
    } else if (m_resident) {
        line("RSS bound", "+" + Mib(kResidentBound) + ": " + (resident.held ? "held" : "EXCEEDED"));
        if (!resident.held) m_verdict.Fail(resident.reason);
    } else {
        m_verdict.Fail("the run never got to the soak");
    }
    // A run in which nothing failed because nothing was inspected must not pass.
    if (!m_verdict.Failed() && m_counters.stops == 0) m_verdict.Fail("no stop was handled");
    if (m_verdict.Failed()) {
        // Names the first failure only, as later ones often just follow from it, and gives the
        // count of all.
        std::printf("soak FAILED: %s (%lld failures in all)\n", m_verdict.First().c_str(),
                    static_cast<long long>(m_verdict.Count()));
        return 1;
    }
    std::printf("soak passed\n");
    return 0;
}

}  // namespace
}  // namespace zjdwp::soak

int main(int argc, char** argv) {
    long long length = 600;
    // The length is assigned inside the condition, so it keeps 600 when no argument is given.
    // atoll gives 0 for text that is no number, which the lower limit turns into the usage
    // message. At the minimum of 10 s the warm-up takes 2 s, and the samples after it, one every 2
    // s, are enough for the three that the end figure needs.
    if (argc > 2 || (argc == 2 && (length = std::atoll(argv[1])) < 10)) {
        std::fprintf(stderr, "usage: %s [seconds, at least 10; default 600]\n", argv[0]);
        return 2;
    }
    return zjdwp::soak::SoakRun(std::chrono::seconds(length)).Run();
}
