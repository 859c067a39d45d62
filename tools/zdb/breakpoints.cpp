/*
 * Keeps the person's breakpoints, watchpoints and catchpoints, and the event requests that make
 * the debuggee report them. Add tries the loaded units with SetOn, or stores the entry as pending
 * when no unit has the name; UnitLoaded tries pending entries again as types load. Catchpoints
 * belong to no unit and go through SetCatch. When an event arrives, Hit finds the entry by its
 * request ID. One mutex guards the entries and the next number: the public methods that use them
 * lock it, and the helpers SetOn, SetCatch, Release and Find count on the caller holding it.
 */
#include "tools/zdb/breakpoints.h"

#include <algorithm>

#include "tools/zdb/held.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// Zemlo code only: a JVM debuggee's own classes throw and catch as they load.
constexpr const wchar_t* kZemloClasses = L"$Ruvano.*";

// " (the nearest lines with code are 7 and 9)"
std::string NearbyLines(JReferenceType* type, int32_t line) {
    JLocationList* listed = nullptr;
    if (type->AllLineLocations(&listed) != JResult::SUCCESS || !listed) return "";
    BorrowedList<JLocation> locations(listed);
    int32_t below = 0, above = 0;
    for (JLocation* location : *locations) {
        int32_t at = -1;
        // A location whose line cannot be read is passed over, as the rest can still give a useful
        // hint.
        if (location->LineNumber(&at) != JResult::SUCCESS) continue;
        if (at < line && at > below) below = at;
        if (at > line && (above == 0 || at < above)) above = at;
    }
    if (below && above)
        return " (the nearest lines with code are " + std::to_string(below) + " and " +
               std::to_string(above) + ")";
    if (below || above) return " (the nearest line with code is " + std::to_string(below + above) + ")";
    return "";
}

std::string Number(const Breakpoint& entry) {
    switch (entry.kind) {
        case Breakpoint::Kind::Watch:
            return "Watchpoint " + std::to_string(entry.number);
        case Breakpoint::Kind::Catch:
            return "Catchpoint " + std::to_string(entry.number);
        default:
            return "Breakpoint " + std::to_string(entry.number);
    }
}

}  // namespace

// Add cuts off everything up to the first space to get the place, so the text has to start with a
// single command word.
std::string Breakpoint::What() const {
    switch (kind) {
        case Kind::Break:
        case Kind::TBreak:
            return std::string(kind == Kind::Break ? "break " : "tbreak ") + unit + ":" +
                   std::to_string(line);
        case Kind::Watch:
            return "watch " + unit + "." + variable + " (" +
                   (access && modify ? "access and modify"
                    : access         ? "access"
                                     : "modify") +
                   ")";
        case Kind::Catch:
            return "catch " + (exception.empty() ? std::string("every exception") : exception) + " (" +
                   (caught && uncaught ? "caught and uncaught"
                    : caught           ? "caught"
                                       : "uncaught") +
                   ")";
    }
    return "";
}

// Takes charge of a new request: on failure it is already deleted and the reason written, so the
// caller must neither delete nor use it again. A result other than zero is an error.
bool Breakpoints::Enabled(JEventRequest* request, std::string* why) {
    JEventRequestManager* manager = m_vm->m_eventRequestManager;
    // Set before the request is enabled, so that the very first event already suspends all
    // threads.
    if (const int32_t result = request->SetSuspendPolicy(JSuspendPolicy::ALL)) {
        manager->DeleteEventRequest(request);
        *why = Reason(result);
        return false;
    }
    if (const int32_t result = request->Enable()) {
        manager->DeleteEventRequest(request);
        *why = "the debuggee refused the request: " + Reason(result);
        return false;
    }
    return true;
}

// The entry's requests and type are written only at the very end, on success. After a failure the
// entry is as it was, which lets Add try the next unit with it.
bool Breakpoints::SetOn(Breakpoint& entry, const Unit& unit, std::string* why) {
    JEventRequestManager* manager = m_vm->m_eventRequestManager;
    if (entry.kind == Breakpoint::Kind::Watch) {
        JField* field = nullptr;
        if (const int32_t result = unit.type->FieldByName(Wide(entry.variable).c_str(), false, &field)) {
            *why = result == JDWPError::INVALID_FIELDID
                       ? unit.name + " (" + unit.kind + ") has no variable " + entry.variable
                       : "the variables of " + unit.name + " cannot be had: " + Reason(result);
            return false;
        }
        // Asked before any request is made, so a debuggee lacking one of the two abilities leaves
        // nothing to undo.
        if ((entry.access && !m_vm->m_canWatchFieldAccess) ||
            (entry.modify && !m_vm->m_canWatchFieldModification)) {
            *why = std::string("the debuggee cannot watch variables being ") +
                   (entry.access && !m_vm->m_canWatchFieldAccess ? "read" : "written");
            return false;
        }
        // Reading and writing are separate events, so one watchpoint may need two requests. This
        // list holds those already enabled, to be undone if a later one fails.
        std::vector<JEventRequest*> made;
        if (entry.access) {
            JFieldAccessRequest* request = nullptr;
            if (const int32_t result = manager->CreateFieldAccessRequest(field, &request)) {
                *why = Reason(result);
                return false;
            }
            if (!Enabled(request, why)) return false;
            made.push_back(request);
        }
        if (entry.modify) {
            JFieldModificationRequest* request = nullptr;
            const int32_t result = manager->CreateFieldModificationRequest(field, &request);
            // When creating fails, the request is not passed to Enabled. When Enabled fails, it
            // has deleted this request and written the reason, so only the earlier one is left to
            // delete.
            if (result || !Enabled(request, why)) {
                if (result) *why = Reason(result);
                for (JEventRequest* earlier : made) manager->DeleteEventRequest(earlier);
                return false;
            }
            made.push_back(request);
        }
        // Both are kept under one entry, so a read and a write count as hits of the same
        // watchpoint.
        entry.requests = made;
        entry.setIn = unit.type;
        return true;
    }
    JLocation* location = nullptr;
    if (const int32_t result = unit.type->LocationsOfLine(entry.line, &location)) {
        *why = result == JDWPError::INVALID_LOCATION
                   ? unit.name + " has no code at line " + std::to_string(entry.line) +
                         NearbyLines(unit.type, entry.line)
                   : "the lines of " + unit.name + " cannot be had: " + Reason(result);
        return false;
    }
    JBreakpointRequest* request = nullptr;
    if (const int32_t result = manager->CreateBreakpointRequest(location, &request)) {
        *why = Reason(result);
        return false;
    }
    if (!Enabled(request, why)) return false;
    entry.requests = {request};
    entry.setIn = unit.type;
    return true;
}

bool Breakpoints::SetCatch(Breakpoint& entry, std::string* why) {
    JExceptionRequest* request = nullptr;
    // The null type asks for exceptions of every type; the name in entry.exception takes no part
    // in the request.
    if (const int32_t result = m_vm->m_eventRequestManager->CreateExceptionRequest(
            nullptr, entry.caught, entry.uncaught, &request)) {
        *why = Reason(result);
        return false;
    }
    if (const int32_t result = request->AddClassFilter(kZemloClasses)) {
        // Enabled has not seen this request yet, so it has to be deleted here.
        m_vm->m_eventRequestManager->DeleteEventRequest(request);
        *why = Reason(result);
        return false;
    }
    if (!Enabled(request, why)) return false;
    entry.requests = {request};
    return true;
}

bool Breakpoints::Add(Breakpoint wanted, std::string* said) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The number is used up only when the entry is stored. If the next number is 3 and the attempt
    // fails, the next breakpoint gets 3.
    wanted.number = m_nextNumber;
    std::string why;
    if (wanted.kind == Breakpoint::Kind::Catch) {
        if (!SetCatch(wanted, &why)) {
            *said = "Cannot catch exceptions: " + why + ".";
            return false;
        }
        ++m_nextNumber;
        *said = Number(wanted) + ": " + wanted.What() + ".";
        m_entries.push_back(wanted);
        return true;
    }
    const std::vector<Unit> units = m_units.Named(wanted.unit);
    std::string firstWhy;
    for (const Unit& unit : units) {
        // The first unit that accepts it wins, and the remaining ones are not tried.
        if (SetOn(wanted, unit, &why)) {
            // The name typed gives way to the unit's own name before the message is built, so the
            // person sees where it went: "break APP.SHOP:13" becomes "Breakpoint 3 at
            // APP.SHOP:13."
            wanted.unit = unit.name;
            ++m_nextNumber;
            *said = Number(wanted) + " at " + wanted.What().substr(wanted.What().find(' ') + 1) + ".";
            m_entries.push_back(wanted);
            return true;
        }
        // If no unit accepts it, the person is told the reason of the first one tried.
        if (firstWhy.empty()) firstWhy = why;
    }
    // A loaded unit that refuses ends the attempt. Only a name that no loaded unit has is kept as
    // pending.
    if (!units.empty()) {
        *said = "Cannot set it: " + firstWhy + ".";
        return false;
    }
    ++m_nextNumber;
    *said = Number(wanted) + " (" + wanted.What() + ") is pending: no unit " + wanted.unit +
            " is loaded yet; it is set when the debuggee loads one.";
    m_entries.push_back(wanted);
    return true;
}

// Returns the messages instead of printing them, and an empty list when nothing changed.
std::vector<std::string> Breakpoints::UnitLoaded(JReferenceType* type, const std::string& name) {
    std::vector<std::string> told;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Breakpoint& entry : m_entries) {
        if (!entry.Pending() || !EqualFolded(entry.unit, name)) continue;
        const Unit unit{name, UnitKindOf(type->m_signature), type};
        std::string why;
        if (SetOn(entry, unit, &why)) {
            // An earlier load may have left a reason behind, which no longer holds.
            entry.problem.clear();
            told.push_back(Number(entry) + " is set now that " + name + " is loaded: " + entry.What() + ".");
            // SetOn leaves its requests enabled, so an entry disabled while pending has to be
            // switched off again here.
            if (!entry.enabled)
                for (JEventRequest* request : entry.requests) request->Disable();
        } else if (unit.kind != "package") {
            // A package's body may still bring the line or variable.
            entry.problem = why;
            told.push_back(Number(entry) + " cannot be set: " + why + ".");
        }
    }
    return told;
}

void Breakpoints::Release(Breakpoint& entry) {
    for (JEventRequest* request : entry.requests) m_vm->m_eventRequestManager->DeleteEventRequest(request);
    entry.requests.clear();
}

// The pointer goes into m_entries and holds only until an entry is added or removed, so it must
// not outlive the lock.
Breakpoint* Breakpoints::Find(int number) {
    for (Breakpoint& entry : m_entries)
        if (entry.number == number) return &entry;
    return nullptr;
}

bool Breakpoints::Delete(int number, std::string* said) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Breakpoint* entry = Find(number);
    if (!entry) {
        *said = "There is no breakpoint " + std::to_string(number) + " (breaks lists them).";
        return false;
    }
    // The requests go first and the message is built next, because erasing the entry leaves the
    // pointer useless.
    Release(*entry);
    *said = Number(*entry) + " deleted.";
    // Entries lie side by side in the vector, so the distance from its start is the index.
    m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
    return true;
}

bool Breakpoints::DeleteAll(std::string* said) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Breakpoint& entry : m_entries) Release(entry);
    *said = m_entries.empty() ? "There are no breakpoints." : "Every breakpoint deleted.";
    // Comes after the message is chosen, since that depends on whether there were entries.
    m_entries.clear();
    return true;
}

bool Breakpoints::Enable(int number, bool enable, std::string* said) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Breakpoint* entry = Find(number);
    if (!entry) {
        *said = "There is no breakpoint " + std::to_string(number) + " (breaks lists them).";
        return false;
    }
    // A pending entry has no requests, so only its flag changes, and UnitLoaded obeys it later.
    for (JEventRequest* request : entry->requests) {
        if (const int32_t result = enable ? request->Enable() : request->Disable()) {
            *said = "Cannot " + std::string(enable ? "enable " : "disable ") + Number(*entry) + ": " +
                    Reason(result) + ".";
            return false;
        }
    }
    entry->enabled = enable;
    *said = Number(*entry) + (enable ? " enabled." : " disabled.");
    return true;
}

// Gives nothing when the ID belongs to no entry here, so the caller can tell other events apart.
std::optional<Breakpoint> Breakpoints::Hit(int32_t requestID) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Breakpoint& entry = m_entries[i];
        const bool reported =
            std::any_of(entry.requests.begin(), entry.requests.end(),
                        [&](JEventRequest* r) { return r->IsEnabled() && r->RequestID() == requestID; });
        if (!reported) continue;
        ++entry.hits;
        // Copied after the count goes up and before a temporary entry is removed, so the caller
        // sees the new count. For a temporary one the copy still lists requests that Release has
        // deleted.
        Breakpoint hit = entry;
        if (entry.kind == Breakpoint::Kind::TBreak) {
            Release(entry);
            // Erasing makes the reference and the loop's position stale, which is harmless because
            // the copy is returned at once.
            m_entries.erase(m_entries.begin() + static_cast<long>(i));
        }
        return hit;
    }
    return std::nullopt;
}

std::vector<Breakpoint> Breakpoints::All() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy, so the caller can go through it without the lock while other threads change
    // the entries.
    return m_entries;
}

// Watchpoints and catchpoints have no line and are left out. Two breakpoints on one line give a
// single number.
std::set<int32_t> Breakpoints::LinesIn(JReferenceType* type) const {
    std::set<int32_t> lines;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Breakpoint& entry : m_entries)
        if (entry.enabled && entry.setIn == type &&
            (entry.kind == Breakpoint::Kind::Break || entry.kind == Breakpoint::Kind::TBreak))
            lines.insert(entry.line);
    return lines;
}

}  // namespace zdb
