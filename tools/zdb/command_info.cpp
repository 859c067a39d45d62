// info and help.
#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

std::string YesNo(bool value) {
    return value ? "yes" : "no";
}

}  // namespace

bool RunInfo(Debugger& zdb, const Arguments& arguments) {
    if (!arguments.words.empty()) {
        // gdb's words for what zdb's own commands show.
        const std::string what = Lower(arguments.words[0]);
        // The arguments as the other command would get them had it been typed itself, without
        // info's own word in front.
        Arguments rest;
        rest.words.assign(arguments.words.begin() + 1, arguments.words.end());
        rest.text = Trim(arguments.text.substr(arguments.words[0].size()));
        // Tested before the word is looked up, so "info nonsense more" gets this sentence and not
        // the list of words. The commands below are therefore handed empty arguments.
        if (!rest.words.empty()) return zdb.Fail("info " + what + " takes nothing after it.");
        if (what == "breakpoints" || what == "break" || what == "b" || what == "watchpoints")
            return RunBreaks(zdb, rest);
        if (what == "locals") return RunLocals(zdb, rest);
        if (what == "threads") return RunThreads(zdb, rest);
        if (what == "display") return RunDisplay(zdb, rest);
        return zdb.Fail(
            "info shows breakpoints, locals, threads or display, or without a word the debuggee; not " +
            arguments.words[0] + ".");
    }
    // Without a word, info describes the debuggee itself and so needs a session.
    Session* session = zdb.Connected();
    if (!session) return false;
    JVirtualMachine* vm = session->Vm();
    int32_t field = 0, method = 0, object = 0, refType = 0, frame = 0;
    vm->AnnouncedIDSizes(&field, &method, &object, &refType, &frame);
    Console& out = zdb.Out();
    out.Print("debuggee      " + Utf8(vm->m_vmName));
    out.Print("version       " + Utf8(vm->m_vmVersion));
    std::string description = Utf8(vm->m_description);
    // Indents the further lines of the description under its first. Each newline becomes a newline
    // and 14 blanks, the width of the labels, so the search goes on 15 characters later; with a
    // smaller step of 0 it would find the newline it had just put in and never end.
    for (size_t at = 0; (at = description.find('\n', at)) != std::string::npos; at += 15)
        description.replace(at, 1, "\n              ");
    out.Print("description   " + description);
    out.Print("connection    " + session->How());
    out.Print("ID sizes      field " + std::to_string(field) + ", method " + std::to_string(method) +
              ", object " + std::to_string(object) + ", reference type " + std::to_string(refType) +
              ", frame " + std::to_string(frame));
    out.Print("source text   " + std::string(session->Units().Settings().textAvailable
                                                 ? "from the debuggee"
                                                 : "none (a JVM): its source file names instead"));
    out.Print("capabilities");
    // This and the next one bear on watch: its modify mode needs the first, access the second, and
    // both needs the two.
    out.Print("  watch variables being written  " + YesNo(vm->m_canWatchFieldModification));
    out.Print("  watch variables being read     " + YesNo(vm->m_canWatchFieldAccess));
    out.Print("  get bytecodes                  " + YesNo(vm->m_canGetBytecodes));
    out.Print("  tell synthetic members         " + YesNo(vm->m_canGetSyntheticAttribute));
    out.Print("  owned monitors                 " + YesNo(vm->m_canGetOwnedMonitorInfo));
    out.Print("  contended monitor              " + YesNo(vm->m_canGetCurrentContendedMonitor));
    out.Print("  monitor information            " + YesNo(vm->m_canGetMonitorInfo));
    return true;
}

bool RunHelp(Debugger& zdb, const Arguments& arguments) {
    if (arguments.words.empty()) {
        zdb.Out().Print(HelpOverview());
        return true;
    }
    // Refused rather than cut short, so "help info locals" does not quietly show the help for info
    // alone.
    if (arguments.words.size() > 1) return zdb.Fail("help takes one command: help COMMAND.");
    // Null when no command has that name, so it must be tested before it is passed on by reference
    // below.
    const Command* command = FindCommand(arguments.words[0]);
    if (!command) return zdb.Fail("There is no command " + arguments.words[0] + " (help lists them).");
    zdb.Out().Print(HelpFor(*command));
    return true;
}

}  // namespace zdb
