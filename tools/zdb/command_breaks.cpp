// break, tbreak, watch, catch and the table of what they set: breaks, delete, disable, enable.
#include <zjdwp/host/source_files.h>

#include <filesystem>

#include "tools/zdb/breakpoint_words.h"
#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

namespace host = zjdwp::host;

// The unit of the selected frame, for a breakpoint given by its line alone.
std::string CurrentUnit(Debugger& zdb) {
    Stack stack;
    if (!zdb.CurrentStack(&stack, true) || !stack.place.unit) return "";
    return stack.place.unit->displayName;
}

// Whether the place before the colon names a local file rather than a unit: a path, or a file that is there.
bool NamesFile(const std::string& place) {
    std::error_code ignored;
    return place.find('/') != std::string::npos || std::filesystem::is_regular_file(place, ignored);
}

// Tells what became of a breakpoint just asked for; false when it cannot be set.
bool Tell(Debugger& zdb, const host::Breakpoint& added, const std::string& whatAsked) {
    host::UnitCatalog& units = zdb.Connected()->Units();
    switch (added.status) {
        case host::Breakpoint::Status::Refused:
            if (added.wish.kind == host::BreakpointWish::Kind::Catch)
                return zdb.Fail("Cannot catch exceptions: " + added.reason + ".");
            return zdb.Fail("Cannot set it: " + WhyNot(added) + ".");
        case host::Breakpoint::Status::Pending:
            zdb.Out().Print(NumberOf(added) + " (" + whatAsked + ") is pending: " + added.reason +
                            "; it is set when the debuggee loads one.");
            return true;
        case host::Breakpoint::Status::Set:
            break;
    }
    if (added.wish.kind == host::BreakpointWish::Kind::Catch) {
        zdb.Out().Print(NumberOf(added) + ": " + WhatOf(added, units) + ".");
        return true;
    }
    const std::string what = WhatOf(added, units);
    std::string said = NumberOf(added) + " at " + what.substr(what.find(' ') + 1);
    // A line without code moves to the next line with code.
    if (added.wish.kind == host::BreakpointWish::Kind::Line && LineOf(added, units) != added.wish.place.line)
        said += " (line " + std::to_string(added.wish.place.line) + " has no code: the next line with code)";
    zdb.Out().Print(said + ".");
    return true;
}

bool AddBreak(Debugger& zdb, const Arguments& arguments, bool temporary) {
    Session* session = zdb.Connected();
    if (!session) return false;
    const std::string name = temporary ? "tbreak" : "break";
    if (arguments.words.size() != 1)
        return zdb.Fail(name + " takes one place: " + name + " UNIT:LINE or " + name + " FILE:LINE.");
    const std::string& where = arguments.words[0];
    const size_t colon = where.rfind(':');
    host::BreakpointWish wish;
    wish.temporary = temporary;
    const std::string place = colon == std::string::npos ? CurrentUnit(zdb) : where.substr(0, colon);
    long line = 0;
    if (!ReadCount(colon == std::string::npos ? where : where.substr(colon + 1), 1000000, &line) ||
        line < 1 || place.empty())
        return zdb.Fail(
            "A breakpoint's place is UNIT:LINE, a loaded unit's name and a line from 1, or "
            "FILE:LINE, not " +
            where + ".");
    wish.place.line = line;
    if (colon != std::string::npos && NamesFile(place)) {
        wish.place.by = host::LinePlace::By::File;
        wish.place.path = place;
    } else {
        wish.place.unit = place;
    }
    const std::string asked = name + " " + place + ":" + std::to_string(line);
    return Tell(zdb, session->Points().Add(wish, host::BreakpointBook::Refusals::Drop), asked);
}

bool ReadNumber(Debugger& zdb, const Arguments& arguments, const std::string& name, int* number) {
    long value = 0;
    if (arguments.words.size() != 1 || !ReadCount(arguments.words[0], 1000000, &value))
        return zdb.Fail(name + " takes a breakpoint's number: " + name + " N (breaks lists them).");
    *number = static_cast<int>(value);
    return true;
}

std::string NoSuch(int number) {
    return "There is no breakpoint " + std::to_string(number) + " (breaks lists them).";
}

bool SetEnabled(Debugger& zdb, const Arguments& arguments, bool enable) {
    Session* session = zdb.Connected();
    int number = 0;
    const std::string name = enable ? "enable" : "disable";
    if (!session || !ReadNumber(zdb, arguments, name, &number)) return false;
    const std::optional<host::Breakpoint> found = session->Points().Find(number);
    int32_t result = 0;
    if (!found || !session->Points().Enable(number, enable, &result)) return zdb.Fail(NoSuch(number));
    if (result) return zdb.Fail("Cannot " + name + " " + NumberOf(*found) + ": " + Reason(result) + ".");
    zdb.Out().Print(NumberOf(*found) + (enable ? " enabled." : " disabled."));
    return true;
}

}  // namespace

bool RunBreak(Debugger& zdb, const Arguments& arguments) {
    return AddBreak(zdb, arguments, false);
}

bool RunTBreak(Debugger& zdb, const Arguments& arguments) {
    return AddBreak(zdb, arguments, true);
}

bool RunWatch(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.empty() || arguments.words.size() > 2)
        return zdb.Fail("watch takes a package variable: watch UNIT.VARIABLE [access|modify|both].");
    const std::string& name = arguments.words[0];
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return zdb.Fail("A watched variable is named UNIT.VARIABLE (APP.SHOP.stock), not " + name + ".");
    host::BreakpointWish wish;
    wish.kind = host::BreakpointWish::Kind::Watch;
    wish.unit = name.substr(0, dot);
    wish.variable = name.substr(dot + 1);
    const std::string mode = arguments.words.size() == 2 ? Lower(arguments.words[1]) : "modify";
    if (mode != "access" && mode != "modify" && mode != "both")
        return zdb.Fail("A watchpoint watches access, modify or both, not " + arguments.words[1] + ".");
    wish.access = mode != "modify";
    wish.modify = mode != "access";
    host::Breakpoint asked;
    asked.wish = wish;
    return Tell(zdb, session->Points().Add(wish, host::BreakpointBook::Refusals::Drop),
                WhatOf(asked, session->Units()));
}

bool RunCatch(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    host::BreakpointWish wish;
    wish.kind = host::BreakpointWish::Kind::Catch;
    size_t next = 0;
    if (next < arguments.words.size() &&
        (EqualsFolded(arguments.words[next], "caught") || EqualsFolded(arguments.words[next], "uncaught"))) {
        wish.caught = EqualsFolded(arguments.words[next], "caught");
        wish.uncaught = !wish.caught;
        ++next;
    }
    if (next < arguments.words.size()) wish.exception = arguments.words[next++];
    if (next < arguments.words.size())
        return zdb.Fail("catch takes at most a kind and an exception: catch [caught|uncaught] [EXCEPTION].");
    return Tell(zdb, session->Points().Add(wish, host::BreakpointBook::Refusals::Drop), "");
}

bool RunBreaks(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Connected();
    if (!session) return false;
    const std::vector<host::Breakpoint> all = session->Points().All();
    if (all.empty()) {
        zdb.Out().Print("No breakpoints, watchpoints or catchpoints.");
        return true;
    }
    zdb.Out().Print("Num  " + Padded("What", 45) + "State");
    for (const host::Breakpoint& entry : all) {
        const bool enabled = entry.wish.enabled;
        std::string state;
        switch (entry.status) {
            case host::Breakpoint::Status::Pending:
                state = std::string("pending") + (enabled ? "" : ", disabled");
                break;
            case host::Breakpoint::Status::Refused:
                state = "cannot be set (" + WhyNot(entry) + ")";
                break;
            case host::Breakpoint::Status::Set:
                state = enabled ? "enabled" : "disabled";
                if (entry.hits)
                    state += ", hit " + std::to_string(entry.hits) + (entry.hits == 1 ? " time" : " times");
                break;
        }
        zdb.Out().Print(Padded(std::to_string(entry.number), 5) +
                        Padded(WhatOf(entry, session->Units()), 45) + state);
    }
    return true;
}

bool RunDelete(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.empty()) {
        const bool none = session->Points().All().empty();
        session->Points().RemoveAll();
        zdb.Out().Print(none ? "There are no breakpoints." : "Every breakpoint deleted.");
        return true;
    }
    int number = 0;
    if (!ReadNumber(zdb, arguments, "delete", &number)) return false;
    const std::optional<host::Breakpoint> found = session->Points().Find(number);
    if (!found || !session->Points().Remove(number)) return zdb.Fail(NoSuch(number));
    zdb.Out().Print(NumberOf(*found) + " deleted.");
    return true;
}

bool RunDisable(Debugger& zdb, const Arguments& arguments) {
    return SetEnabled(zdb, arguments, false);
}

bool RunEnable(Debugger& zdb, const Arguments& arguments) {
    return SetEnabled(zdb, arguments, true);
}

}  // namespace zdb
