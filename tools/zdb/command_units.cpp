// units and source: what the debuggee has loaded, and its text.
#include <algorithm>
#include <cstdio>

#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// Lines shown around the current line, and from a lone FROM.
constexpr int32_t kAround = 5;
constexpr int32_t kFromCount = 10;

// "8", "8-12"; false for anything else.
bool ReadRange(const std::string& text, int32_t* from, int32_t* to) {
    // Cut at the hyphen: "8" gives one part and "8-12" two, while "8-12-14" gives three and is
    // refused. The results are written only on success.
    const std::vector<std::string> parts = Split(text, '-');
    long first = 0, last = 0;
    if (parts.size() > 2 || !ReadCount(parts[0], 1000000, &first) || first < 1) return false;
    // A lone FROM shows ten lines counting itself, so 8 becomes 8 to 17; RunSource cuts this off
    // at the end of the text.
    if (parts.size() == 1) {
        *from = static_cast<int32_t>(first);
        *to = *from + kFromCount - 1;
        return true;
    }
    // TO may equal FROM, which shows a single line, but "12-8" is refused.
    if (!ReadCount(parts[1], 1000000, &last) || last < first) return false;
    *from = static_cast<int32_t>(first);
    *to = static_cast<int32_t>(last);
    return true;
}

}  // namespace

// Finding nothing is an answer and not a failure, so both messages for an empty list still return
// true.
bool RunUnits(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.size() > 1) return zdb.Fail("units takes at most one pattern: units [PATTERN].");
    const std::string pattern = arguments.words.empty() ? "" : arguments.words[0];
    const std::vector<Unit> units = session->LoadedUnits().Matching(pattern);
    if (units.empty()) {
        zdb.Out().Print(pattern.empty() ? "No unit is loaded yet."
                                        : "No loaded unit matches " + pattern + ".");
        return true;
    }
    for (const Unit& unit : units) zdb.Out().Print("  " + Padded(unit.name, 33) + unit.kind);
    return true;
}

bool RunSource(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.size() > 2)
        return zdb.Fail("source takes a unit and a range: source UNIT [FROM[-TO]].");
    JReferenceType* type = nullptr;
    std::string unitName;
    // A to of 0 stands for the end of the text, which is not known yet, and a current of -1
    // matches no line when there is no selected frame.
    int32_t from = 1, to = 0, current = -1;
    JReferenceType* currentType = nullptr;
    // The selected frame is looked up even when the person names a unit, so that the arrow can
    // mark the current line if that unit is the one shown. Failing here is no error as long as a
    // unit is named.
    if (session->CurrentState() == Session::State::Stopped && session->HasThread()) {
        Held<JThreadReference> thread = session->CurrentThread();
        JStackFrameList* listed = nullptr;
        if (thread && thread->Frames(&listed) == JResult::SUCCESS && listed) {
            HeldList<JStackFrame> frames(listed);
            const size_t index = static_cast<size_t>(session->FrameIndex());
            if (index < frames->size()) {
                const Place place = PlaceOf(session->Vm(), (*frames)[index]->LocationRecord());
                currentType = place.type;
                current = place.line;
                unitName = place.unit;
            }
        }
    }
    if (arguments.words.empty()) {
        if (!currentType) return zdb.Fail("No frame is selected: name the unit, source UNIT [FROM[-TO]].");
        type = currentType;
        from = std::max(1, current - kAround);
        to = current + kAround;
    } else {
        const std::vector<Unit> units = session->LoadedUnits().Named(arguments.words[0]);
        if (units.empty())
            return zdb.Fail("No unit " + arguments.words[0] + " is loaded (units lists those that are).");
        // Several loaded units can answer to the name; the first is shown. unitName is replaced
        // too, so that later messages speak of this unit and not of the frame's.
        type = units[0].type;
        unitName = units[0].name;
        if (arguments.words.size() == 2 && !ReadRange(arguments.words[1], &from, &to))
            return zdb.Fail("The lines to show are FROM or FROM-TO, 1 and up, not " + arguments.words[1] +
                            ".");
    }
    std::vector<std::string> lines;
    std::string why;
    if (!session->Source().LinesOf(type, &lines, &why))
        return zdb.Fail("There is no source text of " + unitName + " to show: " + why + ".");
    const int32_t count = static_cast<int32_t>(lines.size());
    // Brings the range within the text: in a unit of 12 lines, 8 to 17 becomes 8 to 12. The next
    // check refuses a start beyond the end, which also covers a text with no lines, so the loop
    // indexes existing lines.
    if (to == 0 || to > count) to = count;
    if (from > count) {
        return zdb.Fail(unitName + " has " + std::to_string(count) + " lines; there is no line " +
                        std::to_string(from) + ".");
    }
    // Fetched once before the loop, so the marks come from one look at the breakpoints; disabled
    // ones are not among them.
    const std::set<int32_t> breaks = session->Points().LinesIn(type);
    for (int32_t line = from; line <= to; ++line) {
        // The type is compared as well, since the same line number in another unit is not the
        // current line.
        const bool isCurrent = type == currentType && line == current;
        char head[32];
        std::snprintf(head, sizeof head, "%c%s %4d  ", breaks.count(line) ? 'B' : ' ',
                      isCurrent ? "=>" : "  ", line);
        // Lines count from 1 and the vector from 0.
        zdb.Out().Print(head + lines[static_cast<size_t>(line) - 1]);
    }
    return true;
}

}  // namespace zdb
