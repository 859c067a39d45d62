// The event thread: takes the debuggee's event sets off the queue and tells the editor what they mean.
#include "tools/dap/session.h"

#include "tools/dap/text.h"

namespace zdap {
namespace {

using std::chrono::milliseconds;

// Handed to the child process's WaitFor after the event loop has ended. OnConnectionEnded frees
// the session's lock for that wait, so requests are not blocked by it.
constexpr milliseconds kExitWait{5000};

// What stops a thread, strongest first: the reason the stopped event gives.
enum class StopKind { None, Step, Exception, Data, Breakpoint };

// None falls to the default, but OnEventSet asks for a reason only once it has seen another kind.
const char* ReasonOf(StopKind kind) {
    switch (kind) {
        case StopKind::Breakpoint:
            return "breakpoint";
        case StopKind::Data:
            return "data breakpoint";
        case StopKind::Exception:
            return "exception";
        case StopKind::Step:
            return "step";
        default:
            return "pause";
    }
}

// "Ljava/lang/String;" becomes "java.lang.String". A signature without the L and semicolon around
// it just has its slashes replaced, so "[I" stays "[I" and "[Ljava/lang/String;" keeps its
// bracket, L and semicolon.
std::string FullTypeName(const wchar_t* signature) {
    std::string text = Utf8(signature);
    // The size test comes first because front and back are undefined on an empty string.
    if (text.size() >= 2 && text.front() == 'L' && text.back() == ';') text = text.substr(1, text.size() - 2);
    for (char& c : text)
        if (c == '/') c = '.';
    return text;
}

// The exception's message, from the first string field that carries one up its class chain.
std::optional<std::string> MessageOf(JObjectReference& exception) {
    JReferenceType* type = nullptr;
    if (exception.ReferenceType(&type) != JResult::SUCCESS) return std::nullopt;
    // The walk starts at the exception's own class and goes up at most 16 classes. A null type,
    // which a class without a superclass can leave, ends it too.
    for (int depth = 0; type && depth < 16; ++depth) {
        // The three names are tried on one class before the next class up, so a "_message" in a
        // subclass wins over a "detailMessage" in its superclass.
        for (const wchar_t* name : {L"detailMessage", L"message", L"_message"}) {
            JField* field = nullptr;
            if (type->FieldByName(name, false, &field) != JResult::SUCCESS || !field) continue;
            JValue* value = nullptr;
            if (exception.GetValue(field, &value) != JResult::SUCCESS || !value) continue;
            Owned<JValue> held(value);
            // A field of one of these names that is no string gives null here, and the search goes
            // on to the next name.
            auto* string = dynamic_cast<JStringReference*>(value);
            wchar_t* text = nullptr;
            if (string && string->Value(&text) == JResult::SUCCESS) return TakeText(text);
        }
        auto* type_ = dynamic_cast<JClassType*>(type);
        JClassType* super = nullptr;
        // A type that is no class has no superclass to follow, so the search ends without a
        // message.
        if (!type_ || type_->SuperClass(&super) != JResult::SUCCESS) break;
        type = super;
    }
    return std::nullopt;
}

}  // namespace

// Remove is called without the session's lock, so requests are handled while the thread waits;
// OnEventSet takes the lock for one set at a time. The loop ends on a failure other than
// NOT_FOUND, or when OnEventSet returns false.
void Session::PumpEvents(JEventQueue* queue) {
    for (;;) {
        JEventSet* taken = nullptr;
        const int32_t result = queue->Remove(0, &taken);
        if (result != JResult::SUCCESS || !taken) {
            if (result == JDWPError::NOT_FOUND) continue;
            break;  // VM_DEAD: the connection was given up
        }
        // The set's ownership goes along: OnEventSet keeps it for as long as the thread must
        // stand, or resumes it.
        if (!OnEventSet(EventSetPtr(taken))) break;
    }
    OnConnectionEnded();
}

void Session::OnConnectionEnded() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_ending || !m_connection) return;  // disconnect tells the editor itself
    // Marked before the wait below, so that a request handled meanwhile, such as Threads, sees
    // that the debuggee has gone.
    m_connection->gone = true;
    ChildProcess* process = m_connection->debuggee->Process();
    lock.unlock();
    // Only EndConnection frees the connection, and it joins this thread first.
    std::optional<int> exitCode = process ? process->WaitFor(kExitWait) : std::nullopt;
    lock.lock();
    // A disconnect may have begun while the lock was free, so the test from above is made again
    // before anything is sent.
    if (m_ending) return;
    SendEnd(exitCode);
}

// Runs under the session's lock. A type that Add gives no unit for, or one already in the catalog,
// is passed over, so repeated calls announce nothing twice.
void Session::OnUnit(JReferenceType* type, bool tell) {
    bool added = false;
    Unit* unit = m_connection->units->Add(type, &added);
    if (!unit || !added) return;
    // The breakpoints first: one set by a local file ties the unit to that file.
    const std::vector<Breakpoint> changed = m_connection->breakpoints->Prepared(*unit);
    // With tell false the new source goes unannounced, but breakpoints that changed because of it
    // are still sent below.
    if (tell)
        m_messenger.SendEvent("loadedSource",
                              LoadedSourceEventBody{"new", m_connection->units->SourceOf(*unit)});
    for (const Breakpoint& breakpoint : changed)
        m_messenger.SendEvent("breakpoint", BreakpointEventBody{"changed", breakpoint});
}

ExceptionInfoBody Session::DescribeException(JExceptionEvent& event) {
    ExceptionInfoBody info;
    JObjectReference* thrown = nullptr;
    std::string where;
    JLocation* location = nullptr;
    if (event.Location(&location) == JResult::SUCCESS && location) {
        Owned<JLocation> held(location);
        Unit* unit = UnitAt(*location);
        // Stays at -1 when the line cannot be read, and the text then names the unit alone.
        int32_t line = -1;
        location->LineNumber(&line);
        if (unit) where = unit->displayName + (line > 0 ? " line " + std::to_string(ToEditorLine(line)) : "");
    }
    JLocation* catchLocation = nullptr;
    // A null catch location means that no handler was found; a failed call counts as uncaught too.
    const bool caught = event.CatchLocation(&catchLocation) == JResult::SUCCESS && catchLocation;
    Owned<JLocation> heldCatch(catchLocation);
    info.breakMode = caught ? "always" : "unhandled";
    ExceptionDetails details;
    if (event.Exception(&thrown) == JResult::SUCCESS && thrown) {
        Owned<JObjectReference> held(thrown);
        JReferenceType* type = nullptr;
        if (thrown->ReferenceType(&type) == JResult::SUCCESS && type && type->m_signature) {
            // A unit's display name for the debuggee's own exceptions, the class's name for others.
            wchar_t* name = nullptr;
            // KindOf gives an empty kind for a signature that is no unit's. If TypeName fails for
            // a unit, the name is made from its signature instead.
            const bool unit = !UnitCatalog::KindOf(Utf8(type->m_signature)).empty();
            info.exceptionId = unit && type->TypeName(&name) == JResult::SUCCESS
                                   ? TakeText(name)
                                   : ValueView::SignatureTypeName(type->m_signature);
            details.typeName = FullTypeName(type->m_signature);
        }
        details.message = MessageOf(*thrown);
    }
    // Covers an event whose exception object, type or signature could not be had: the id is never
    // empty.
    if (info.exceptionId.empty()) info.exceptionId = "exception";
    std::string description = info.exceptionId;
    if (details.message) description += ": " + *details.message;
    description += caught ? " (caught" : " (uncaught";
    if (!where.empty()) description += ", raised in " + where;
    description += ")";
    info.description = description;
    info.details = details;
    return info;
}

// One set may hold several events, so the loop only notes what they mean, and what happens to the
// set is decided once, after it. A set that stops a thread is stored with that thread's hold, an
// early VM_START is kept for configurationDone, and the rest are resumed. The lock is held
// throughout.
bool Session::OnEventSet(EventSetPtr set) {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_ending || !m_connection) return true;
    Connection& connection = *m_connection;
    JEventIterator* iterator = nullptr;
    if (set->EventIterator(&iterator) != JResult::SUCCESS) return true;
    bool start = false, ended = false;
    StopKind stop = StopKind::None;
    const uint8_t* stopThread = nullptr;
    StoppedEventBody stopped;
    std::optional<ExceptionInfoBody> exception;
    JEvent* event = nullptr;
    while (iterator->NextEvent(&event) == JResult::SUCCESS) {
        JEventRequest* request = nullptr;
        event->Request(&request);
        StopKind kind = StopKind::None;
        switch (event->EventKind()) {
            case JEventKind::VM_START:
                start = true;
                break;
            case JEventKind::VM_DEATH:
            case JEventKind::VM_DISCONNECTED:
                // The rest of the set is still handled; only the return value tells PumpEvents to
                // finish.
                ended = true;
                break;
            case JEventKind::CLASS_PREPARE: {
                JReferenceType* type = nullptr;
                if (static_cast<JClassPrepareEvent*>(event)->ReferenceType(&type) == JResult::SUCCESS)
                    OnUnit(type, true);
                break;
            }
            case JEventKind::THREAD_START:
            case JEventKind::THREAD_DEATH: {
                JThreadReference* thread = nullptr;
                const int32_t result = event->EventKind() == JEventKind::THREAD_START
                                           ? static_cast<JThreadStartEvent*>(event)->Thread(&thread)
                                           : static_cast<JThreadDeathEvent*>(event)->Thread(&thread);
                // Leaves the switch, not the loop: the other events of the set are still read.
                if (result != JResult::SUCCESS || !thread) break;
                Owned<JThreadReference> held(thread);
                const bool started = event->EventKind() == JEventKind::THREAD_START;
                m_messenger.SendEvent("thread",
                                      ThreadEventBody{started ? "started" : "exited",
                                                      connection.threads->IdOf(thread->ThreadID())});
                break;
            }
            case JEventKind::BREAKPOINT:
                kind = StopKind::Breakpoint;
                // A request that the book has no id for still stops the thread, just without a
                // breakpoint number.
                if (auto id = connection.breakpoints->IdOf(request)) stopped.hitBreakpointIds.push_back(*id);
                break;
            case JEventKind::FIELD_ACCESS:
            case JEventKind::FIELD_MODIFICATION:
                kind = StopKind::Data;
                // When several watches are hit in one set, all their ids are reported, and the
                // description is the last one's.
                if (auto hit = connection.watches->HitOf(request)) {
                    stopped.hitBreakpointIds.push_back(hit->id);
                    stopped.description =
                        hit->variable +
                        (event->EventKind() == JEventKind::FIELD_ACCESS ? " is read" : " is written");
                }
                break;
            case JEventKind::EXCEPTION:
                kind = StopKind::Exception;
                exception = DescribeException(*static_cast<JExceptionEvent*>(event));
                break;
            case JEventKind::SINGLE_STEP:
                kind = StopKind::Step;
                break;
            default:
                break;
        }
        if (kind != StopKind::None) {
            // The cast holds because the kinds that set a stop (breakpoint, field access and
            // modification, exception, step) are all locatable events.
            stopThread = static_cast<JLocatableEvent*>(event)->ThreadID();
            // The enum's order decides, not the events' order: a step that lands on a breakpoint
            // gives Step and Breakpoint, and is reported as "breakpoint" whichever comes first.
            if (kind > stop) stop = kind;
        }
    }
    iterator->Dispose();
    if (stop != StopKind::None && stopThread) {
        const int64_t threadId = connection.threads->IdOf(stopThread);
        // Whatever stopped the thread, its step is over. Left in place, a step cut short by a
        // breakpoint could report a second stop after the next continue.
        DeleteStep(threadId);
        stopped.reason = ReasonOf(stop);
        stopped.threadId = threadId;
        // The policy must be read before the set is moved into the hold below.
        stopped.allThreadsStopped = set->SuspendPolicy() == JSuspendPolicy::ALL;
        if (exception) {
            // Replaces a watch's description when both are in the set, even if the reason names
            // the stronger stop.
            stopped.description = "Paused on exception";
            stopped.text = exception->description;
        }
        // The hold now owns the set, which keeps the thread suspended until it is released.
        // ExceptionInfo later answers from the exception stored with it.
        Hold& held = connection.threads->Stop(threadId, std::move(set), false);
        held.exception = exception;
        m_messenger.SendEvent("stopped", stopped);
    } else if (start && !m_configured) {
        connection.startSet = std::move(set);  // configurationDone lets the debuggee run
    } else {
        set->Resume();
    }
    return !ended;
}

}  // namespace zdap
