// The event thread: takes every event set off the queue, keeps the units and the pending breakpoints in
// step, and turns the stops into what the person reads.
#include <cstring>

#include "tools/zdb/reasons.h"
#include "tools/zdb/session.h"
#include "tools/zdb/text.h"
#include "tools/zdb/values.h"

namespace zdb {
namespace {

ThreadID IdOf(const uint8_t* id) {
    ThreadID copy{};
    std::memcpy(copy.data(), id, copy.size());
    return copy;
}

// Falls back step by step: "APP.SHOP.stock" when the unit's name can be had, "stock" when it
// cannot, and "a variable" when the field itself is unknown.
std::string FieldName(JFieldEvent* event) {
    JField* field = nullptr;
    if (event->Field(&field) != JResult::SUCCESS || !field) return "a variable";
    JReferenceType* type = nullptr;
    std::string unit;
    wchar_t* name = nullptr;
    if (field->DeclaringType(&type) == JResult::SUCCESS && type && type->TypeName(&name) == JResult::SUCCESS)
        unit = TakeText(name) + ".";
    return unit + Utf8(field->m_name);
}

// Whether the exception's type is the one the person asked for: its whole name or the name's last parts
// (OUT_OF_STOCK and APP.SHOP.OUT_OF_STOCK name zemlo.exception.APP.SHOP.OUT_OF_STOCK).
bool NamesException(const std::string& wanted, const std::string& typeName) {
    if (wanted.empty() || EqualFolded(wanted, typeName)) return true;
    // The size test comes first because the subtraction is unsigned. OUT_OF_STOCK has 12
    // characters and zemlo.exception.APP.SHOP.OUT_OF_STOCK has 37, so index 24 must be a dot, and
    // it is. STOCK alone fails, because index 31 holds an underscore.
    return typeName.size() > wanted.size() && typeName[typeName.size() - wanted.size() - 1] == '.' &&
           EqualFolded(wanted, typeName.substr(typeName.size() - wanted.size()));
}

}  // namespace

// Body of the event thread: takes one set at a time and handles it to the end before the next. It
// stops when the session is Gone or when the queue reports an error other than NOT_FOUND.
void Session::EventLoop() {
    for (;;) {
        JEventSet* taken = nullptr;
        const int32_t result = m_vm->m_eventQueue->Remove(0, &taken);
        if (result == JResult::SUCCESS && taken) {
            HandleSet(HeldEventSet(taken));
            if (IsGone()) return;
            continue;
        }
        if (result == JDWPError::NOT_FOUND) continue;
        // Given up by zdb (detach, kill, the end of zdb): nothing more will come.
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_startSeen is set along with the state so that a Start still waiting returns at once.
        m_state = State::Gone;
        m_startSeen = true;
        m_started.notify_all();
        return;
    }
}

// Each set's suspension needs exactly one owner. Either the set is resumed here, or m_holds counts
// it and ResumeAll releases it later; losing track of one would leave the debuggee standing. Only
// a closed connection needs neither.
void Session::HandleSet(HeldEventSet set) {
    JEventIterator* iterator = nullptr;
    if (set->EventIterator(&iterator) != JResult::SUCCESS) {
        set->Resume();
        return;
    }
    Held<JEventIterator> events(iterator);
    bool stops = false, breakpoint = false;
    std::string stopText;
    ThreadID stopThread{};
    JEvent* event = nullptr;
    while (events->NextEvent(&event) == JResult::SUCCESS) {
        switch (event->EventKind()) {
            case JEventKind::VM_START: {
                auto* start = static_cast<JVMStartEvent*>(event);
                JThreadReference* thread = nullptr;
                const bool held = set->SuspendPolicy() == JSuspendPolicy::ALL;
                if (start->Thread(&thread) == JResult::SUCCESS && thread) {
                    Held<JThreadReference> owned(thread);
                    // Called outside the lock below, since SelectThread takes m_mutex itself.
                    SelectThread(IdOf(thread->ThreadID()));
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (held) {
                        ++m_holds;
                        m_state = State::Stopped;
                    }
                    m_startSeen = true;
                }
                m_started.notify_all();
                // zdb holds the start's suspension until the person continues.
                if (held) return;
                break;
            }
            case JEventKind::CLASS_PREPARE:
                // The thread that loads the unit is still suspended here. It goes on only at the
                // Resume after the loop, when the waiting breakpoints have been dealt with.
                UnitPrepared(static_cast<JClassPrepareEvent*>(event));
                break;
            case JEventKind::VM_DEATH:
                if (m_catchUp) m_catchUp();
                m_inbox.Post(Notice::Kind::Info, "The debuggee's program ended.");
                break;
            case JEventKind::VM_DISCONNECTED:
                Gone("The debuggee is gone: the connection was closed.");
                return;
            default: {
                std::string text;
                ThreadID thread{};
                if (!Describe(event, &text, &thread)) break;
                // A breakpoint at the line a step ends on tells more than the step.
                const bool isBreakpoint = event->EventKind() == JEventKind::BREAKPOINT;
                // The first stop of a set gives the text, and only the first breakpoint may
                // replace it. With a step, breakpoint 1 and breakpoint 2 in one set, the person
                // reads of breakpoint 1.
                if (!stops || (isBreakpoint && !breakpoint)) {
                    stopText = text;
                    stopThread = thread;
                }
                stops = true;
                breakpoint = breakpoint || isBreakpoint;
                break;
            }
        }
    }
    if (!stops) {
        set->Resume();
        return;
    }
    // Whatever caused the stop, an unfinished step is over. Its request would otherwise stop the
    // debuggee again during a later run.
    ClearStep();
    bool held = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // State and count change under one lock, because SuspendAll on the person's thread may
        // have stopped the debuggee first. In that case held stays false and this set is resumed
        // below.
        if (m_state == State::Running && set->SuspendPolicy() == JSuspendPolicy::ALL) {
            held = true;
            ++m_holds;
            m_state = State::Stopped;
        }
    }
    // Called without m_mutex, so the callback may take its time or ask the session for its state.
    if (m_catchUp) m_catchUp();
    if (held) {
        // The thread is chosen before the notice is posted, so that a command typed in answer to
        // it works on the thread that stopped.
        SelectThread(stopThread);
        m_inbox.Post(Notice::Kind::Stopped, stopText);
        return;
    }
    // Another thread got there while the debuggee was stopped already: told, and its suspension let go.
    m_inbox.Post(Notice::Kind::Info, "Meanwhile thread " + std::to_string(ThreadNumber(stopThread.data())) +
                                         " stopped too: " + stopText);
    set->Resume();
}

// False means the event does not stop the debuggee for the person, and HandleSet then ignores
// *text and *thread. Events that carry no thread and location fail the cast and end here.
bool Session::Describe(JEvent* event, std::string* text, ThreadID* thread) {
    auto* located = dynamic_cast<JLocatableEvent*>(event);
    if (!located) return false;
    *thread = IdOf(located->ThreadID());
    const Place place = PlaceOf(m_vm, located->LocationRecord());
    switch (event->EventKind()) {
        case JEventKind::BREAKPOINT: {
            const std::optional<Breakpoint> hit = m_breakpoints->Hit(event->RequestID());
            // A breakpoint deleted while its event was on the way stops nothing.
            if (!hit) return false;
            const std::string name =
                hit->kind == Breakpoint::Kind::TBreak ? "Temporary breakpoint " : "Breakpoint ";
            *text = StopText(name + std::to_string(hit->number), place, *m_source);
            return true;
        }
        case JEventKind::SINGLE_STEP:
            *text = StopText("", place, *m_source);
            return true;
        case JEventKind::FIELD_ACCESS:
        case JEventKind::FIELD_MODIFICATION: {
            const std::optional<Breakpoint> hit = m_breakpoints->Hit(event->RequestID());
            if (!hit) return false;
            *text =
                DescribeWatch(static_cast<JFieldEvent*>(event), *hit) + "\n" + StopText("", place, *m_source);
            return true;
        }
        case JEventKind::EXCEPTION: {
            const std::optional<Breakpoint> hit = m_breakpoints->Hit(event->RequestID());
            // The request may have been deleted while the event was under way, as with a
            // breakpoint.
            if (!hit) return false;
            bool wanted = true;
            const std::string said = DescribeException(static_cast<JExceptionEvent*>(event), *hit, &wanted);
            if (!wanted) return false;
            *text = said + "\n" + StopText("", place, *m_source);
            return true;
        }
        default:
            return false;
    }
}

// Gives the watchpoint's headline, and Describe adds the place below it. A value that cannot be
// read appears as its reason in angle brackets, so the stop is still told.
std::string Session::DescribeWatch(JFieldEvent* event, const Breakpoint& hit) {
    const std::string head = "Watchpoint " + std::to_string(hit.number) + ": " + FieldName(event);
    JValue* now = nullptr;
    const int32_t read = event->ValueCurrent(&now);
    Held<JValue> current(now);
    const std::string before = read ? "<" + Reason(read) + ">" : ValueText(now);
    // Must return before the cast below, which is valid only for a modification event. Going from
    // 5 to 3, a modification reads "changes from 5 to 3", while an access has just the one value.
    if (event->EventKind() == JEventKind::FIELD_ACCESS) return head + " is read: " + before;
    JValue* next = nullptr;
    const int32_t toBe = static_cast<JFieldModificationEvent*>(event)->ValueToBe(&next);
    Held<JValue> coming(next);
    return head + " changes from " + before + " to " + (toBe ? "<" + Reason(toBe) + ">" : ValueText(next));
}

// If the type cannot be found, typeName stays "an exception". A catchpoint without a name still
// stops then, while one that names an exception does not match.
std::string Session::DescribeException(JExceptionEvent* event, const Breakpoint& hit, bool* wanted) {
    JObjectReference* thrown = nullptr;
    std::string typeName = "an exception";
    if (event->Exception(&thrown) == JResult::SUCCESS && thrown) {
        Held<JObjectReference> object(thrown);
        JReferenceType* type = nullptr;
        wchar_t* name = nullptr;
        if (object->ReferenceType(&type) == JResult::SUCCESS && type)
            typeName = IsZemloSignature(type->m_signature) && type->TypeName(&name) == JResult::SUCCESS
                           ? TakeText(name)
                           : JavaTypeName(type->m_signature);
    }
    *wanted = NamesException(hit.exception, typeName);
    JLocation* caught = nullptr;
    std::string where = "uncaught";
    // A failed request and a missing location both leave "uncaught".
    if (event->CatchLocation(&caught) == JResult::SUCCESS && caught) {
        Held<JLocation> at(caught);
        where = "caught at " + PlaceOf(m_vm, at->Record()).Text();
    }
    return "Catchpoint " + std::to_string(hit.number) + ": " + typeName + " raised (" + where + ")";
}

void Session::UnitPrepared(JClassPrepareEvent* event) {
    JReferenceType* type = nullptr;
    // A built-in kind's pseudo-class is no unit.
    if (event->ReferenceType(&type) != JResult::SUCCESS || !type || !m_units.Add(type)) return;
    wchar_t* name = nullptr;
    if (type->TypeName(&name) != JResult::SUCCESS) return;
    // Each text that UnitLoaded returns becomes a notice of its own, and none of them stops the
    // debuggee.
    for (const std::string& told : m_breakpoints->UnitLoaded(type, TakeText(name)))
        m_inbox.Post(Notice::Kind::Info, told);
}

}  // namespace zdb
