// The event thread: takes every event set off the queue, keeps the units and the pending breakpoints in
// step, and turns the sets that stop a thread into stops.
#include <zjdwp/host/session.h>

#include <zjdwp/host/expression.h>
#include <zjdwp/host/result_text.h>
#include <zjdwp/host/signatures.h>
#include <zjdwp/host/text.h>

namespace zjdwp::host {
namespace {

// How long the program's output already written may take to be passed on before a stop is told.
constexpr auto kCatchUpBound = std::chrono::seconds(2);
constexpr auto kProgramEndBound = std::chrono::milliseconds(5000);

// Whether the exception's type is the one asked for: its whole name or the name's last parts
// (OUT_OF_STOCK and APP.SHOP.OUT_OF_STOCK name zemlo.exception.APP.SHOP.OUT_OF_STOCK).
bool NamesException(const std::string& wanted, const std::string& typeName) {
    if (wanted.empty() || EqualsFolded(wanted, typeName)) return true;
    return typeName.size() > wanted.size() && typeName[typeName.size() - wanted.size() - 1] == '.' &&
           EqualsFolded(wanted, typeName.substr(typeName.size() - wanted.size()));
}

// The exception's message, from the first string field that carries one up its class chain.
std::optional<std::string> MessageOf(JObjectReference& exception) {
    JReferenceType* type = nullptr;
    if (exception.ReferenceType(&type) != JResult::SUCCESS) return std::nullopt;
    for (int depth = 0; type && depth < 16; ++depth) {
        for (const wchar_t* name : {L"detailMessage", L"message", L"_message"}) {
            JField* field = nullptr;
            if (type->FieldByName(name, false, &field) != JResult::SUCCESS || !field) continue;
            JValue* value = nullptr;
            if (exception.GetValue(field, &value) != JResult::SUCCESS || !value) continue;
            Owned<JValue> held(value);
            auto* string = dynamic_cast<JStringReference*>(value);
            wchar_t* text = nullptr;
            if (string && string->Value(&text) == JResult::SUCCESS) return TakeText(text);
        }
        auto* classType = dynamic_cast<JClassType*>(type);
        JClassType* super = nullptr;
        if (!classType || classType->SuperClass(&super) != JResult::SUCCESS) break;
        type = super;
    }
    return std::nullopt;
}

}  // namespace

void Session::EventLoop() {
    for (;;) {
        JEventSet* taken = nullptr;
        const int32_t result = Vm()->m_eventQueue->Remove(0, &taken);
        if (result == JResult::SUCCESS && taken) {
            OwnedEventSet set(taken);
            bool goesOn = true;
            m_listener.Serialize([&] { goesOn = HandleSet(std::move(set)); });
            if (!goesOn) break;
            continue;
        }
        if (result == JDWPError::NOT_FOUND) continue;
        break;  // VM_DEAD: the connection was given up
    }
    Ended(true);
}

void Session::Ended(bool byItself) {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_startSeen = true;
        if (m_ending || !byItself) {
            m_gone = true;
            m_started.notify_all();
            return;
        }
        m_gone = true;
    }
    m_started.notify_all();
    CatchUpOutput();
    // The exit code of a launched program that ends with its connection.
    const std::optional<int> exitCode =
        m_debuggee->Process() ? m_debuggee->Process()->WaitFor(kProgramEndBound) : std::nullopt;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_ending) return;  // the front end ends the session itself
    }
    m_listener.Serialize([&] { m_listener.OnEnd(exitCode); });
}

void Session::CatchUpOutput() {
    if (ChildProcess* process = m_debuggee->Process()) process->CatchUp(kCatchUpBound);
}

void Session::OnPrepared(JClassPrepareEvent& event) {
    JReferenceType* type = nullptr;
    if (event.ReferenceType(&type) != JResult::SUCCESS) return;
    bool added = false;
    const Unit* unit = m_units->Add(type, &added);
    if (!unit || !added) return;
    // The breakpoints first: they go out before the session that prepared the unit runs on.
    const std::vector<Breakpoint> changed = m_breakpoints->UnitLoaded(*unit);
    // What the program printed before it loaded the unit is told before the unit.
    CatchUpOutput();
    m_listener.OnUnit(*unit);
    if (!changed.empty()) m_listener.OnBreakpoints(changed);
}

void Session::Keep(int64_t thread, OwnedEventSet set, std::optional<Stop> stop, bool start) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Hold& hold = m_holds[thread];
    hold.set = std::move(set);
    hold.stop = std::move(stop);
    hold.start = start;
    m_frames.erase(thread);
}

bool Session::HandleSet(OwnedEventSet set) {
    JEventIterator* iterator = nullptr;
    if (set->EventIterator(&iterator) != JResult::SUCCESS) {
        set->Resume();
        return true;
    }
    Owned<JEventIterator> events(iterator);
    bool start = false, ended = false, stops = false;
    int64_t startThread = 0;
    Stop stop;
    JEvent* event = nullptr;
    while (events->NextEvent(&event) == JResult::SUCCESS) {
        switch (event->EventKind()) {
            case JEventKind::VM_START: {
                start = true;
                JThreadReference* thread = nullptr;
                if (static_cast<JVMStartEvent*>(event)->Thread(&thread) == JResult::SUCCESS && thread) {
                    Owned<JThreadReference> held(thread);
                    startThread = ThreadNumber(thread->ThreadID());
                }
                break;
            }
            case JEventKind::CLASS_PREPARE:
                OnPrepared(*static_cast<JClassPrepareEvent*>(event));
                break;
            case JEventKind::THREAD_START:
            case JEventKind::THREAD_DEATH: {
                const bool started = event->EventKind() == JEventKind::THREAD_START;
                JThreadReference* thread = nullptr;
                const int32_t result = started ? static_cast<JThreadStartEvent*>(event)->Thread(&thread)
                                               : static_cast<JThreadDeathEvent*>(event)->Thread(&thread);
                if (result != JResult::SUCCESS || !thread) break;
                Owned<JThreadReference> held(thread);
                m_listener.OnThread(ThreadNumber(thread->ThreadID()), started);
                break;
            }
            case JEventKind::VM_DEATH:
                CatchUpOutput();
                m_listener.OnProgramEnd();
                if (m_options.endAtProgramEnd) ended = true;
                break;
            case JEventKind::VM_DISCONNECTED:
                ended = true;
                break;
            default:
                if (Describe(*event, &stop)) stops = true;
                break;
        }
    }
    events.reset();
    if (start) {
        const bool held = set->SuspendPolicy() != JSuspendPolicy::NONE;
        // The start's suspension is the front end's to let go; it stands before Start returns.
        const bool kept = held && !stops;
        if (kept) Keep(startThread, std::move(set), std::nullopt, true);
        // Told before Start returns, so that the front end knows the start's thread from then on.
        m_listener.OnStart(startThread, held);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_startSeen = true;
        }
        m_started.notify_all();
        if (kept) return !ended;
    }
    if (!stops) {
        set->Resume();
        return !ended;
    }
    stop.allStopped = set->SuspendPolicy() == JSuspendPolicy::ALL;
    // A stop ends the steps under way: the stopping thread's, or every one where a stop stands for all. They
    // are taken now and deleted once the stop is told: a step fires once, and the person need not wait for
    // the debuggee to forget it. A step asked for meanwhile deletes them first.
    EndSteps(stop.thread, stop.allStopped);
    CatchUpOutput();
    bool standing = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        standing = stop.allStopped && (!m_holds.empty() || m_suspensions > 0);
    }
    if (standing) {
        // Another thread got there while the debuggee stood already: told, and its suspension let go.
        stop.held = false;
        m_listener.OnStop(stop);
        DeleteEndedSteps();
        set->Resume();
        return !ended;
    }
    Keep(stop.thread, std::move(set), stop, false);
    m_listener.OnStop(stop);
    DeleteEndedSteps();
    return !ended;
}

bool Session::Describe(JEvent& event, Stop* stop) {
    auto* located = dynamic_cast<JLocatableEvent*>(&event);
    if (!located) return false;
    Stop::Reason reason = Stop::Reason::Step;
    std::optional<Reached> reached;
    switch (event.EventKind()) {
        case JEventKind::BREAKPOINT:
            reason = Stop::Reason::Breakpoint;
            break;
        case JEventKind::FIELD_ACCESS:
        case JEventKind::FIELD_MODIFICATION:
            reason = Stop::Reason::Watch;
            break;
        case JEventKind::EXCEPTION:
            reason = Stop::Reason::Exception;
            break;
        case JEventKind::SINGLE_STEP:
            reason = Stop::Reason::Step;
            break;
        default:
            return false;
    }
    // A breakpoint deleted while its event was on the way stops nothing.
    if (reason != Stop::Reason::Step && !(reached = m_breakpoints->Reach(event.RequestID()))) return false;
    std::optional<ExceptionHit> exception;
    if (reason == Stop::Reason::Exception) {
        bool wanted = true;
        exception = DescribeException(static_cast<JExceptionEvent&>(event), reached->breakpoint, &wanted);
        if (!wanted) return false;
    }
    CodePlace place = PlaceOf(located->LocationRecord());
    std::optional<Breakpoint> hit;
    std::string failure;
    if (reached) {
        Breakpoint counted;
        if (!Judge(*located, *reached, place, &counted, &failure)) return false;
        hit = counted;
    }
    std::optional<WatchHit> watch;
    if (reason == Stop::Reason::Watch) watch = DescribeWatch(static_cast<JFieldEvent&>(event));
    const int64_t thread = ThreadNumber(located->ThreadID());
    if (hit) stop->hits.push_back(*hit);
    // The strongest reason tells the stop: a breakpoint at the line a step ends on tells more than the step.
    const bool first = stop->thread == 0;
    if (first || reason > stop->reason) {
        stop->reason = reason;
        stop->thread = thread;
        stop->place = std::move(place);
    }
    if (watch) stop->watch = watch;
    if (exception) stop->exception = exception;
    if (!failure.empty()) stop->conditionFailure = failure;
    return true;
}

bool Session::Judge(JLocatableEvent& event, const Reached& reached, const CodePlace& place,
                    Breakpoint* counted, std::string* failure) {
    const Breakpoint& breakpoint = reached.breakpoint;
    // The hit's own frame, read for the hit alone: the thread may go on at once.
    Owned<JStackFrame> frame;
    NameLookup lookup;
    lookup.unit = place.unit;
    const auto readFrame = [&]() -> bool {
        Owned<JThreadReference> thread(new JThreadReference(Vm(), event.ThreadID()));
        JStackFrame* top = nullptr;
        const int32_t result = thread->TopFrame(&top);
        frame.reset(top);
        if (result != JResult::SUCCESS || !top) {
            *failure = "the frame of the hit cannot be read: the debuggee answered " +
                       ResultText(result ? result : JDWPError::INTERNAL);
            return false;
        }
        lookup.frame = frame.get();
        return true;
    };
    if (reached.condition) {
        const std::string& text = reached.condition->Text();
        if (readFrame()) {
            const Evaluation held = reached.condition->Evaluate(*m_units, lookup);
            if (!held.ok)
                *failure = "the condition " + text + " cannot be evaluated: " + held.error;
            else if (held.truth == Evaluation::Truth::NotBoolean)
                *failure = "the condition " + text + " gives " + held.typeName + " " + held.text +
                           ", not TRUE or FALSE";
            else if (held.truth != Evaluation::Truth::True)
                return false;  // FALSE or NULL: the hit does not count
        }
    }
    const bool through = m_breakpoints->Count(breakpoint.number, counted);
    if (!failure->empty()) return true;
    if (!through) return false;
    if (!reached.log) return true;
    LogLine line;
    line.breakpoint = breakpoint.number;
    line.thread = ThreadNumber(event.ThreadID());
    line.place = place;
    if (!frame && !readFrame()) {
        line.text = "<" + *failure + ">";
        failure->clear();
    } else {
        line.text = reached.log->Fill(*m_units, lookup);
    }
    CatchUpOutput();
    m_listener.OnLog(line);
    return false;
}

WatchHit Session::DescribeWatch(JFieldEvent& event) {
    WatchHit watch;
    watch.read = event.EventKind() == JEventKind::FIELD_ACCESS;
    JField* field = nullptr;
    std::wstring declared;
    if (event.Field(&field) == JResult::SUCCESS && field) {
        JReferenceType* type = nullptr;
        wchar_t* name = nullptr;
        std::string unit;
        if (field->DeclaringType(&type) == JResult::SUCCESS && type &&
            type->TypeName(&name) == JResult::SUCCESS)
            unit = TakeText(name) + ".";
        watch.variable = unit + Utf8(field->m_name);
        if (field->m_signature) declared = field->m_signature;
    } else {
        watch.variable = "a variable";
    }
    JValue* now = nullptr;
    const int32_t read = event.ValueCurrent(&now);
    watch.now = read ? Value::Unreadable(read, declared) : Value::Of(Owned<JValue>(now), declared);
    if (!watch.read) {
        JValue* next = nullptr;
        const int32_t toBe = static_cast<JFieldModificationEvent&>(event).ValueToBe(&next);
        watch.toBe = toBe ? Value::Unreadable(toBe, declared) : Value::Of(Owned<JValue>(next), declared);
    }
    return watch;
}

ExceptionHit Session::DescribeException(JExceptionEvent& event, const Breakpoint& hit, bool* wanted) {
    ExceptionHit exception;
    JObjectReference* thrown = nullptr;
    if (event.Exception(&thrown) == JResult::SUCCESS && thrown) {
        Owned<JObjectReference> held(thrown);
        JReferenceType* type = nullptr;
        if (thrown->ReferenceType(&type) == JResult::SUCCESS && type && type->m_signature) {
            exception.qualifiedType = QualifiedTypeName(type->m_signature);
            wchar_t* name = nullptr;
            // A unit's display name for the debuggee's own exceptions, the class's name for others.
            exception.name =
                !UnitKindOf(type->m_signature).empty() && type->TypeName(&name) == JResult::SUCCESS
                    ? TakeText(name)
                    : ShortTypeName(type->m_signature);
        }
        exception.message = MessageOf(*thrown);
    }
    *wanted = NamesException(hit.wish.exception, exception.qualifiedType);
    JLocation* caught = nullptr;
    if (event.CatchLocation(&caught) == JResult::SUCCESS && caught) {
        Owned<JLocation> at(caught);
        exception.caught = true;
        exception.catchPlace = PlaceOf(at->Record());
    }
    return exception;
}

}  // namespace zjdwp::host
