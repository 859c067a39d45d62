// A unit's lines with code, routine by routine, and where a breakpoint asked for at a line goes: to the next
// line with code in the routine that holds the line. A routine holds its header and the comment lines before
// its first code line: its header is the unit's line 1 for the unit's own routine and its initialiser where
// the unit's lines count from its header, and the routine's header line in the unit's text for a package
// body's routine; without either, a routine starts at its first code line. A local unit's lines belong to
// the local unit, not to its owner.
#pragma once

#include <zjdwp/host/model_outline.h>
#include <zjdwp/host/unit_catalog.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zjdwp::host {

class UnitLines {
  public:
    struct Code {
        JLocation* location = nullptr;  // the method's table owns it
        int64_t line = 0;
    };

    // Reads the unit's methods and line tables; *result is the debuggee's answer when they cannot be had.
    UnitLines(const Unit& unit, bool linesFromHeader, const std::optional<ModelOutline>& outline,
              int32_t* result);

    // Where a breakpoint at the line goes; nothing when no routine holds the line.
    std::optional<Code> CodeFor(int64_t line) const;
    // "the nearest lines with code are 7 and 9", "the nearest line with code is 7"; empty when none.
    std::string Nearby(int64_t line) const;
    // The first line with code of each routine of that name (letter case not looked at).
    std::vector<Code> RoutineStarts(const std::string& name) const;
    // The names of the routines with code, initialisers and constructors left out.
    std::vector<std::string> RoutineNames() const;

  private:
    struct Routine {
        std::string name;
        int64_t start = 0;  // its header, or its first code line
        int64_t last = 0;
        std::vector<std::pair<int64_t, JLocation*>> lines;  // by line
    };

    bool InLocalUnit(int64_t line) const;

    std::vector<Routine> m_routines;
    std::vector<std::pair<int64_t, int64_t>> m_localUnits;  // their first and last lines
};

}  // namespace zjdwp::host
