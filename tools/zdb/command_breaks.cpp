// break, tbreak, watch, catch and the table of what they set: breaks, delete, disable, enable.
#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// The unit of the selected frame, for a breakpoint given by its line alone.
std::string CurrentUnit(Session* session) {
    // An empty name stands for every way this can fail: the debuggee is not stopped, there is no
    // thread, its frames cannot be read, or the selected index lies past the last frame. AddBreak
    // turns it into the message about UNIT:LINE.
    if (session->CurrentState() != Session::State::Stopped) return "";
    Held<JThreadReference> thread = session->CurrentThread();
    JStackFrameList* listed = nullptr;
    if (!thread || thread->Frames(&listed) != JResult::SUCCESS || !listed) return "";
    HeldList<JStackFrame> frames(listed);
    const size_t index = static_cast<size_t>(session->FrameIndex());
    if (index >= frames->size()) return "";
    return PlaceOf(session->Vm(), (*frames)[index]->LocationRecord()).unit;
}

// The shared body of break and tbreak, which differ here in the kind they store and the name used
// in messages. The place is split into unit and line, then handed to the session's breakpoints,
// which choose the sentence to show.
bool AddBreak(Debugger& zdb, const Arguments& arguments, Breakpoint::Kind kind) {
    Session* session = zdb.Connected();
    if (!session) return false;
    const std::string name = kind == Breakpoint::Kind::Break ? "break" : "tbreak";
    if (arguments.words.size() != 1) return zdb.Fail(name + " takes one place: " + name + " UNIT:LINE.");
    const std::string& where = arguments.words[0];
    // The last colon divides the place, so a colon inside the unit's name stays with the unit:
    // APP.SHOP:8 gives APP.SHOP and 8, while a lone 8 has no colon and takes the unit of the
    // selected frame.
    const size_t colon = where.rfind(':');
    Breakpoint wanted;
    wanted.kind = kind;
    wanted.unit = colon == std::string::npos ? CurrentUnit(session) : where.substr(0, colon);
    long line = 0;
    if (!ReadCount(colon == std::string::npos ? where : where.substr(colon + 1), 1000000, &line) ||
        line < 1 || wanted.unit.empty())
        return zdb.Fail("A breakpoint's place is UNIT:LINE, a loaded unit's name and a line from 1, not " +
                        where + ".");
    wanted.line = static_cast<int32_t>(line);
    std::string said;
    // Success includes a breakpoint that stays pending because its unit is not loaded; the
    // sentence in said tells which it was.
    const bool set = session->Points().Add(wanted, &said);
    if (!set) return zdb.Fail(said);
    zdb.Out().Print(said);
    return true;
}

// Checks the form of the argument alone; whether a breakpoint has that number is found out by
// Delete or Enable. On failure *number is left as it was.
bool ReadNumber(Debugger& zdb, const Arguments& arguments, const std::string& name, int* number) {
    long value = 0;
    if (arguments.words.size() != 1 || !ReadCount(arguments.words[0], 1000000, &value))
        return zdb.Fail(name + " takes a breakpoint's number: " + name + " N (breaks lists them).");
    *number = static_cast<int>(value);
    return true;
}

// Sends one sentence either way: as the command's output when the work succeeded, as its failure
// when not.
bool Told(Debugger& zdb, bool worked, const std::string& said) {
    if (!worked) return zdb.Fail(said);
    zdb.Out().Print(said);
    return true;
}

}  // namespace

bool RunBreak(Debugger& zdb, const Arguments& arguments) {
    return AddBreak(zdb, arguments, Breakpoint::Kind::Break);
}

bool RunTBreak(Debugger& zdb, const Arguments& arguments) {
    return AddBreak(zdb, arguments, Breakpoint::Kind::TBreak);
}

bool RunWatch(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.empty() || arguments.words.size() > 2)
        return zdb.Fail("watch takes a package variable: watch UNIT.VARIABLE [access|modify|both].");
    const std::string& name = arguments.words[0];
    // The last dot divides the name, because unit names contain dots themselves: APP.SHOP.stock
    // gives the unit APP.SHOP and the variable stock.
    const size_t dot = name.rfind('.');
    // Refuses a name with no dot, one with nothing before its last dot (".stock") and one with
    // nothing after it ("APP.").
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return zdb.Fail("A watched variable is named UNIT.VARIABLE (APP.SHOP.stock), not " + name + ".");
    Breakpoint wanted;
    wanted.kind = Breakpoint::Kind::Watch;
    wanted.unit = name.substr(0, dot);
    wanted.variable = name.substr(dot + 1);
    const std::string mode = arguments.words.size() == 2 ? Lower(arguments.words[1]) : "modify";
    // The message can read words[1] because a missing second word became "modify", which passes
    // this check.
    if (mode != "access" && mode != "modify" && mode != "both")
        return zdb.Fail("A watchpoint watches access, modify or both, not " + arguments.words[1] + ".");
    // Each flag is off just for the opposite mode: access gives reads without writes, modify gives
    // writes without reads, and both leaves the two on.
    wanted.access = mode != "modify";
    wanted.modify = mode != "access";
    std::string said;
    const bool set = session->Points().Add(wanted, &said);
    return Told(zdb, set, said);
}

bool RunCatch(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    Breakpoint wanted;
    wanted.kind = Breakpoint::Kind::Catch;
    // next walks over the words, as both parts are optional. "catch" alone keeps the defaults,
    // every exception whether caught or not; "catch uncaught OUT_OF_STOCK" sets caught to false,
    // uncaught to true and takes the second word as the exception.
    size_t next = 0;
    // A first word that reads caught or uncaught is taken as the kind, not as an exception's name.
    if (next < arguments.words.size() &&
        (EqualFolded(arguments.words[next], "caught") || EqualFolded(arguments.words[next], "uncaught"))) {
        wanted.caught = EqualFolded(arguments.words[next], "caught");
        wanted.uncaught = !wanted.caught;
        ++next;
    }
    if (next < arguments.words.size()) wanted.exception = arguments.words[next++];
    if (next < arguments.words.size())
        return zdb.Fail("catch takes at most a kind and an exception: catch [caught|uncaught] [EXCEPTION].");
    std::string said;
    const bool set = session->Points().Add(wanted, &said);
    return Told(zdb, set, said);
}

bool RunBreaks(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Connected();
    if (!session) return false;
    // All returns copies, so the table can be printed while the event thread goes on counting hits
    // in the real entries.
    const std::vector<Breakpoint> all = session->Points().All();
    if (all.empty()) {
        zdb.Out().Print("No breakpoints, watchpoints or catchpoints.");
        return true;
    }
    zdb.Out().Print("Num  " + Padded("What", 45) + "State");
    for (const Breakpoint& entry : all) {
        // Pending outranks the enabled flag, which is then added further down, so a disabled
        // breakpoint on an unloaded unit shows "pending, disabled". One that is set and was hit
        // once shows "enabled, hit 1 time". Catchpoints are never pending.
        std::string state = entry.Pending() ? "pending" : entry.enabled ? "enabled" : "disabled";
        if (!entry.Pending() && entry.hits)
            state += ", hit " + std::to_string(entry.hits) + (entry.hits == 1 ? " time" : " times");
        if (entry.Pending() && !entry.enabled) state += ", disabled";
        if (!entry.problem.empty()) state += " (" + entry.problem + ")";
        zdb.Out().Print(Padded(std::to_string(entry.number), 5) + Padded(entry.What(), 45) + state);
    }
    return true;
}

bool RunDelete(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    std::string said;
    // Without a number the command deletes the whole table. Told takes said by reference, so it
    // sees the sentence the deletion wrote, whichever argument is evaluated first.
    if (arguments.words.empty()) return Told(zdb, session->Points().DeleteAll(&said), said);
    int number = 0;
    if (!ReadNumber(zdb, arguments, "delete", &number)) return false;
    return Told(zdb, session->Points().Delete(number, &said), said);
}

bool RunDisable(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    int number = 0;
    // The connection is checked first, so without one the number is not even read.
    if (!session || !ReadNumber(zdb, arguments, "disable", &number)) return false;
    std::string said;
    return Told(zdb, session->Points().Enable(number, false, &said), said);
}

bool RunEnable(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    int number = 0;
    if (!session || !ReadNumber(zdb, arguments, "enable", &number)) return false;
    std::string said;
    return Told(zdb, session->Points().Enable(number, true, &said), said);
}

}  // namespace zdb
