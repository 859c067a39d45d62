// units and source: what the debuggee has loaded, and its text.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// Lines shown around the current line, and from a lone FROM.
constexpr int32_t kAround = 5;
// FROM itself is counted, so 8 alone means 8 to 17 (8 + 10 - 1).
constexpr int32_t kFromCount = 10;

// "8", "8-12"; false for anything else.
bool ReadRange(const std::string& text, int32_t* from, int32_t* to) {
    // "8-12" splits into "8" and "12", while "1-2-3" gives three parts and is refused. Lines count
    // from 1, so 0 is refused as well. On false neither from nor to has been written, and
    // RunSource gives up.
    const std::vector<std::string> parts = Split(text, '-');
    long first = 0, last = 0;
    if (parts.size() > 2 || !ReadCount(parts[0], 1000000, &first) || first < 1) return false;
    if (parts.size() == 1) {
        *from = static_cast<int32_t>(first);
        *to = *from + kFromCount - 1;
        return true;
    }
    // A range may be a single line, as 8-8, but may not run backwards, as 12-8.
    if (!ReadCount(parts[1], 1000000, &last) || last < first) return false;
    *from = static_cast<int32_t>(first);
    *to = static_cast<int32_t>(last);
    return true;
}

}  // namespace

bool RunUnits(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.size() > 1) return zdb.Fail("units takes at most one pattern: units [PATTERN].");
    const std::string pattern = arguments.words.empty() ? "" : arguments.words[0];
    // Without a word the empty pattern is passed on. Finding nothing is an answer and not a
    // failure, so the command still returns true below.
    const std::vector<const zjdwp::host::Unit*> units = session->Units().Matching(pattern);
    if (units.empty()) {
        zdb.Out().Print(pattern.empty() ? "No unit is loaded yet."
                                        : "No loaded unit matches " + pattern + ".");
        return true;
    }
    for (const zjdwp::host::Unit* unit : units)
        zdb.Out().Print("  " + Padded(unit->displayName, 33) + unit->kind);
    return true;
}

bool RunSource(Debugger& zdb, const Arguments& arguments) {
    // A file of commands that is there, where no loaded unit has the name.
    if (arguments.words.size() == 1) {
        const std::string& named = arguments.words[0];
        std::error_code ignored;
        // HasSession comes first so that Connected is called only when there is a session; a file
        // of commands can be run without one. A loaded unit wins over a file of the same name.
        const bool unit = zdb.HasSession() && !zdb.Connected()->Units().Named(named).empty();
        // With an error code passed in, a path that cannot be examined counts as no file instead
        // of throwing.
        if (!unit && std::filesystem::is_regular_file(named, ignored)) return zdb.RunFile(named);
    }
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.size() > 2)
        return zdb.Fail("source takes a unit and a range: source UNIT [FROM[-TO]].");
    const zjdwp::host::Unit* unit = nullptr;
    // A to of 0 stands for the last line, which is known only once the text is read. A current of
    // -1 matches no line, so nothing is marked without a frame.
    int64_t from = 1, to = 0, current = -1;
    const zjdwp::host::Unit* currentUnit = nullptr;
    Stack stack;
    // Having no stack is no error at this point, since the unit may be named; only the form
    // without words needs a frame.
    if (zdb.CurrentStack(&stack, true)) {
        currentUnit = stack.place.unit;
        current = stack.place.line;
    }
    if (arguments.words.empty()) {
        if (!currentUnit) return zdb.Fail("No frame is selected: name the unit, source UNIT [FROM[-TO]].");
        unit = currentUnit;
        from = std::max<int64_t>(1, current - kAround);
        to = current + kAround;
    } else {
        const std::vector<const zjdwp::host::Unit*> units = session->Units().Named(arguments.words[0]);
        if (units.empty())
            return zdb.Fail("No unit " + arguments.words[0] + " is loaded (units lists those that are).");
        // When several loaded units answer to the name, the first one is shown.
        unit = units[0];
        int32_t first = 1, last = 0;
        if (arguments.words.size() == 2 && !ReadRange(arguments.words[1], &first, &last))
            return zdb.Fail("The lines to show are FROM or FROM-TO, 1 and up, not " + arguments.words[1] +
                            ".");
        from = first;
        to = last;
    }
    const zjdwp::host::UnitText text = session->Units().Text(*unit);
    // Two cases end here: the text was not asked for, and then the source file's name is given if
    // there is one, or it was asked for and the result holds the reason.
    if (!text.Known()) {
        const std::string file = session->Units().SourceName(*unit);
        const std::string why = !text.asked
                                    ? "the debuggee (a JVM) sends no source text" +
                                          (file.empty() ? std::string() : "; its source file is " + file)
                                    : "its source text cannot be had: " + Reason(text.result);
        return zdb.Fail("There is no source text of " + unit->displayName + " to show: " + why + ".");
    }
    const std::vector<std::string> lines = Lines(text.text);
    const int64_t count = static_cast<int64_t>(lines.size());
    // In a text of 20 lines, 18-30 shows 18 to 20, while 25-30 fails in the next check because its
    // first line does not exist.
    if (to == 0 || to > count) to = count;
    if (from > count)
        return zdb.Fail(unit->displayName + " has " + std::to_string(count) + " lines; there is no line " +
                        std::to_string(from) + ".");
    const std::set<int64_t> breaks = session->Points().LinesIn(*unit);
    for (int64_t line = from; line <= to; ++line) {
        // The line number alone is not enough: another unit has a line of that number too, so the
        // unit must be the frame's own.
        const bool isCurrent = unit == currentUnit && line == current;
        char head[32];
        std::snprintf(head, sizeof head, "%c%s %4lld  ", breaks.count(line) ? 'B' : ' ',
                      isCurrent ? "=>" : "  ", static_cast<long long>(line));
        // Line numbers start at 1 and the vector at 0. The checks above keep line between 1 and
        // count, so the index stays in range.
        zdb.Out().Print(head + lines[static_cast<size_t>(line) - 1]);
    }
    return true;
}

}  // namespace zdb
