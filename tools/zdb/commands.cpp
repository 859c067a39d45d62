/*
 * Holds the debugger's command table and answers questions about it: which entry a typed word
 * means, whether that entry takes arguments, whether an empty line repeats it, and what help says
 * about it. Each entry joins a name and short forms to its texts, a kind of completion and the
 * function that carries it out. A word goes through FindCommand to an entry, and the smaller
 * functions then work on that entry. Nothing here runs a command; the entry only carries the
 * function to call. The table is constant, so the functions share no changing state.
 */
#include "tools/zdb/commands.h"

#include "tools/zdb/text.h"

namespace zdb {

using C = Command::Completes;

// The entries are filled in by position: name, short forms, usage, summary, details, completion,
// function. Several of these are plain strings, so two in the wrong order would still compile. The
// texts follow rules that the functions below rely on: usage equals the name exactly when there
// are no arguments, summary has no closing full stop because HelpFor adds one, and details carries
// its own line breaks and may be empty but not null. The order of the entries is the order in
// which help lists them.
const std::vector<Command>& Commands() {
    // A static inside the function is built once, on the first call, and lives until the program
    // ends. The reference returned here and the pointers FindCommand hands out therefore stay
    // valid, and the table can be used even while other files' globals are being set up.
    static const std::vector<Command> commands = {
        {"units",
         {},
         "units [PATTERN]",
         "list the units the debuggee has loaded",
         "Lists the loaded units by display name and kind, those whose names match PATTERN ('*' any run of\n"
         "characters, '?' one; letter case ignored) when one is given.",
         C::Units,
         RunUnits},
        {"source",
         {"list", "l"},
         "source [UNIT [FROM[-TO]]] | source FILE",
         "show a unit's source text, or run a file's commands",
         "Shows lines of the unit's source text with their numbers: FROM to TO, FROM and the nine after it,\n"
         "or the whole unit. Without UNIT, the lines around where the current frame stands. '=>' marks the\n"
         "current line and 'B' the lines with a breakpoint. source FILE, for a file that is there and no\n"
         "loaded unit's name, runs the commands of the file (what save breakpoints wrote, say) one by one\n"
         "and stops at the first that fails.",
         C::Units,
         RunSource},
        {"break",
         {"b"},
         "break PLACE [if EXPRESSION]",
         "stop whenever a line or a routine is reached",
         "Sets a breakpoint at PLACE: a unit's line (APP.SHOP:13), a line of a local file (the model file\n"
         "that launch ran, shop.zem:32, or a file named after its unit, APP.SHOP.zem), a line of the\n"
         "selected frame's unit (13), or a routine by name (APP.SHOP.BOOK, APP.TAX_ON, a local unit as\n"
         "APP.INVOICE.LINE), which stops at its first line with code. A line without code moves to the next\n"
         "line with code in its routine; a unit that is not loaded yet keeps it pending until the debuggee\n"
         "loads it, and one that can never take effect says why. With if, it stops only where the\n"
         "expression holds (break APP.SHOP:13 if net > 100); a condition that cannot be evaluated at a hit\n"
         "stops there and says why.",
         C::UnitLines,
         RunBreak},
        {"tbreak",
         {"tb"},
         "tbreak PLACE [if EXPRESSION]",
         "stop once at a line or a routine",
         "Like break, but the breakpoint is deleted when it is first reached.",
         C::UnitLines,
         RunTBreak},
        {"log",
         {},
         "log PLACE \"TEXT\" [if EXPRESSION]",
         "print a text whenever a place is reached, and go on",
         "Sets a log point: at each hit it prints TEXT, each {EXPRESSION} in it filled in with its value\n"
         "(log APP.SHOP:13 \"booked {quantity} for {customer}\"), and the debuggee runs on without a stop.\n"
         "{{ and }} print a brace; \\\" a quote. PLACE and if are as for break.",
         C::UnitLines,
         RunLog},
        {"condition",
         {},
         "condition N [EXPRESSION]",
         "stop at breakpoint N only where an expression holds",
         "Gives breakpoint N a condition, an expression of the language that must be TRUE for a hit to\n"
         "count, or takes it away without one. A condition that does not parse is refused with its column;\n"
         "$ names the breakpoint set last.",
         C::Nothing,
         RunCondition},
        {"ignore",
         {},
         "ignore N COUNT",
         "go on through the next COUNT hits of a breakpoint",
         "Lets the next COUNT hits of breakpoint N go on without a stop (0: stop at the next one again).",
         C::Nothing,
         RunIgnore},
        {"breaks",
         {},
         "breaks",
         "list breakpoints, watchpoints and catchpoints",
         "Lists every breakpoint, watchpoint and catchpoint with its number, its state and how often it was\n"
         "hit.",
         C::Nothing,
         RunBreaks},
        {"delete",
         {"d"},
         "delete [N]",
         "delete a breakpoint (every one without N)",
         "Deletes breakpoint, watchpoint or catchpoint N, or all of them.",
         C::Nothing,
         RunDelete},
        {"disable",
         {},
         "disable N",
         "keep a breakpoint but stop no more at it",
         "Disables breakpoint, watchpoint or catchpoint N; enable N sets it going again.",
         C::Nothing,
         RunDisable},
        {"enable",
         {},
         "enable N",
         "enable a disabled breakpoint",
         "Enables breakpoint, watchpoint or catchpoint N.",
         C::Nothing,
         RunEnable},
        {"continue",
         {"c", "cont"},
         "continue",
         "let the debuggee run until it stops",
         "Resumes the debuggee and waits until it stops again or ends. Ctrl-C suspends it and comes back to\n"
         "the prompt. At the prompt an empty line runs continue, step or next again.",
         C::Nothing,
         RunContinue},
        {"step",
         {"s"},
         "step [N]",
         "run to the next line, into calls",
         "Runs the current thread to the next line, entering the units it calls, N times (1 without N);\n"
         "then waits as continue. A stop for anything else on the way ends it there.",
         C::Nothing,
         RunStep},
        {"next",
         {"n"},
         "next [N]",
         "run to the next line, over calls",
         "Runs the current thread to the next line of this frame, calls run through, N times (1 without N);\n"
         "then waits as continue. A stop for anything else on the way ends it there.",
         C::Nothing,
         RunNext},
        {"until",
         {"u"},
         "until",
         "run to a line below this one in this frame",
         "Runs the current thread over calls until it reaches a line below the current one in this frame\n"
         "(a loop's earlier lines are run through), or the frame returns.",
         C::Nothing,
         RunUntil},
        {"finish",
         {"fin"},
         "finish",
         "run until the selected frame returns",
         "Runs the current thread until the selected routine returns to its caller; then waits as continue.\n"
         "The outermost frame has no caller to return to.",
         C::Nothing,
         RunFinish},
        {"where",
         {"bt", "backtrace"},
         "where [all]",
         "show the current thread's frames, or every thread's",
         "Lists the frames of the current thread, the innermost first; '=>' marks the selected one. where\n"
         "all lists every thread's frames.",
         C::Nothing,
         RunWhere},
        {"up",
         {},
         "up [N]",
         "select the caller's frame",
         "Selects the frame N (default 1) further from the top.",
         C::Nothing,
         RunUp},
        {"down",
         {},
         "down [N]",
         "select the callee's frame",
         "Selects the frame N (default 1) nearer the top.",
         C::Nothing,
         RunDown},
        {"frame",
         {"f"},
         "frame [N]",
         "select frame N",
         "Selects frame N of where's list (0 is the top) and shows it.",
         C::Nothing,
         RunFrame},
        {"locals",
         {},
         "locals",
         "show the arguments and variables of the frame",
         "Shows every argument and variable in scope in the selected frame, with its type and value.",
         C::Nothing,
         RunLocals},
        {"print",
         {"p"},
         "print NAME | EXPRESSION | --whole NAME",
         "show a variable's value, or an expression's",
         "Shows a local, an argument, a package variable of the frame's unit by its name or as UNIT.NAME,\n"
         "or a field of a value as NAME.FIELD, with its type: total NUMBER(10, 2) = 42. Any other\n"
         "expression of the language is evaluated over the values it names: print net + 1. A text longer\n"
         "than zdb shows (1,000 characters) is cut with its length said; --whole prints it whole.",
         C::Units,
         RunPrint},
        {"display",
         {},
         "display [EXPRESSION]",
         "show an expression at every stop",
         "Shows the name or expression, as print does, now and at every stop, numbered; without one, lists\n"
         "what is displayed.",
         C::Units,
         RunDisplay},
        {"undisplay",
         {},
         "undisplay [N]",
         "stop showing an expression at every stop",
         "Deletes display N, or every display.",
         C::Nothing,
         RunUndisplay},
        {"set",
         {},
         "set NAME = TEXT",
         "change a variable's value",
         "Stores TEXT in the variable (a local, an argument, UNIT.NAME or NAME.FIELD) by the text rules of\n"
         "its kind: CHAR, NCHAR, VARCHAR2, NVARCHAR2 and LONG in double quotes (\"Ada\"), every other kind "
         "as\n"
         "it is written (19.99, 2024-02-29, a CLOB's text), NULL for the null value where the variable may\n"
         "hold it. The debuggee may still refuse a text that is no value of the kind.",
         C::Units,
         RunSet},
        {"watch",
         {},
         "watch UNIT.VARIABLE [access|modify|both]",
         "stop when a package variable is used",
         "Sets a watchpoint on a package variable: it stops when the variable is written (modify, the\n"
         "default), read (access) or both, and shows the value before and after.",
         C::Units,
         RunWatch},
        {"catch",
         {},
         "catch [caught|uncaught] [EXCEPTION]",
         "stop when an exception is raised",
         "Sets a catchpoint: it stops when EXCEPTION (every exception without one) is raised in a unit,\n"
         "whether a handler catches it or not, or only caught or only uncaught ones.",
         C::Nothing,
         RunCatch},
        {"threads",
         {},
         "threads",
         "list the debuggee's threads",
         "Lists the debuggee's threads with their numbers and states; '*' marks the current one.",
         C::Nothing,
         RunThreads},
        {"thread",
         {"t"},
         "thread N",
         "make thread N the current one",
         "Makes thread N of the threads list current and shows where it stands.",
         C::Nothing,
         RunThread},
        {"suspend",
         {},
         "suspend",
         "suspend the whole debuggee",
         "Suspends every thread of the debuggee without waiting for a breakpoint.",
         C::Nothing,
         RunSuspend},
        {"resume",
         {},
         "resume",
         "let the debuggee run, back to the prompt at once",
         "Resumes the debuggee like continue but does not wait: its stops are shown above the prompt.",
         C::Nothing,
         RunResume},
        {"info",
         {},
         "info [breakpoints|locals|threads|display]",
         "what the debuggee is: name, versions, capabilities",
         "Shows the debuggee's name, description and version, its ID sizes, its capabilities and how zdb\n"
         "reached it. info breakpoints is breaks, info locals is locals, info threads is threads, info\n"
         "display lists the displays.",
         C::Nothing,
         RunInfo},
        {"attach",
         {},
         "attach HOST:PORT",
         "connect to a debuggee that listens",
         "Attaches to a debuggee that listens at HOST:PORT, a numeric address (or localhost). Once it is\n"
         "connected, zdb detaches from the current debuggee, if any; when it cannot be reached, that one "
         "stays.",
         C::Nothing,
         RunAttach},
        {"listen",
         {},
         "listen [ADDRESS:]PORT",
         "wait for a debuggee to connect",
         "Waits for a debuggee to connect at a numeric address (loopback by default; port 0: any free "
         "port).\n"
         "Once one is connected, zdb detaches from the current debuggee, if any; Ctrl-C gives up the wait\n"
         "and keeps it.",
         C::Nothing,
         RunListen},
        {"save",
         {},
         "save breakpoints FILE",
         "write the breakpoints to a file that source reads",
         "Writes a command for each breakpoint, watchpoint, log point and catchpoint, with its condition, "
         "its\n"
         "ignore count and its state, to FILE: source FILE sets them again, in this session or another.",
         C::Nothing,
         RunSave},
        {"help",
         {"h", "?"},
         "help [COMMAND]",
         "list the commands, or tell more about one",
         "",
         C::Commands,
         RunHelp},
        {"quit",
         {"q", "detach"},
         "quit",
         "detach and leave: the debuggee runs on",
         "Deletes zdb's breakpoints, lets the debuggee run on without a debugger and leaves zdb.",
         C::Nothing,
         RunQuit},
        {"kill",
         {},
         "kill",
         "end the debuggee and leave",
         "Ends the debuggee (exit code 1) and leaves zdb.",
         C::Nothing,
         RunKill},
    };
    // Handed out by constant reference, so no caller copies the table or changes it.
    return commands;
}

// Looks for an exact match, letter case included, through the table from its start. Beginnings of
// names are not completed: "brea" finds nothing, and "breaks" is not taken for "break" although
// that entry comes earlier. "bt" passes every entry before where and is found among its short
// forms. The result points into the table, so the caller must not delete it.
const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands()) {
        // The typed name is a std::string, so this compares characters and not addresses. The same
        // holds for the short forms below.
        if (name == command.name) return &command;
        // An entry's name is tried before its short forms, and an earlier entry before a later
        // one. A new short form that repeats an earlier entry's word would therefore not be
        // reached, so keep names and short forms unique across the whole table.
        for (const char* shortForm : command.shortForms)
            if (name == shortForm) return &command;
    }
    // Null means that no entry has the word, and the caller has to test for it. An empty word ends
    // here too, since no entry has an empty name or short form.
    return nullptr;
}

// Reads the answer from the usage text: "locals" equals its name and takes nothing, while "where
// [all]" and "up [N]" differ from theirs. Changing a usage line thus changes this answer as well.
// It matters for RunLocals and RunThreads, which do not look at their arguments and so have no
// complaint of their own about extra words.
bool TakesNothing(const Command& command) {
    // The conversion to std::string makes this a comparison of the texts; two plain character
    // pointers would be compared by address.
    return std::string(command.usage) == command.name;
}

// Works on the entry and not on the typed word, so "s" repeats just as "step" does once
// FindCommand has found it. until and finish also move the debuggee but are left out.
bool RepeatsOnEnter(const Command& command) {
    const std::string name = command.name;
    // The same three names stand in the help text of continue and in the closing lines of
    // HelpOverview; a change here has to be made there too.
    return name == "step" || name == "next" || name == "continue";
}

// Builds the whole list as one string, in table order, with the summaries in a column of their
// own. Entries are added to the table alone; the list picks them up without a change here.
std::string HelpOverview() {
    std::string text = "Commands (short forms in parentheses):\n";
    for (const Command& command : Commands()) {
        // A copy, because the short forms and the padding are added to it while the table stays as
        // it is.
        std::string usage = command.usage;
        if (!command.shortForms.empty()) {
            usage += " (";
            // The separator is put before each short form but the first, so where becomes "where
            // [all] (bt, backtrace)", which is 27 characters long.
            for (size_t i = 0; i < command.shortForms.size(); ++i)
                usage += std::string(i ? ", " : "") + command.shortForms[i];
            usage += ")";
        }
        // The summary starts in column 42, after the two leading spaces and 40 characters of
        // usage. Shorter usages are padded, which leaves at least one space before the summary.
        // The usage of watch is exactly 40 characters long and would touch it, so from 40 on the
        // summary goes to the next line behind 42 spaces. The short forms count too: source is 39
        // characters alone but 49 with " (list, l)", so it wraps. If the column moves, 40 and 42
        // must move together.
        if (usage.size() < 40)
            usage.resize(40, ' ');
        else
            usage += "\n" + std::string(42, ' ');
        // These two leading spaces are the difference between the 40 and the 42 above.
        text += "  " + usage + command.summary + "\n";
    }
    // The last line has no line break after it, and HelpFor ends the same way, so the caller ends
    // the line.
    text +=
        "An empty line runs step, next or continue again after one of them, and does nothing after others.\n"
        "Ctrl-C at a wait suspends the debuggee; Ctrl-D at the prompt quits.";
    return text;
}

// Puts the usage first, then the indented summary, then the short forms and the details where
// there are any. For up, which has no short forms, it starts "up [N]", and the next line is "
// select the caller's frame." with the full stop added here.
std::string HelpFor(const Command& command) {
    std::string text = std::string(command.usage) + "\n  " + command.summary + ".";
    if (!command.shortForms.empty()) {
        // The plural follows the count: step gives "Short form: s" and where gives "Short forms:
        // bt backtrace". The forms are parted by spaces here, not by commas as in the overview.
        text += "\n  Short form" + std::string(command.shortForms.size() > 1 ? "s" : "") + ":";
        for (const char* shortForm : command.shortForms) text += std::string(" ") + shortForm;
    }
    // Tests the first character, which is the closing null when the text is empty, as it is for
    // help. The line break is added only together with details, so an entry without them does not
    // end in an empty line. The pointer is followed without a test, so an entry must give "" and
    // not a null pointer.
    if (*command.details) text += "\n" + std::string(command.details);
    return text;
}

}  // namespace zdb
