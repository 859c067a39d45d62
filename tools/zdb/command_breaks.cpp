// break, tbreak, watch, catch and the table of what they set: breaks, delete, disable, enable.
#include <zjdwp/host/expression.h>
#include <zjdwp/host/source_files.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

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
    // An empty name covers both no stack to read and a frame that stands in no unit. ReadPlace
    // refuses an empty unit, so a bare line number then ends in its usage message instead of a
    // breakpoint.
    Stack stack;
    if (!zdb.CurrentStack(&stack, true) || !stack.place.unit) return "";
    return stack.place.unit->displayName;
}

// Whether the place before the colon names a local file rather than a unit: a path, or a file that is there.
// The file a place names: a path or a file that is there, or the launched model file by its own name
// (shop.zem:32 wherever zdb runs); empty when it names a unit.
std::string NamedFile(Debugger& zdb, const std::string& place) {
    // With an error_code, is_regular_file reports a failed lookup as false instead of throwing, so
    // a place that cannot be looked up just goes on to the next test.
    std::error_code ignored;
    // A slash is enough by itself: a path is taken as a file even if nothing is there. A name
    // without one must exist relative to the working directory, and such a file wins over the
    // model file below.
    if (place.find('/') != std::string::npos || std::filesystem::is_regular_file(place, ignored))
        return place;
    // Only the last part of the model's path is compared, and with its case: for a model at
    // demo/shop.zem the place shop.zem gives back demo/shop.zem.
    const std::string& model = zdb.Connected()->Units().ModelFile();
    if (!model.empty() && std::filesystem::path(model).filename() == place) return model;
    return "";
}

// Tells what became of a breakpoint just asked for; false when it cannot be set.
bool Tell(Debugger& zdb, const host::Breakpoint& added, const std::string& whatAsked) {
    // Callers have checked that there is a session before they come here, so it is used without a
    // test.
    Session* session = zdb.Connected();
    host::UnitCatalog& units = session->Units();
    // A result without a number leaves $ on the breakpoint it named before.
    if (added.number) session->SetLastBreakpoint(added.number);
    std::string terms;
    // Each term becomes a clause of its own, put in just before the full stop of whichever success
    // sentence is printed below.
    for (const std::string& term : TermsOf(added)) terms += "; it " + term;
    switch (added.status) {
        case host::Breakpoint::Status::Refused:
            if (added.wish.kind == host::BreakpointWish::Kind::Catch)
                return zdb.Fail("Cannot catch exceptions: " + added.reason + ".");
            return zdb.Fail("Cannot set it: " + WhyNot(added) + ".");
        case host::Breakpoint::Status::Pending:
            // Waiting for its unit counts as success, so the command returns true. The text is
            // what the person asked for, since there is no place yet where it stands.
            zdb.Out().Print(NumberOf(added) + " (" + whatAsked + ") is pending: " + added.reason +
                            "; it is set when the debuggee loads one" + terms + ".");
            return true;
        case host::Breakpoint::Status::Set:
            break;
    }
    // A catchpoint stands at no place, so its description is printed whole and not cut after its
    // first word as below.
    if (added.wish.kind == host::BreakpointWish::Kind::Catch) {
        zdb.Out().Print(NumberOf(added) + ": " + WhatOf(added, units) + terms + ".");
        return true;
    }
    const std::string what = WhatOf(added, units);
    // Drops the first word of the description, so "break APP.SHOP:8" would leave "APP.SHOP:8"
    // after "at". Without a space, npos + 1 wraps to 0 and the whole text stays.
    std::string said = NumberOf(added) + " at " + what.substr(what.find(' ') + 1);
    // A line without code moves to the next line with code.
    if (added.wish.kind == host::BreakpointWish::Kind::Line &&
        added.wish.place.by != host::LinePlace::By::Routine && LineOf(added, units) != added.wish.place.line)
        said += " (line " + std::to_string(added.wish.place.line) + " has no code: the next line with code)";
    // The person gave no line for a routine, so the unit and line it came to are told. The test
    // for empty must come before front(), and if it was set in several units only the first is
    // named.
    if (added.wish.place.by == host::LinePlace::By::Routine && !added.units.empty())
        said += " (its first line with code: " + added.units.front()->displayName + ":" +
                std::to_string(added.line) + ")";
    zdb.Out().Print(said + terms + ".");
    return true;
}

// A text in double quotes at the start of `text` (\" and \\ for a quote and a backslash): the text, with
// *rest what follows it; false when it is not there or not closed.
bool ReadQuoted(const std::string& text, std::string* quoted, std::string* rest) {
    // Neither output is touched when there is no opening quote. When the closing one is missing,
    // *quoted already holds the text read so far, so callers must not use it after false.
    if (text.empty() || text.front() != '"') return false;
    quoted->clear();
    for (size_t i = 1; i < text.size(); ++i) {
        // A backslash escapes only a quote or another backslash: \n stays two characters, and a
        // backslash at the very end is plain text. The ++i in the push skips the escaped
        // character, so an escaped quote does not close the text.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            quoted->push_back(text[++i]);
        } else if (text[i] == '"') {
            *rest = Trim(text.substr(i + 1));
            // Return at once: AddBreak passes the same string as `text` and *rest, so `text` has
            // just been overwritten and must not be read further.
            return true;
        } else {
            quoted->push_back(text[i]);
        }
    }
    return false;
}

// "if EXPRESSION" at the start of the text: the expression; empty text: no condition. False for anything
// else.
bool ReadCondition(const std::string& text, std::string* condition) {
    // Cleared first, so that empty text means success with an empty condition, which callers take
    // as none.
    condition->clear();
    if (text.empty()) return true;
    const size_t end = text.find_first_of(" \t");
    // The first word must be exactly "if" in either case, so "if(x > 1)" is refused for want of a
    // blank. A lone "if" has end at npos and must stop here, because substr(npos) on the next line
    // would throw.
    if (!EqualsFolded(text.substr(0, end), "if") || end == std::string::npos) return false;
    *condition = Trim(text.substr(end));
    // Catches an "if" with nothing but blanks after it.
    return !condition->empty();
}

// The place of a breakpoint in zdb's words: UNIT:LINE, FILE:LINE, LINE (in the selected frame's unit) or
// a routine by name (APP.SHOP.BOOK, APP.TAX_ON); false with the sentence printed.
bool ReadPlace(Debugger& zdb, const std::string& where, host::LinePlace* place) {
    // The last colon separates the line, so colons earlier in a path stay part of it:
    // C:/demo/shop.zem:32 gives C:/demo/shop.zem and 32.
    const size_t colon = where.rfind(':');
    // Digits alone are a line, so they skip the routine branch. Empty text is not a number and
    // goes on to the name test.
    const bool number = !where.empty() && where.find_first_not_of("0123456789") == std::string::npos;
    if (colon == std::string::npos && !number) {
        if (!host::IsName(where))
            return zdb.Fail("A breakpoint's place is UNIT:LINE, FILE:LINE, LINE or a routine's name, not " +
                            where + ".");
        // Only the shape of the name was checked; whether such a routine exists shows in the
        // status that Add gives back.
        place->by = host::LinePlace::By::Routine;
        place->routine = where;
        return true;
    }
    // The selected frame is asked only for a bare line, so UNIT:LINE and FILE:LINE need no stopped
    // thread.
    const std::string unit = colon == std::string::npos ? CurrentUnit(zdb) : where.substr(0, colon);
    long line = 0;
    if (!ReadCount(colon == std::string::npos ? where : where.substr(colon + 1), 1000000, &line) ||
        line < 1 || unit.empty())
        return zdb.Fail(
            "A breakpoint's place is UNIT:LINE, a loaded unit's name and a line from 1, FILE:LINE, or a "
            "routine's name, not " +
            where + ".");
    place->line = line;
    // A bare line skips the file test, as its unit came from the frame. Otherwise the file test
    // comes first, so a file in the working directory wins over a unit of the same name.
    if (const std::string file = colon != std::string::npos ? NamedFile(zdb, unit) : ""; !file.empty()) {
        place->by = host::LinePlace::By::File;
        place->path = file;
    } else {
        // place->by is not set on this path, so the caller must pass a fresh LinePlace: one left
        // at File or Routine by an earlier use would be read wrongly.
        place->unit = unit;
    }
    return true;
}

// break, tbreak and log: PLACE, then a log's "TEXT", then if EXPRESSION.
bool AddBreak(Debugger& zdb, const Arguments& arguments, const std::string& name) {
    Session* session = zdb.Connected();
    if (!session) return false;
    const bool log = name == "log";
    const std::string usage = log ? "log PLACE \"TEXT\" [if EXPRESSION]" : name + " PLACE [if EXPRESSION]";
    if (arguments.words.empty()) return zdb.Fail(name + " takes a place: " + usage + ".");
    host::BreakpointWish wish;
    wish.temporary = name == "tbreak";
    if (!ReadPlace(zdb, arguments.words[0], &wish.place)) return false;
    // The remainder is cut from the raw text and not joined from the words, so the blanks inside a
    // log text or a condition stay as typed. This needs the raw text to begin with the first word.
    std::string rest = Trim(arguments.text.substr(arguments.words[0].size()));
    // `rest` goes in as the text and comes back as what follows the closing quote, which is where
    // the condition is read next.
    if (log && !ReadQuoted(rest, &wish.logMessage, &rest))
        return zdb.Fail("log takes its text in double quotes after the place: " + usage + ".");
    if (!ReadCondition(rest, &wish.condition))
        return zdb.Fail(name + " takes a place and, after if, a condition: " + usage + ".");
    // An empty pair of quotes is well formed for ReadQuoted, so it has to be refused here.
    if (log && wish.logMessage.empty()) return zdb.Fail("A log point's text is empty: say what it prints.");
    // A breakpoint with nothing but the wish in it, so that WhatOf can word what was asked before
    // anything is known of where it stands.
    host::Breakpoint asked;
    asked.wish = wish;
    return Tell(zdb, session->Points().Add(wish, host::BreakpointBook::Refusals::Drop),
                WhatOf(asked, session->Units()));
}

// A breakpoint's number, or $ for the one set last.
bool ReadNumber(Debugger& zdb, const std::string& word, const std::string& usage, int* number) {
    long value = 0;
    // Tell stores only numbers other than 0, so 0 reads as none set yet. The breakpoint may have
    // been deleted since; callers learn that from Find.
    if (word == "$") {
        *number = zdb.Connected()->LastBreakpoint();
        if (*number) return true;
        return zdb.Fail("No breakpoint was set yet: $ names the one set last.");
    }
    // The limit of 1000000 fits an int, so the cast below loses nothing.
    if (!ReadCount(word, 1000000, &value))
        return zdb.Fail("A breakpoint is named by its number (breaks lists them) or $, not " + word + ": " +
                        usage + ".");
    *number = static_cast<int>(value);
    return true;
}

// For commands that take a number and nothing else; condition and ignore have more words and call
// the other form themselves.
bool ReadNumber(Debugger& zdb, const Arguments& arguments, const std::string& name, int* number) {
    if (arguments.words.size() != 1)
        return zdb.Fail(name + " takes a breakpoint's number: " + name + " N (breaks lists them).");
    return ReadNumber(zdb, arguments.words[0], name + " N", number);
}

std::string NoSuch(int number) {
    return "There is no breakpoint " + std::to_string(number) + " (breaks lists them).";
}

bool SetEnabled(Debugger& zdb, const Arguments& arguments, bool enable) {
    Session* session = zdb.Connected();
    int number = 0;
    const std::string name = enable ? "enable" : "disable";
    if (!session || !ReadNumber(zdb, arguments, name, &number)) return false;
    // Kept as it was before the change, to name it in the sentences below. A number that Enable no
    // longer knows gets the same answer as one that Find does not.
    const std::optional<host::Breakpoint> found = session->Points().Find(number);
    int32_t result = 0;
    if (!found || !session->Points().Enable(number, enable, &result)) return zdb.Fail(NoSuch(number));
    // Here the number exists but the change itself failed, with a code that Reason puts into
    // words.
    if (result) return zdb.Fail("Cannot " + name + " " + NumberOf(*found) + ": " + Reason(result) + ".");
    zdb.Out().Print(NumberOf(*found) + (enable ? " enabled." : " disabled."));
    return true;
}

}  // namespace

// The name passed on is more than a label: AddBreak compares it with "log" and "tbreak" to choose
// what it makes, so the strings must match there.
bool RunBreak(Debugger& zdb, const Arguments& arguments) {
    return AddBreak(zdb, arguments, "break");
}

bool RunTBreak(Debugger& zdb, const Arguments& arguments) {
    return AddBreak(zdb, arguments, "tbreak");
}

bool RunLog(Debugger& zdb, const Arguments& arguments) {
    return AddBreak(zdb, arguments, "log");
}

bool RunCondition(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    int number = 0;
    if (arguments.words.empty())
        return zdb.Fail("condition takes a breakpoint's number and a condition: condition N [EXPRESSION].");
    if (!ReadNumber(zdb, arguments.words[0], "condition N [EXPRESSION]", &number)) return false;
    const std::optional<host::Breakpoint> found = session->Points().Find(number);
    if (!found) return zdb.Fail(NoSuch(number));
    // Taken from the raw text to keep the expression as typed: "3 qty > 5" gives "qty > 5". A
    // number alone gives empty text, which takes the condition away.
    const std::string condition = Trim(arguments.text.substr(arguments.words[0].size()));
    std::string why;
    if (!session->Points().SetCondition(number, condition, &why))
        return zdb.Fail(NumberOf(*found) + " keeps what it had: " + why + ".");
    zdb.Out().Print(condition.empty() ? NumberOf(*found) + " has no condition now."
                                      : NumberOf(*found) + " stops only if " + condition + ".");
    return true;
}

bool RunIgnore(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    const std::string usage = "ignore N COUNT";
    int number = 0;
    long count = 0;
    if (arguments.words.size() != 2)
        return zdb.Fail("ignore takes a breakpoint's number and how many hits to go on through: " + usage +
                        ".");
    if (!ReadNumber(zdb, arguments.words[0], usage, &number)) return false;
    // 0 is a valid count here, unlike a line number: it takes back an earlier ignore.
    if (!ReadCount(arguments.words[1], 2147483647, &count))
        return zdb.Fail("The hits to go on through are a count from 0, not " + arguments.words[1] + ".");
    const std::optional<host::Breakpoint> found = session->Points().Find(number);
    if (!found) return zdb.Fail(NoSuch(number));
    // The next COUNT hits from the ones counted so far; 0 stops at the next one again.
    std::optional<host::HitCondition> hits;
    // With 3 hits so far and a count of 2 the limit is 5: hits 4 and 5 go through and hit 6 stops.
    // For 0, `hits` stays empty and SetHitCondition gets no condition at all.
    if (count > 0) hits = host::HitCondition{host::HitCondition::Test::Above, found->hits + count};
    std::string why;
    if (!session->Points().SetHitCondition(number, hits, &why))
        return zdb.Fail("Cannot change " + NumberOf(*found) + ": " + why + ".");
    zdb.Out().Print(count == 0 ? NumberOf(*found) + " stops at its next hit."
                    : count == 1
                        ? NumberOf(*found) + " goes on through its next hit."
                        : NumberOf(*found) + " goes on through its next " + std::to_string(count) + " hits.");
    return true;
}

bool RunSave(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    // The word "breakpoints" is required in full, in either case, and the file name is the second
    // and last word.
    if (arguments.words.size() != 2 || !EqualsFolded(arguments.words[0], "breakpoints"))
        return zdb.Fail("save takes what to save and the file: save breakpoints FILE.");
    const std::string& path = arguments.words[1];
    std::string text = "# zdb's breakpoints: source " + path + " sets them again.\n";
    const std::vector<host::Breakpoint> all = session->Points().All();
    // One breakpoint can need several commands to bring it back, so the number told at the end
    // counts breakpoints and not lines.
    for (const host::Breakpoint& breakpoint : all)
        for (const std::string& command : CommandsOf(breakpoint)) text += command + "\n";
    // An existing file is emptied as soon as it is opened; binary keeps the line ends as plain \n
    // on every platform.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file << text;
    // The text may still sit in the stream's buffer, so it is flushed before success is told; a
    // full disk may show only then. The first test covers a file that did not open.
    if (!file || !file.flush()) return zdb.Fail("Cannot write " + path + ": " + std::strerror(errno) + ".");
    zdb.Out().Print("Saved " + std::to_string(all.size()) +
                    (all.size() == 1 ? " breakpoint" : " breakpoints") + " to " + path + " (source " + path +
                    " sets them again).");
    return true;
}

bool RunWatch(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.empty() || arguments.words.size() > 2)
        return zdb.Fail("watch takes a package variable: watch UNIT.VARIABLE [access|modify|both].");
    const std::string& name = arguments.words[0];
    // The last dot splits the name, as the unit's own name may hold dots: APP.SHOP.stock gives
    // unit APP.SHOP and variable stock.
    const size_t dot = name.rfind('.');
    // A dot at the start leaves no unit and one at the end leaves no variable.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return zdb.Fail("A watched variable is named UNIT.VARIABLE (APP.SHOP.stock), not " + name + ".");
    host::BreakpointWish wish;
    wish.kind = host::BreakpointWish::Kind::Watch;
    wish.unit = name.substr(0, dot);
    wish.variable = name.substr(dot + 1);
    const std::string mode = arguments.words.size() == 2 ? Lower(arguments.words[1]) : "modify";
    if (mode != "access" && mode != "modify" && mode != "both")
        return zdb.Fail("A watchpoint watches access, modify or both, not " + arguments.words[1] + ".");
    // The mode is one of three by now, so at least one flag is true: access sets only the first,
    // modify only the second, and both sets the two.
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
    // A first word of caught or uncaught is taken as the kind, so an exception with such a name
    // needs the kind in front of it: catch caught caught.
    if (next < arguments.words.size() &&
        (EqualsFolded(arguments.words[next], "caught") || EqualsFolded(arguments.words[next], "uncaught"))) {
        wish.caught = EqualsFolded(arguments.words[next], "caught");
        // A named kind excludes the other one. Without it neither flag is touched, and the wish
        // keeps its defaults.
        wish.uncaught = !wish.caught;
        ++next;
    }
    if (next < arguments.words.size()) wish.exception = arguments.words[next++];
    if (next < arguments.words.size())
        return zdb.Fail("catch takes at most a kind and an exception: catch [caught|uncaught] [EXCEPTION].");
    // The last argument is empty because only Tell's sentence for a pending breakpoint uses it.
    return Tell(zdb, session->Points().Add(wish, host::BreakpointBook::Refusals::Drop), "");
}

bool RunBreaks(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Connected();
    if (!session) return false;
    // A copy of the list, so the rows printed below all come from one moment.
    const std::vector<host::Breakpoint> all = session->Points().All();
    if (all.empty()) {
        zdb.Out().Print("No breakpoints, watchpoints or catchpoints.");
        return true;
    }
    // The widths 5 and 45 must match those of the rows below, or the columns no longer line up.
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
                // Hits are shown only for a breakpoint that is set and has been hit at least once.
                if (entry.hits)
                    state += ", hit " + std::to_string(entry.hits) + (entry.hits == 1 ? " time" : " times");
                break;
        }
        // The blank added to the description keeps it apart from the state when it fills its
        // column.
        zdb.Out().Print(Padded(std::to_string(entry.number), 5) +
                        Padded(WhatOf(entry, session->Units()) + " ", 45) + state);
        for (const std::string& term : TermsOf(entry)) zdb.Out().Print("       " + term);
    }
    return true;
}

bool RunDelete(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.empty()) {
        // Read before RemoveAll, as afterwards the list is empty in either case and the two
        // sentences could not be told apart.
        const bool none = session->Points().All().empty();
        session->Points().RemoveAll();
        zdb.Out().Print(none ? "There are no breakpoints." : "Every breakpoint deleted.");
        return true;
    }
    int number = 0;
    if (!ReadNumber(zdb, arguments, "delete", &number)) return false;
    // Fetched before it is removed, so that the last sentence can still name it.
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
