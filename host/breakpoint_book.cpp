/*
 * Keeps the breakpoints, watches and catches a host wishes for, and arms event requests in the
 * debuggee for them. Add compiles the condition and log message, collects the loaded units that
 * fit and lets Resolve arm them; a wish no unit takes yet stays pending until UnitLoaded offers a
 * new one. When an event comes in, Reach finds the entry by request ID, and Count tallies the hit
 * and tells whether to stop. Methods that walk the entries lock m_mutex, which is not recursive,
 * so the helpers they call expect it held and must not lock it.
 */
#include <zjdwp/host/breakpoint_book.h>

#include <zjdwp/host/result_text.h>
#include <zjdwp/host/text.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "host/unit_lines.h"

namespace zjdwp::host {
namespace {

// Zemlo code only: a JVM debuggee's own classes throw and catch as they load.
constexpr const wchar_t* kUnitClasses = L"$Ruvano.*";

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// APP.SHOP of APP.SHOP.BOOK; empty for a name of one part.
std::string OwnerOf(const std::string& routine) {
    const size_t dot = routine.rfind('.');
    return dot == std::string::npos ? "" : routine.substr(0, dot);
}

// BOOK of APP.SHOP.BOOK; a name without a dot comes back whole.
std::string LastPart(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Gives "A", "A and B" or "A, B and C". The first name is tested before the last, so a single one
// gets no "and".
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Only words the failure; setting the status is left to the caller.
std::string Refused(const std::string& what, int32_t result) {
    if (result == JDWPError::VM_DEAD) return what + ": the debuggee is gone";
    return what + ": the debuggee answered " + ResultText(result);
}

}  // namespace

BreakpointBook::BreakpointBook(JVirtualMachine* vm, UnitCatalog& units, int32_t suspendPolicy)
    : m_vm(vm), m_units(units), m_policy(suspendPolicy) {}

// Deletes no request in the debuggee: that is done by Remove and RemoveAll.
BreakpointBook::~BreakpointBook() = default;

// Tells whether the unit is one the wish means and, for a line, translates it into the unit's own
// count. The line means something only when the answer is true, and a watch does not write it.
bool BreakpointBook::Holds(const BreakpointWish& wish, const Unit& unit, int64_t* line) const {
    if (wish.kind == BreakpointWish::Kind::Watch) {
        // A signature, when given, decides alone and must match exactly; the name is compared
        // without regard to case.
        if (!wish.signature.empty()) return unit.signature == wish.signature;
        return EqualsFolded(unit.displayName, wish.unit);
    }
    const LinePlace& place = wish.place;
    *line = place.line;
    switch (place.by) {
        case LinePlace::By::UnitName:
            return EqualsFolded(unit.displayName, place.unit);
        // The routine APP.SHOP.BOOK fits a unit with the path APP.SHOP.BOOK as well as one with
        // the path APP.SHOP.
        case LinePlace::By::Routine:
            // The unit itself, or the unit that holds the routine.
            return EqualsFolded(unit.path, place.routine) || EqualsFolded(unit.path, OwnerOf(place.routine));
        case LinePlace::By::UnitNumber:
            return unit.number == place.number;
        case LinePlace::By::File: {
            // A model's line names one unit, so both kind and name must agree with it, and the
            // line becomes the one within that unit.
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
        // Types that were unloaded stay in the catalog, but no request could be set in them.
        if (!unit->type->IsUnloaded() && Holds(wish, *unit, &line)) found.emplace_back(unit, line);
    }
    // Package bodies first: they hold the code.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // True sorts before false here, and the sort is stable, so the other units keep the
        // catalog's order. It matters most to a watch, which stops at the first unit that has the
        // variable.
        return (a.first->kind == "package body") > (b.first->kind == "package body");
    });
    return found;
}

// Add also compares this text with an entry's reason to tell waiting for a unit from a failed try,
// so the same wish must give the same words in both places.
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
    if (place.by == LinePlace::By::Routine) return "no routine " + place.routine + " is loaded yet";
    return "no unit " + place.unit + " is loaded yet";
}

// Takes the request over: it ends up in the entry or, on failure, is deleted here, so callers must
// not touch it after a false. The policy and the count filter come before Enable because JDWP
// sends them along with the request when it is set.
bool BreakpointBook::Arm(Entry& entry, JEventRequest* request) {
    JEventRequestManager* manager = m_vm->m_eventRequestManager;
    const BreakpointWish& wish = entry.breakpoint.wish;
    int32_t result = request->SetSuspendPolicy(m_policy);
    const std::optional<int32_t> count = DebuggeeCount(wish);
    if (result == JResult::SUCCESS && count) result = request->AddCountFilter(*count);
    // A disabled wish still gets its request, left off, so that Enable can switch it on later
    // without looking for the place again.
    if (result == JResult::SUCCESS && wish.enabled) result = request->Enable();
    if (result != JResult::SUCCESS) {
        manager->DeleteEventRequest(request);
        entry.breakpoint.reason = Refused("the debuggee refused the request", result);
        return false;
    }
    entry.requests.push_back(request);
    return true;
}

// The return value tells whether the unit took the breakpoint. When it did not, final tells
// whether waiting is pointless; left false, a later unit may still bring the line.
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
        // The message names the line as the wish gave it, whereas the hint is looked up by the
        // unit's own line.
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
    // Zero means no line yet; after that the lowest one stays. Units that answer 14 and then 12
    // leave 12.
    breakpoint.line = breakpoint.line ? std::min(breakpoint.line, code->line) : code->line;
    // The file is tied to the unit only once a request is armed there. A model needs no tie, as
    // its lines are mapped to units by the catalog.
    if (breakpoint.wish.place.by == LinePlace::By::File && !m_units.IsModel(breakpoint.wish.place.path))
        m_units.Tie(unit, breakpoint.wish.place.path);
    return true;
}

// Same contract as TryLine, but the place is a routine, which may have several starts in one unit.
// The wish names either the unit itself or something inside it, and the two are looked up
// differently.
bool BreakpointBook::TryRoutine(Entry& entry, const Unit& unit, bool* final) {
    Breakpoint& breakpoint = entry.breakpoint;
    const std::string& routine = breakpoint.wish.place.routine;
    *final = false;
    int32_t result = JResult::SUCCESS;
    const UnitLines lines(unit, m_units.Settings().linesFromHeader, m_units.Outline(unit), &result);
    if (result != JResult::SUCCESS) {
        breakpoint.reason = Refused("the routines of " + unit.displayName + " cannot be had", result);
        return false;
    }
    const bool whole = EqualsFolded(unit.path, routine);
    const bool ofPackage = unit.kind == "package" || unit.kind == "package body";
    std::vector<UnitLines::Code> starts;
    // A package's name alone picks no routine, so the answer lists those it has. Only the body
    // makes this final; after a package's declaration the body may still be offered.
    if (whole && ofPackage) {
        const std::vector<std::string> names = lines.RoutineNames();
        breakpoint.reason =
            unit.displayName + " is a " + unit.kind + ", not a routine" +
            (names.empty() ? "" : ": name one of its routines, " + unit.displayName + "." + Listed(names));
        *final = unit.kind == "package body";
        return false;
    }
    if (whole) {
        // A unit's own routine is named like the unit; a class of a JVM's names its own.
        starts = lines.RoutineStarts(LastPart(unit.displayName));
        if (starts.empty())
            for (const std::string& name : lines.RoutineNames())
                for (const UnitLines::Code& code : lines.RoutineStarts(name)) starts.push_back(code);
    } else {
        // Only the last part is looked up, since Holds has already matched the rest against the
        // unit's path.
        starts = lines.RoutineStarts(LastPart(routine));
    }
    if (starts.empty()) {
        const std::vector<std::string> names = lines.RoutineNames();
        breakpoint.reason = unit.displayName + " has no routine " + LastPart(routine) +
                            (names.empty() || whole ? "" : " (its routines: " + Listed(names) + ")");
        // A package body holds all its routines; a local unit of another kind may still load.
        *final = unit.kind == "package body" || whole;
        return false;
    }
    bool set = false;
    // One armed start is enough for success. A start that is refused leaves its reason behind,
    // which Resolve clears if another one was armed.
    for (const UnitLines::Code& code : starts) {
        JBreakpointRequest* request = nullptr;
        result = m_vm->m_eventRequestManager->CreateBreakpointRequest(code.location, &request);
        if (result != JResult::SUCCESS) {
            breakpoint.reason = Refused("the breakpoint in " + unit.displayName + " was refused", result);
            continue;
        }
        if (!Arm(entry, request)) continue;
        // The first armed start sets the line and later ones can only lower it: starts at 30 and
        // 12 leave 12.
        breakpoint.line = set ? std::min(breakpoint.line, code.line) : code.line;
        set = true;
    }
    return set;
}

// Arms up to two requests for one variable, one for reads and one for writes. Either all that the
// wish asks for are armed or none stays.
bool BreakpointBook::TryWatch(Entry& entry, const Unit& unit, bool* final) {
    Breakpoint& breakpoint = entry.breakpoint;
    const BreakpointWish& wish = breakpoint.wish;
    *final = false;
    JField* field = nullptr;
    const int32_t found = unit.type->FieldByName(Wide(wish.variable).c_str(), false, &field);
    if (found != JResult::SUCCESS || !field) {
        // Success without a field counts as a missing variable, just like INVALID_FIELDID; any
        // other result means the question itself failed.
        breakpoint.reason = found == JDWPError::INVALID_FIELDID || found == JResult::SUCCESS
                                ? unit.displayName + " (" + unit.kind + ") has no variable " + wish.variable
                                : Refused("the variables of " + unit.displayName + " cannot be had", found);
        // A package body's variables are private, its package's public: either may hold it.
        *final = unit.kind != "package" && unit.kind != "package body";
        return false;
    }
    // What the debuggee can watch is a property of the whole virtual machine, so no other unit
    // would change the answer and the refusal is final.
    if ((wish.access && !m_vm->m_canWatchFieldAccess) ||
        (wish.modify && !m_vm->m_canWatchFieldModification)) {
        breakpoint.reason = std::string("the debuggee cannot watch variables being ") +
                            (wish.access && !m_vm->m_canWatchFieldAccess ? "read" : "written");
        *final = true;
        return false;
    }
    JEventRequestManager* manager = m_vm->m_eventRequestManager;
    // The common ending of both kinds of request: a failed creation gives the reason, a good one
    // goes to Arm, which owns it from then on.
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
        // Takes back a read request that was armed before the write request failed. Nothing else
        // is lost, as Resolve ends a watch at its first unit.
        Release(entry);
        return false;
    }
    return true;
}

// Depends on no unit, so it is asked for at once and is never pending. The class filter goes on
// before Arm, which may enable the request.
bool BreakpointBook::SetCatch(Entry& entry) {
    const BreakpointWish& wish = entry.breakpoint.wish;
    JExceptionRequest* request = nullptr;
    JEventRequestManager* manager = m_vm->m_eventRequestManager;
    int32_t result = manager->CreateExceptionRequest(nullptr, wish.caught, wish.uncaught, &request);
    if (result == JResult::SUCCESS) {
        result = request->AddClassFilter(kUnitClasses);
        // Arm has not taken the request yet, so it is deleted here.
        if (result != JResult::SUCCESS) manager->DeleteEventRequest(request);
    }
    if (result != JResult::SUCCESS) {
        entry.breakpoint.reason = Refused("the debuggee refused the request", result);
        return false;
    }
    return Arm(entry, request);
}

// Offers the entry to each candidate and draws the status from the outcome. One unit that took it
// outweighs any refusal; without one, a single final refusal is enough to refuse; otherwise the
// status stays as it was.
void BreakpointBook::Resolve(Entry& entry, const std::vector<std::pair<const Unit*, int64_t>>& candidates) {
    Breakpoint& breakpoint = entry.breakpoint;
    bool refused = false;
    for (const auto& [unit, line] : candidates) {
        // A unit that already holds the breakpoint is passed over, or it would get a second
        // request for the same place.
        if (std::find(breakpoint.units.begin(), breakpoint.units.end(), unit) != breakpoint.units.end())
            continue;
        bool final = false;
        const bool set = breakpoint.wish.kind == BreakpointWish::Kind::Watch ? TryWatch(entry, *unit, &final)
                         : breakpoint.wish.place.by == LinePlace::By::Routine
                             ? TryRoutine(entry, *unit, &final)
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
        // With candidates at hand, the reason a try left is kept, because it says more than that a
        // unit is missing.
        breakpoint.reason = PendingReason(breakpoint.wish);
    }
}

// Returns a copy of the entry as it stands. A refused wish is dropped with number 0 or, if the
// caller does not ask for Drop, kept in the book with its reason.
Breakpoint BreakpointBook::Add(const BreakpointWish& given, Refusals refusals) {
    BreakpointWish wish = given;
    // Trimmed so that a condition of blanks counts as none; DebuggeeCount tests for an empty
    // string.
    wish.condition = Trim(given.condition);
    std::lock_guard<std::mutex> hold(m_mutex);
    Entry entry;
    entry.breakpoint.wish = wish;
    Breakpoint& breakpoint = entry.breakpoint;
    if (!Compile(entry)) {
        // Refused as it stands: nothing was asked of the debuggee.
    } else if (wish.kind == BreakpointWish::Kind::Catch) {
        // A catch is either set or refused at once, as no unit loaded later could change the
        // answer.
        breakpoint.status = SetCatch(entry) ? Breakpoint::Status::Set : Breakpoint::Status::Refused;
    } else if (wish.kind == BreakpointWish::Kind::Line && wish.place.by == LinePlace::By::File &&
               m_units.IsModel(wish.place.path) && !m_units.ModelPlaceAt(wish.place.line)) {
        // The model has no unit at that line, so waiting for one to load would not help.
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
    // Numbers are handed out only to entries that are kept, so a dropped wish leaves no gap.
    breakpoint.number = m_next++;
    m_entries.push_back(entry);
    return breakpoint;
}

// Offers a new unit to the pending entries and returns those whose status changed, set or refused
// alike. One that only got a new reason is not reported. Catches are left out, as they wait for no
// unit.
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

// Deletes the requests but leaves status, units and line alone; a caller that keeps the entry has
// to reset them, as Rearm does.
void BreakpointBook::Release(Entry& entry) {
    for (JEventRequest* request : entry.requests) m_vm->m_eventRequestManager->DeleteEventRequest(request);
    entry.requests.clear();
}

// The pointer leads into m_entries and holds until the vector changes, so it must not outlive the
// caller's lock.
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
    // The entry's distance from the start of the vector's storage is its index. The pointer is no
    // longer good after the erase.
    m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
    return true;
}

void BreakpointBook::RemoveAll() {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (Entry& entry : m_entries) Release(entry);
    m_entries.clear();
}

// False means there is no such number; a refusal by the debuggee returns true with its code in
// result. A pending entry has no requests, so only its wish changes, and Arm reads that once a
// unit loads.
bool BreakpointBook::Enable(int number, bool enable, int32_t* result) {
    std::lock_guard<std::mutex> hold(m_mutex);
    *result = JResult::SUCCESS;
    Entry* entry = FindEntry(number);
    if (!entry) return false;
    for (JEventRequest* request : entry->requests)
        if ((*result = enable ? request->Enable() : request->Disable()) != JResult::SUCCESS) return true;
    // Reached only when every request accepted the change, so a failure leaves the wish as it was.
    entry->breakpoint.wish.enabled = enable;
    return true;
}

// Hands out copies, so the caller can evaluate the condition or the log message without the lock,
// even if the breakpoint is removed meanwhile. Disabled requests are passed over whatever their
// ID.
std::optional<Reached> BreakpointBook::Reach(int32_t requestID) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const Entry& entry : m_entries) {
        const bool reported =
            std::any_of(entry.requests.begin(), entry.requests.end(),
                        [&](JEventRequest* r) { return r->IsEnabled() && r->RequestID() == requestID; });
        if (reported) return Reached{entry.breakpoint, entry.condition, entry.log};
    }
    return std::nullopt;
}

// Records one hit and returns whether it gets through the hit condition. False also stands for a
// number that is gone, in which case counted is not written.
bool BreakpointBook::Count(int number, Breakpoint* counted) {
    std::lock_guard<std::mutex> hold(m_mutex);
    Entry* entry = FindEntry(number);
    if (!entry) return false;
    Breakpoint& breakpoint = entry->breakpoint;
    const std::optional<HitCondition>& condition = breakpoint.wish.hitCondition;
    bool through = true;
    if (const std::optional<int32_t> count = DebuggeeCount(breakpoint.wish)) {
        // The debuggee reports the N-th hit only.
        breakpoint.hits = *count;
    } else {
        // Without a count in the debuggee every hit is reported, so the tally is kept here and the
        // hit condition is asked each time.
        ++breakpoint.hits;
        through = !condition || condition->Stops(breakpoint.hits);
    }
    *counted = breakpoint;
    // A temporary breakpoint goes with the first hit that gets through, unless it logs. The copy
    // above must come first, because the erase invalidates the entry.
    if (through && breakpoint.wish.temporary && !entry->log) {
        Release(*entry);
        m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
    }
    return through;
}

bool BreakpointBook::SetCondition(int number, const std::string& condition, std::string* why) {
    std::lock_guard<std::mutex> hold(m_mutex);
    Entry* entry = FindEntry(number);
    if (!entry) {
        *why = "there is no breakpoint " + std::to_string(number);
        return false;
    }
    // The new condition is compiled in a scratch entry, so one that does not parse leaves the old
    // one working.
    Entry changed;
    changed.breakpoint.wish = entry->breakpoint.wish;
    changed.breakpoint.wish.condition = Trim(condition);
    if (!Compile(changed)) {
        *why = changed.breakpoint.reason;
        return false;
    }
    // Worked out before the wish is overwritten. A first condition on a breakpoint with a hit
    // count moves the counting from the debuggee to the host, so its requests must be made anew
    // without the count filter.
    const bool recount = DebuggeeCount(changed.breakpoint.wish) != DebuggeeCount(entry->breakpoint.wish);
    entry->breakpoint.wish.condition = changed.breakpoint.wish.condition;
    entry->condition = changed.condition;
    if (recount) Rearm(*entry);
    return true;
}

bool BreakpointBook::SetHitCondition(int number, const std::optional<HitCondition>& hitCondition,
                                     std::string* why) {
    std::lock_guard<std::mutex> hold(m_mutex);
    Entry* entry = FindEntry(number);
    if (!entry) {
        *why = "there is no breakpoint " + std::to_string(number);
        return false;
    }
    BreakpointWish wish = entry->breakpoint.wish;
    wish.hitCondition = hitCondition;
    const bool recount = DebuggeeCount(wish) != DebuggeeCount(entry->breakpoint.wish);
    // Stored before Rearm, which reads the count from the entry's wish.
    entry->breakpoint.wish.hitCondition = hitCondition;
    if (recount) {
        Rearm(*entry);
        if (entry->breakpoint.status == Breakpoint::Status::Refused) {
            *why = entry->breakpoint.reason;
            return false;
        }
    }
    return true;
}

// The count the debuggee can keep by itself, or nothing if the host must count. With a condition
// it is the host's, since the debuggee would also count hits at which the condition is false.
std::optional<int32_t> BreakpointBook::DebuggeeCount(const BreakpointWish& wish) {
    if (!wish.hitCondition || !wish.condition.empty()) return std::nullopt;
    return wish.hitCondition->DebuggeeCount();
}

// Parses the condition and the log message without asking the debuggee anything. On failure it
// marks the entry refused with a reason. Both results are reset first, so nothing from an earlier
// text remains.
bool BreakpointBook::Compile(Entry& entry) {
    Breakpoint& breakpoint = entry.breakpoint;
    const BreakpointWish& wish = breakpoint.wish;
    Evaluation fault;
    entry.condition.reset();
    entry.log.reset();
    if (!Trim(wish.condition).empty()) {
        std::unique_ptr<ParsedExpression> parsed = ParsedExpression::Parse(wish.condition, &fault);
        if (!parsed) {
            breakpoint.status = Breakpoint::Status::Refused;
            breakpoint.reason = "the condition " + Trim(wish.condition) + " is no expression: " + fault.error;
            return false;
        }
        entry.condition = std::move(parsed);
    }
    if (!wish.logMessage.empty()) {
        std::unique_ptr<LogMessage> parsed = LogMessage::Parse(wish.logMessage, &fault);
        if (!parsed) {
            breakpoint.status = Breakpoint::Status::Refused;
            breakpoint.reason = "the log message does not parse: " + fault.error;
            return false;
        }
        entry.log = std::move(parsed);
    }
    return true;
}

// Starts the entry over with its present wish; hits are kept. The old units must go or Resolve
// would skip them, the line or TryLine would take the minimum with it, and the reason or Resolve
// could keep a stale one.
void BreakpointBook::Rearm(Entry& entry) {
    Release(entry);
    Breakpoint& breakpoint = entry.breakpoint;
    breakpoint.units.clear();
    breakpoint.line = 0;
    breakpoint.reason.clear();
    breakpoint.hint.clear();
    if (breakpoint.wish.kind == BreakpointWish::Kind::Catch) {
        breakpoint.status = SetCatch(entry) ? Breakpoint::Status::Set : Breakpoint::Status::Refused;
        return;
    }
    // Set before Resolve, which leaves the status untouched when no unit takes the breakpoint and
    // none refuses it for good.
    breakpoint.status = Breakpoint::Status::Pending;
    Resolve(entry, Candidates(breakpoint.wish));
}

std::optional<Breakpoint> BreakpointBook::Find(int number) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const Entry& entry : m_entries)
        if (entry.breakpoint.number == number) return entry.breakpoint;
    return std::nullopt;
}

// Copies in the order they were added, which is also the order of their numbers.
std::vector<Breakpoint> BreakpointBook::All() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    std::vector<Breakpoint> all;
    for (const Entry& entry : m_entries) all.push_back(entry.breakpoint);
    return all;
}

// Units are compared by address, so this must be the very object the catalog handed out, not a
// copy. Each breakpoint gives one line, the one it came to stand on.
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

// Finds the lines from the place's own up to last, both included, that have code of their own,
// counted as the place counts them. It reads no entries and so takes no lock.
std::vector<int64_t> BreakpointBook::CodeLines(const LinePlace& place, int64_t last) const {
    constexpr int64_t kMostLines = 10000;
    std::vector<int64_t> found;
    std::map<const Unit*, std::unique_ptr<UnitLines>> read;
    BreakpointWish wish;
    wish.place = place;
    for (int64_t line = std::max<int64_t>(place.line, 1); line <= last && line < place.line + kMostLines;
         ++line) {
        wish.place.line = line;
        for (const auto& [unit, unitLine] : Candidates(wish)) {
            // Each unit's lines are read once per call and kept, as the same unit comes up for
            // line after line.
            std::unique_ptr<UnitLines>& lines = read[unit];
            if (!lines) {
                int32_t result = JResult::SUCCESS;
                lines = std::make_unique<UnitLines>(*unit, m_units.Settings().linesFromHeader,
                                                    m_units.Outline(*unit), &result);
            }
            const std::optional<UnitLines::Code> code = lines->CodeFor(unitLine);
            // CodeFor may answer with code at another line than the one asked for; such a line has
            // none of its own and is left out. One unit with code there is enough.
            if (code && code->line == unitLine) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

}  // namespace zjdwp::host
