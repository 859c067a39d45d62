/*
 * Collects the lines of one unit that hold code and finds the code location that a requested line
 * leads to. The constructor reads the methods and their line tables, sorts each routine's lines
 * and stretches its start up to its header where that is known. The lookups then work on this
 * snapshot alone. A failure to get the methods is reported through the result pointer and leaves
 * no routines.
 */
#include "host/unit_lines.h"

#include <zjdwp/host/text.h>
#include <zjdwp/owners.h>

#include <algorithm>
#include <memory>

namespace zjdwp::host {
namespace {

std::string LastPart(const std::string& displayName) {
    const size_t dot = displayName.rfind('.');
    return dot == std::string::npos ? displayName : displayName.substr(dot + 1);
}

}  // namespace

UnitLines::UnitLines(const Unit& unit, bool linesFromHeader, const std::optional<ModelOutline>& outline,
                     int32_t* result) {
    *result = JResult::SUCCESS;
    const ModelOutline::Entry* own =
        outline && !outline->Entries().empty() ? &outline->Entries().front() : nullptr;
    std::vector<const ModelOutline::Entry*> inside;
    if (own) inside = outline->Inside(*own);
    // Units nested in this one are kept as line ranges, so that CodeFor can refuse lines inside
    // them.
    for (const ModelOutline::Entry* entry : inside)
        if (entry->unit) m_localUnits.emplace_back(entry->header, entry->end);
    JMethodList* methods = nullptr;
    if ((*result = unit.type->Methods(&methods)) != JResult::SUCCESS || !methods) {
        // Success without a list is turned into an error, so the caller does not mistake it for a
        // unit without routines.
        if (*result == JResult::SUCCESS) *result = JDWPError::INTERNAL;
        return;
    }
    BorrowedList<JMethod> heldMethods(methods);
    for (JMethod* method : *methods) {
        JLocationList* locations = nullptr;
        JLineNumberList* numbers = nullptr;
        // A method without lines (native, abstract, or no line table) holds no breakpoint.
        if (method->AllLineLocations(&locations) != JResult::SUCCESS || !locations) continue;
        BorrowedList<JLocation> heldLocations(locations);
        if (method->AllLineNumbers(&numbers) != JResult::SUCCESS || !numbers) continue;
        std::unique_ptr<JLineNumberList> heldNumbers(numbers);
        Routine routine;
        routine.name = Utf8(method->m_name);
        // The two lists are read in parallel, stopping at the shorter one. Dropping numbers below
        // 1 lets Nearby use 0 for "none".
        for (size_t i = 0; i < numbers->size() && i < locations->size(); ++i)
            if ((*numbers)[i] > 0) routine.lines.emplace_back((*numbers)[i], (*locations)[i]);
        if (routine.lines.empty()) continue;
        // A stable sort keeps locations on the same line in the library's order, so the first one
        // listed is the one chosen later.
        std::stable_sort(routine.lines.begin(), routine.lines.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        routine.start = routine.lines.front().first;
        routine.last = routine.lines.back().first;
        const std::string& name = routine.name;
        if (linesFromHeader && (EqualsFolded(name, LastPart(unit.displayName)) || name == "<clinit>")) {
            routine.start = 1;
        } else {
            for (const ModelOutline::Entry* entry : inside)
                if (!entry->unit && EqualsFolded(entry->name, name) && entry->header < routine.start)
                    routine.start = entry->header;
        }
        m_routines.push_back(std::move(routine));
    }
}

bool UnitLines::InLocalUnit(int64_t line) const {
    for (const auto& [first, last] : m_localUnits)
        if (first <= line && line <= last) return true;
    return false;
}

std::optional<UnitLines::Code> UnitLines::CodeFor(int64_t line) const {
    if (InLocalUnit(line)) return std::nullopt;
    std::optional<Code> found;
    for (const Routine& routine : m_routines) {
        if (line < routine.start || line > routine.last) continue;
        for (const auto& [codeLine, location] : routine.lines) {
            if (codeLine < line) continue;
            if (!found || codeLine < found->line) found = Code{location, codeLine};
            // The lines are sorted, so the first one not before the request is this routine's
            // nearest.
            break;
        }
    }
    return found;
}

std::string UnitLines::Nearby(int64_t line) const {
    int64_t below = 0, above = 0;
    for (const Routine& routine : m_routines)
        for (const auto& entry : routine.lines) {
            const int64_t at = entry.first;
            if (at < line && at > below) below = at;
            if (at > line && (above == 0 || at < above)) above = at;
        }
    if (below && above)
        return "the nearest lines with code are " + std::to_string(below) + " and " + std::to_string(above);
    // At most one of the two is nonzero here, so the sum is that line.
    if (below || above) return "the nearest line with code is " + std::to_string(below + above);
    return "";
}

std::vector<UnitLines::Code> UnitLines::RoutineStarts(const std::string& name) const {
    std::vector<Code> starts;
    // Taking the front entry is valid because the constructor drops routines without lines.
    // Overloads each give a start.
    for (const Routine& routine : m_routines)
        if (EqualsFolded(routine.name, name))
            starts.push_back(Code{routine.lines.front().second, routine.lines.front().first});
    return starts;
}

std::vector<std::string> UnitLines::RoutineNames() const {
    std::vector<std::string> names;
    // Special names such as "<clinit>" are left out, and the empty check must precede front().
    for (const Routine& routine : m_routines)
        if (!routine.name.empty() && routine.name.front() != '<') names.push_back(routine.name);
    return names;
}

}  // namespace zjdwp::host
