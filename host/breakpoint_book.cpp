#include <zjdwp/host/breakpoint_book.h>

#include <zjdwp/host/result_text.h>
#include <zjdwp/host/text.h>

#include <algorithm>
#include <filesystem>

#include "host/unit_lines.h"

namespace zjdwp::host {
namespace {

// Zemlo code only: a JVM debuggee's own classes throw and catch as they load.
constexpr const wchar_t* kUnitClasses = L"$Ruvano.*";

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string Refused(const std::string& what, int32_t result) {
    if (result == JDWPError::VM_DEAD) return what + ": the debuggee is gone";
    return what + ": the debuggee answered " + ResultText(result);
}

}  // namespace

BreakpointBook::BreakpointBook(JVirtualMachine* vm, UnitCatalog& units, int32_t suspendPolicy)
    : m_vm(vm), m_units(units), m_policy(suspendPolicy) {}

BreakpointBook::~BreakpointBook() = default;

bool BreakpointBook::Holds(const BreakpointWish& wish, const Unit& unit, int64_t* line) const {
    if (wish.kind == BreakpointWish::Kind::Watch) {
        if (!wish.signature.empty()) return unit.signature == wish.signature;
        return EqualsFolded(unit.displayName, wish.unit);
    }
    const LinePlace& place = wish.place;
    *line = place.line;
    switch (place.by) {
        case LinePlace::By::UnitName:
            return EqualsFolded(unit.displayName, place.unit);
        case LinePlace::By::UnitNumber:
            return unit.number == place.number;
        case LinePlace::By::File: {
            if (m_units.IsModel(place.path)) {
                const std::optional<ModelPlace> at = m_units.ModelPlaceAt(place.line);
                if (!at || at->kind != unit.kind || !EqualsFolded(at->displayName, unit.displayName))
                    return false;
                *line = at->line;
                return true;
            }
            const std::optional<int64_t> offset = m_units.OffsetIn(place.path, unit);
            if (!offset) return false;
            *line = place.line - *offset;
            return true;
        }
    }
    return false;
}

std::vector<std::pair<const Unit*, int64_t>> BreakpointBook::Candidates(const BreakpointWish& wish) const {
    std::vector<std::pair<const Unit*, int64_t>> found;
    for (const Unit* unit : m_units.All()) {
        int64_t line = 0;
        if (!unit->type->IsUnloaded() && Holds(wish, *unit, &line)) found.emplace_back(unit, line);
    }
    // Package bodies first: they hold the code.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return (a.first->kind == "package body") > (b.first->kind == "package body");
    });
    return found;
}

std::string BreakpointBook::PendingReason(const BreakpointWish& wish) const {
    if (wish.kind == BreakpointWish::Kind::Watch)
        return "no unit " + (wish.unit.empty() ? wish.signature : wish.unit) + " is loaded yet";
    const LinePlace& place = wish.place;
    if (place.by == LinePlace::By::File) {
        if (m_units.IsModel(place.path)) {
            if (const std::optional<ModelPlace> at = m_units.ModelPlaceAt(place.line))
                return at->displayName + " is not loaded yet";
        }
        return "no unit loaded yet is held by " + FileName(place.path);
    }
    if (place.by == LinePlace::By::UnitNumber)
        return "no unit has the number " + std::to_string(place.number);
    return "no unit " + place.unit + " is loaded yet";
}

bool BreakpointBook::Arm(Entry& entry, JEventRequest* request) {
    JEventRequestManager* manager = m_vm->m_eventRequestManager;
    const BreakpointWish& wish = entry.breakpoint.wish;
    int32_t result = request->SetSuspendPolicy(m_policy);
    if (result == JResult::SUCCESS && wish.hitCount) result = request->AddCountFilter(*wish.hitCount);
    if (result == JResult::SUCCESS && wish.enabled) result = request->Enable();
    if (result != JResult::SUCCESS) {
        manager->DeleteEventRequest(request);
        entry.breakpoint.reason = Refused("the debuggee refused the request", result);
        return false;
    }
    entry.requests.push_back(request);
    return true;
}

bool BreakpointBook::TryLine(Entry& entry, const Unit& unit, int64_t line, bool* final) {
    Breakpoint& breakpoint = entry.breakpoint;
    *final = false;
    int32_t result = JResult::SUCCESS;
    const CatalogSettings& settings = m_units.Settings();
    const UnitLines lines(unit, settings.linesFromHeader, m_units.Outline(unit), &result);
    if (result != JResult::SUCCESS) {
        breakpoint.reason = Refused("the lines of " + unit.displayName + " cannot be had", result);
        return false;
    }
    const std::optional<UnitLines::Code> code = lines.CodeFor(line);
    if (!code) {
        const LinePlace& place = breakpoint.wish.place;
        const bool ofModel = place.by == LinePlace::By::File && m_units.IsModel(place.path);
        breakpoint.reason = unit.displayName + " has no code at line " + std::to_string(place.line) +
                            (ofModel ? " of " + FileName(place.path) : "");
        breakpoint.hint = lines.Nearby(line);
        // A package's body may still bring the line.
        *final = unit.kind != "package" || ofModel;
        return false;
    }
    JBreakpointRequest* request = nullptr;
    result = m_vm->m_eventRequestManager->CreateBreakpointRequest(code->location, &request);
    if (result != JResult::SUCCESS) {
        breakpoint.reason = Refused("the breakpoint in " + unit.displayName + " was refused", result);
        return false;
    }
    if (!Arm(entry, request)) return false;
    breakpoint.line = breakpoint.line ? std::min(breakpoint.line, code->line) : code->line;
    if (breakpoint.wish.place.by == LinePlace::By::File && !m_units.IsModel(breakpoint.wish.place.path))
        m_units.Tie(unit, breakpoint.wish.place.path);
    return true;
}

bool BreakpointBook::TryWatch(Entry& entry, const Unit& unit, bool* final) {
    Breakpoint& breakpoint = entry.breakpoint;
    const BreakpointWish& wish = breakpoint.wish;
    *final = false;
    JField* field = nullptr;
    const int32_t found = unit.type->FieldByName(Wide(wish.variable).c_str(), false, &field);
    if (found != JResult::SUCCESS || !field) {
        breakpoint.reason = found == JDWPError::INVALID_FIELDID || found == JResult::SUCCESS
                                ? unit.displayName + " (" + unit.kind + ") has no variable " + wish.variable
                                : Refused("the variables of " + unit.displayName + " cannot be had", found);
        // A package body's variables are private, its package's public: either may hold it.
        *final = unit.kind != "package" && unit.kind != "package body";
        return false;
    }
    if ((wish.access && !m_vm->m_canWatchFieldAccess) ||
        (wish.modify && !m_vm->m_canWatchFieldModification)) {
        breakpoint.reason = std::string("the debuggee cannot watch variables being ") +
                            (wish.access && !m_vm->m_canWatchFieldAccess ? "read" : "written");
        *final = true;
        return false;
    }
    JEventRequestManager* manager = m_vm->m_eventRequestManager;
    const auto made = [&](int32_t result, JEventRequest* request) {
        if (result != JResult::SUCCESS) {
            breakpoint.reason = Refused("the watch of " + unit.displayName + "." + wish.variable, result);
            return false;
        }
        return Arm(entry, request);
    };
    bool armed = true;
    if (wish.access) {
        JFieldAccessRequest* request = nullptr;
        const int32_t result = manager->CreateFieldAccessRequest(field, &request);
        armed = made(result, request);
    }
    if (armed && wish.modify) {
        JFieldModificationRequest* request = nullptr;
        const int32_t result = manager->CreateFieldModificationRequest(field, &request);
        armed = made(result, request);
    }
    if (!armed) {
        Release(entry);
        return false;
    }
    return true;
}

bool BreakpointBook::SetCatch(Entry& entry) {
    const BreakpointWish& wish = entry.breakpoint.wish;
    JExceptionRequest* request = nullptr;
    JEventRequestManager* manager = m_vm->m_eventRequestManager;
    int32_t result = manager->CreateExceptionRequest(nullptr, wish.caught, wish.uncaught, &request);
    if (result == JResult::SUCCESS) {
        result = request->AddClassFilter(kUnitClasses);
        if (result != JResult::SUCCESS) manager->DeleteEventRequest(request);
    }
    if (result != JResult::SUCCESS) {
        entry.breakpoint.reason = Refused("the debuggee refused the request", result);
        return false;
    }
    return Arm(entry, request);
}

void BreakpointBook::Resolve(Entry& entry, const std::vector<std::pair<const Unit*, int64_t>>& candidates) {
    Breakpoint& breakpoint = entry.breakpoint;
    bool refused = false;
    for (const auto& [unit, line] : candidates) {
        if (std::find(breakpoint.units.begin(), breakpoint.units.end(), unit) != breakpoint.units.end())
            continue;
        bool final = false;
        const bool set = breakpoint.wish.kind == BreakpointWish::Kind::Watch
                             ? TryWatch(entry, *unit, &final)
                             : TryLine(entry, *unit, line, &final);
        if (set) {
            breakpoint.units.push_back(unit);
            // A watch watches one variable: the first unit that has it.
            if (breakpoint.wish.kind == BreakpointWish::Kind::Watch) break;
        } else if (final) {
            refused = true;
        }
    }
    if (!breakpoint.units.empty()) {
        breakpoint.status = Breakpoint::Status::Set;
        breakpoint.reason.clear();
        breakpoint.hint.clear();
    } else if (refused) {
        breakpoint.status = Breakpoint::Status::Refused;
    } else if (candidates.empty() || breakpoint.reason.empty()) {
        breakpoint.reason = PendingReason(breakpoint.wish);
    }
}

Breakpoint BreakpointBook::Add(const BreakpointWish& wish, Refusals refusals) {
    std::lock_guard<std::mutex> hold(m_mutex);
    Entry entry;
    entry.breakpoint.wish = wish;
    Breakpoint& breakpoint = entry.breakpoint;
    if (wish.kind == BreakpointWish::Kind::Catch) {
        breakpoint.status = SetCatch(entry) ? Breakpoint::Status::Set : Breakpoint::Status::Refused;
    } else if (wish.kind == BreakpointWish::Kind::Line && wish.place.by == LinePlace::By::File &&
               m_units.IsModel(wish.place.path) && !m_units.ModelPlaceAt(wish.place.line)) {
        breakpoint.status = Breakpoint::Status::Refused;
        breakpoint.reason =
            "no unit stands at line " + std::to_string(wish.place.line) + " of " + FileName(wish.place.path);
    } else {
        const auto candidates = Candidates(wish);
        Resolve(entry, candidates);
        // Where units are loaded that might yet take it, a failure to set it is no reason to wait.
        if (breakpoint.status == Breakpoint::Status::Pending && !candidates.empty() &&
            breakpoint.reason != PendingReason(wish) && refusals == Refusals::Drop)
            breakpoint.status = Breakpoint::Status::Refused;
    }
    if (breakpoint.status == Breakpoint::Status::Refused && refusals == Refusals::Drop) {
        Release(entry);
        breakpoint.number = 0;
        return breakpoint;
    }
    breakpoint.number = m_next++;
    m_entries.push_back(entry);
    return breakpoint;
}

std::vector<Breakpoint> BreakpointBook::UnitLoaded(const Unit& unit) {
    std::vector<Breakpoint> changed;
    std::lock_guard<std::mutex> hold(m_mutex);
    for (Entry& entry : m_entries) {
        Breakpoint& breakpoint = entry.breakpoint;
        if (breakpoint.status != Breakpoint::Status::Pending ||
            breakpoint.wish.kind == BreakpointWish::Kind::Catch)
            continue;
        int64_t line = 0;
        if (!Holds(breakpoint.wish, unit, &line)) continue;
        Resolve(entry, {{&unit, line}});
        if (breakpoint.status != Breakpoint::Status::Pending) changed.push_back(breakpoint);
    }
    return changed;
}

void BreakpointBook::Release(Entry& entry) {
    for (JEventRequest* request : entry.requests) m_vm->m_eventRequestManager->DeleteEventRequest(request);
    entry.requests.clear();
}

BreakpointBook::Entry* BreakpointBook::FindEntry(int number) {
    for (Entry& entry : m_entries)
        if (entry.breakpoint.number == number) return &entry;
    return nullptr;
}

bool BreakpointBook::Remove(int number) {
    std::lock_guard<std::mutex> hold(m_mutex);
    Entry* entry = FindEntry(number);
    if (!entry) return false;
    Release(*entry);
    m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
    return true;
}

void BreakpointBook::RemoveAll() {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (Entry& entry : m_entries) Release(entry);
    m_entries.clear();
}

bool BreakpointBook::Enable(int number, bool enable, int32_t* result) {
    std::lock_guard<std::mutex> hold(m_mutex);
    *result = JResult::SUCCESS;
    Entry* entry = FindEntry(number);
    if (!entry) return false;
    for (JEventRequest* request : entry->requests)
        if ((*result = enable ? request->Enable() : request->Disable()) != JResult::SUCCESS) return true;
    entry->breakpoint.wish.enabled = enable;
    return true;
}

std::optional<Breakpoint> BreakpointBook::Hit(int32_t requestID) {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        const bool reported =
            std::any_of(entry.requests.begin(), entry.requests.end(),
                        [&](JEventRequest* r) { return r->IsEnabled() && r->RequestID() == requestID; });
        if (!reported) continue;
        ++entry.breakpoint.hits;
        Breakpoint hit = entry.breakpoint;
        if (hit.wish.temporary) {
            Release(entry);
            m_entries.erase(m_entries.begin() + static_cast<long>(i));
        }
        return hit;
    }
    return std::nullopt;
}

std::optional<Breakpoint> BreakpointBook::Find(int number) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const Entry& entry : m_entries)
        if (entry.breakpoint.number == number) return entry.breakpoint;
    return std::nullopt;
}

std::vector<Breakpoint> BreakpointBook::All() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    std::vector<Breakpoint> all;
    for (const Entry& entry : m_entries) all.push_back(entry.breakpoint);
    return all;
}

std::set<int64_t> BreakpointBook::LinesIn(const Unit& unit) const {
    std::set<int64_t> lines;
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const Entry& entry : m_entries) {
        const Breakpoint& breakpoint = entry.breakpoint;
        if (breakpoint.wish.kind == BreakpointWish::Kind::Line && breakpoint.wish.enabled &&
            std::find(breakpoint.units.begin(), breakpoint.units.end(), &unit) != breakpoint.units.end())
            lines.insert(breakpoint.line);
    }
    return lines;
}

}  // namespace zjdwp::host
