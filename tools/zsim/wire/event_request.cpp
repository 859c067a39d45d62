/*
 * Keeps the debugger's event requests and decides which of them an event meets. Match walks them
 * in the order they were added, skips those of another kind and hands the rest to Passes, which
 * tries the modifiers in turn until one refuses. This is more than a test: Count and Step
 * modifiers are changed inside the stored request as they are tried. The list is guarded by one
 * mutex, which Match holds while it calls Passes; Passes takes no lock itself.
 */
#include "tools/zsim/wire/event_request.h"

#include <algorithm>

#include "tools/zsim/wire/object_table.h"
#include "zjdwp/constants.h"

namespace zsim {
namespace {

bool SameLocation(const WireLocation& a, const WireLocation& b) {
    return a.type == b.type && a.method == b.method && a.index == b.index;
}

// The class an event is about, for the class filters.
std::string ClassName(const EventPoint& point) {
    return point.type ? ClassNameOf(point.type->signature) : std::string();
}

// Compares the frame count now with the one the step started from. With stepFrom 2, STEP_OVER
// refuses depth 3, inside a call, and takes 2 or 1; STEP_OUT takes only 1 or less; STEP_INTO takes
// any depth.
bool PassesStep(Modifier& step, const EventPoint& point) {
    if (point.session == 0 || step.id != ObjectTable::ThreadId(point.session)) return false;
    const bool reached = step.stepDepth == JStepDepth::STEP_INTO ||
                         (step.stepDepth == JStepDepth::STEP_OVER && point.depth <= step.stepFrom) ||
                         (step.stepDepth == JStepDepth::STEP_OUT && point.depth < step.stepFrom);
    // The next step is measured from the frame just reported, so a step into a call from depth 2
    // to 3 leaves 3 as the new base.
    if (reached) step.stepFrom = point.depth;
    return reached;
}

bool PassesOne(Modifier& modifier, const EventPoint& point) {
    switch (modifier.kind) {
        case JModifierKind::Count:
            // A count of 3 refuses two events, passes the third and is then 0; this guard refuses
            // everything after that and keeps the count from going negative.
            if (modifier.count <= 0) return false;
            return --modifier.count == 0;
        case JModifierKind::Conditional:
            return true;
        case JModifierKind::ThreadOnly:
            return point.session != 0 && modifier.id == ObjectTable::ThreadId(point.session);
        case JModifierKind::ClassOnly:
            return point.type && point.type->id == modifier.id;
        case JModifierKind::ClassMatch:
            return point.type && MatchesClassPattern(ClassName(point), modifier.pattern);
        case JModifierKind::ClassExclude:
            // An event without a class passes an exclusion, while ClassMatch above refuses it.
            return !point.type || !MatchesClassPattern(ClassName(point), modifier.pattern);
        case JModifierKind::LocationOnly:
            return point.hasLocation && SameLocation(point.location, modifier.location);
        case JModifierKind::ExceptionOnly:
            if (!point.exception) return false;
            // The IDs must be equal; an exception related to the requested one does not match.
            if (modifier.id != 0 && modifier.id != point.exception->id) return false;
            return point.caught ? modifier.caught : modifier.uncaught;
        case JModifierKind::FieldOnly:
            return point.field && point.field->Id() == modifier.field;
        case JModifierKind::Step:
            return PassesStep(modifier, point);
        case JModifierKind::InstanceOnly:
            return false;  // every method is static: there is no instance to match
        case JModifierKind::SourceNameMatch:
            return point.type && point.type->unit &&
                   MatchesClassPattern(SourceNameOf(*point.type->unit), modifier.pattern);
        default:
            return false;
    }
}

}  // namespace

bool Passes(EventRequest& request, const EventPoint& point) {
    for (Modifier& modifier : request.modifiers) {
        // Stopping at the first refusal makes the order matter: a Count placed after ThreadOnly is
        // used up only by that thread's events, one placed before it by those of other threads as
        // well.
        if (!PassesOne(modifier, point)) return false;
    }
    return true;
}

int32_t EventRequests::Add(EventRequest request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The ID is taken under the same lock as the append, so the list stays in ID order and a
    // cleared request's number is not given to the next one.
    request.id = m_next++;
    m_requests.push_back(std::move(request));
    return m_requests.back().id;
}

bool EventRequests::Clear(uint8_t kind, int32_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = std::find_if(m_requests.begin(), m_requests.end(), [&](const EventRequest& request) {
        return request.kind == kind && request.id == id;
    });
    if (found == m_requests.end()) return false;
    m_requests.erase(found);
    return true;
}

void EventRequests::ClearBreakpoints() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.erase(
        std::remove_if(m_requests.begin(), m_requests.end(),
                       [](const EventRequest& request) { return request.kind == JEventKind::BREAKPOINT; }),
        m_requests.end());
}

void EventRequests::ClearAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool EventRequests::HasStep(uint64_t thread) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const EventRequest& request : m_requests) {
        for (const Modifier& modifier : request.modifiers) {
            if (modifier.kind == JModifierKind::Step && modifier.id == thread) return true;
        }
    }
    return false;
}

// Appends to hits and only ever raises policy, so the caller must set a starting value for it.
void EventRequests::Match(const EventPoint& point, std::vector<EventHit>* hits, uint8_t* policy) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (EventRequest& request : m_requests) {
        // The kind is compared first so that an event of another kind cannot use up a request's
        // count or move its step.
        if (request.kind != point.kind || !Passes(request, point)) continue;
        hits->push_back({request.kind, request.id});
        *policy = std::max(*policy, request.policy);
    }
}

}  // namespace zsim
