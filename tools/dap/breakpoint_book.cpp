/*
 * Keeps the line breakpoints asked for by the editor and turns them into event requests in the
 * debuggee. Set replaces what a source had and tries each new entry on the units already known;
 * Prepared tries the stored entries again on a unit that has just become known. Both go through
 * Apply, which looks up the line in the unit's line tables and records the request under the
 * entry's id, so that IdOf can lead an event back to its breakpoint. Entries hold debuggee lines;
 * the editor's offset is added in Set and taken off again in Describe and in messages.
 */
#include "tools/dap/breakpoint_book.h"

#include <algorithm>
#include <filesystem>

#include "tools/dap/library_objects.h"
#include "tools/dap/text.h"

namespace zdap {
namespace {

// The code lines of one routine, with the location of each line's first entry.
struct Routine {
    int64_t first = 0;
    int64_t last = 0;
    std::vector<std::pair<int64_t, JLocation*>> lines;  // the method's table owns the locations
};

// Collects the line table of each method. A method whose tables cannot be had, or that has no
// usable line, is left out, so a failure here ends up as "no code at line" in Apply.
std::vector<Routine> RoutinesOf(JReferenceType& type) {
    std::vector<Routine> routines;
    JMethodList* methods = nullptr;
    if (type.Methods(&methods) != JResult::SUCCESS || !methods) return routines;
    BorrowedList<JMethod> heldMethods(methods);
    for (JMethod* method : *methods) {
        JLocationList* locations = nullptr;
        JLineNumberList* numbers = nullptr;
        if (method->AllLineLocations(&locations) != JResult::SUCCESS || !locations) continue;
        BorrowedList<JLocation> heldLocations(locations);
        if (method->AllLineNumbers(&numbers) != JResult::SUCCESS || !numbers) continue;
        std::unique_ptr<JLineNumberList> heldNumbers(numbers);
        Routine routine;
        // The two lists run in parallel: number i belongs to location i. The shorter one sets the
        // end, and line numbers below 1 are dropped.
        for (size_t i = 0; i < numbers->size() && i < locations->size(); ++i)
            if ((*numbers)[i] > 0) routine.lines.emplace_back((*numbers)[i], (*locations)[i]);
        if (routine.lines.empty()) continue;
        // Code need not follow the order of lines. The stable sort keeps entries of one line in
        // table order: 12, 10, 12 becomes 10, 12, 12 with the earlier 12 still first, and that is
        // the one Apply takes.
        std::stable_sort(routine.lines.begin(), routine.lines.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        routine.first = routine.lines.front().first;
        routine.last = routine.lines.back().first;
        routines.push_back(routine);
    }
    return routines;
}

}  // namespace

std::optional<int32_t> BreakpointBook::ParseHitCount(const std::string& given) {
    std::string text = Trim(given);
    // The longer sign is tried first; otherwise "==3" would lose one "=" only and be refused for
    // the other.
    if (text.rfind("==", 0) == 0)
        text = Trim(text.substr(2));
    else if (text.rfind('=', 0) == 0)
        text = Trim(text.substr(1));
    // Nine digits reach 999999999 at most, which fits an int32_t, so std::stoi cannot throw. Signs
    // and inner spaces are refused too.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int32_t count = std::stoi(text);
    if (count < 1) return std::nullopt;
    return count;
}

bool BreakpointBook::Holds(const SourceEntry& source, const Unit& unit) const {
    if (source.path.empty()) return source.source.sourceReference == unit.sourceReference;
    return m_units.FileHolds(source.path, unit);
}

bool BreakpointBook::Apply(Entry& entry, Unit& unit, const SourceEntry& source) {
    // A unit that has its request gets no second one, which would stop twice at the same place.
    if (std::find(entry.units.begin(), entry.units.end(), &unit) != entry.units.end()) return true;
    // The routine that spans the line, and its first line with code from there on.
    JLocation* location = nullptr;
    int64_t line = 0;
    for (const Routine& routine : RoutinesOf(*unit.type)) {
        // A line outside the routine's span is not moved into it, so a breakpoint between two
        // routines does not slip into the next one.
        if (entry.line < routine.first || entry.line > routine.last) continue;
        for (const auto& [codeLine, at] : routine.lines) {
            if (codeLine < entry.line) continue;
            if (!location || codeLine < line) {
                location = at;
                line = codeLine;
            }
            break;
        }
    }
    if (!location) {
        // The first problem is kept when several units have no code there.
        if (entry.problem.empty())
            entry.problem = unit.displayName + " has no code at line " +
                            std::to_string(entry.line - m_lines.editorOffset);
        return false;
    }
    JBreakpointRequest* request = nullptr;
    int32_t result = m_vm->m_eventRequestManager->CreateBreakpointRequest(location, &request);
    // Policy and count are set before Enable, so that no event can come from a half-configured
    // request. Each step runs only if the one before succeeded.
    if (result == JResult::SUCCESS) result = request->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD);
    if (result == JResult::SUCCESS && entry.hitCount) result = request->AddCountFilter(*entry.hitCount);
    if (result == JResult::SUCCESS) result = request->Enable();
    if (result != JResult::SUCCESS) {
        // The request may exist although a later step failed; it is deleted because no entry will
        // hold it.
        if (request) m_vm->m_eventRequestManager->DeleteEventRequest(request);
        entry.problem = Failure("the breakpoint in " + unit.displayName + " was refused", result);
        return false;
    }
    if (!source.path.empty() && !unit.path) unit.path = source.path;
    entry.units.push_back(&unit);
    entry.requests.push_back(request);
    // Zero means no line yet. With several units the lowest line is shown: 14 in one and 13 in
    // another gives 13.
    entry.actualLine = entry.actualLine ? std::min(entry.actualLine, line) : line;
    entry.problem.clear();
    m_byRequest[request] = entry.id;
    return true;
}

Breakpoint BreakpointBook::Describe(const Entry& entry, const SourceEntry& source) const {
    Breakpoint breakpoint;
    breakpoint.id = entry.id;
    breakpoint.source = source.source;
    breakpoint.verified = !entry.requests.empty();
    // Until it takes effect the breakpoint shows the line asked for, then the line it moved to.
    breakpoint.line = (breakpoint.verified ? entry.actualLine : entry.line) - m_lines.editorOffset;
    if (!entry.refusal.empty())
        breakpoint.message = entry.refusal;
    else if (!breakpoint.verified)
        breakpoint.message = entry.problem;
    return breakpoint;
}

void BreakpointBook::Remove(Entry& entry) {
    for (JBreakpointRequest* request : entry.requests) {
        // The key goes before the request is deleted, so the map never holds a pointer to a
        // deleted request.
        m_byRequest.erase(request);
        m_vm->m_eventRequestManager->DeleteEventRequest(request);
    }
    entry.requests.clear();
    entry.units.clear();
}

std::vector<Breakpoint> BreakpointBook::Set(const Source& source,
                                            const std::vector<SourceBreakpoint>& asked) {
    SourceEntry fresh;
    fresh.source = source;
    std::string key;
    if (source.sourceReference != 0) {
        key = "#" + std::to_string(source.sourceReference);
        fresh.source.path.reset();
    } else if (source.path && !source.path->empty()) {
        fresh.path = NormalPath(*source.path, std::filesystem::current_path().string());
        key = fresh.path;
        if (fresh.source.name.empty())
            fresh.source.name = std::filesystem::path(fresh.path).filename().string();
    }
    // The old requests must go first, or the debuggee would still stop for breakpoints the editor
    // has replaced. An empty list therefore just clears the source.
    if (auto old = m_sources.find(key); old != m_sources.end()) {
        for (Entry& entry : old->second.entries) Remove(entry);
        m_sources.erase(old);
    }
    std::vector<Breakpoint> answered;
    if (key.empty()) {
        for (size_t i = 0; i < asked.size(); ++i) {
            Breakpoint breakpoint;
            breakpoint.message = "the source names neither a path nor a source reference";
            answered.push_back(breakpoint);
        }
        return answered;
    }
    for (const SourceBreakpoint& wanted : asked) {
        Entry entry;
        entry.id = m_nextId();
        entry.line = wanted.line + m_lines.editorOffset;
        if (wanted.condition && !Trim(*wanted.condition).empty())
            entry.refusal = "conditions are not supported: a breakpoint may have a hit count only";
        else if (wanted.logMessage)
            entry.refusal = "log points are not supported";
        // Runs even after a refusal above, and a bad hit count then replaces that reason.
        if (wanted.hitCondition && !Trim(*wanted.hitCondition).empty()) {
            entry.hitCount = ParseHitCount(*wanted.hitCondition);
            if (!entry.hitCount)
                entry.refusal = "a hit count is a number N of 1 or more (stop at the N-th hit), not \"" +
                                *wanted.hitCondition + "\"";
        }
        fresh.entries.push_back(entry);
    }
    // From here on the stored copy is used, since Apply must change the entries that Prepared will
    // see later; fresh has been moved from.
    SourceEntry& stored = m_sources[key] = std::move(fresh);
    std::vector<Unit*> holding;
    for (Unit* unit : m_units.All())
        if (Holds(stored, *unit)) holding.push_back(unit);
    if (stored.path.empty() && holding.empty()) {
        for (Entry& entry : stored.entries)
            entry.problem =
                "no unit of this session has source reference " + std::to_string(source.sourceReference);
    }
    for (Entry& entry : stored.entries) {
        if (!entry.refusal.empty()) continue;
        // The problem set above for an unknown source reference is kept, as that text is more
        // exact.
        if (holding.empty() && entry.problem.empty())
            entry.problem = "pending: no unit loaded yet is held by " + stored.source.name;
        for (Unit* unit : holding) Apply(entry, *unit, stored);
    }
    // Described only after all units were tried, because each of them can change the line and the
    // problem.
    for (const Entry& entry : stored.entries) answered.push_back(Describe(entry, stored));
    return answered;
}

std::vector<Breakpoint> BreakpointBook::Prepared(Unit& unit) {
    std::vector<Breakpoint> changed;
    for (auto& [key, source] : m_sources) {
        if (!Holds(source, unit)) continue;
        for (Entry& entry : source.entries) {
            if (!entry.refusal.empty()) continue;
            const size_t before = entry.requests.size();
            // Cleared so that Apply, which keeps an earlier problem, can replace the "pending"
            // text with its own.
            entry.problem.clear();
            Apply(entry, unit, source);
            // Only an entry that gained a request is reported; one without code in this unit keeps
            // its new problem silently.
            if (entry.requests.size() != before) changed.push_back(Describe(entry, source));
        }
    }
    return changed;
}

std::optional<int64_t> BreakpointBook::IdOf(const JEventRequest* request) const {
    const auto found = m_byRequest.find(request);
    if (found == m_byRequest.end()) return std::nullopt;
    return found->second;
}

}  // namespace zdap
