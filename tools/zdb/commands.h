// The command table: every command with its short forms, its help, what Tab completes after it and the
// function that runs it.
#pragma once

#include <string>
#include <vector>

namespace zdb {

class Debugger;

// The words of a command line after the command's name, and the text after the name as typed.
struct Arguments {
    std::vector<std::string> words;
    std::string text;
};

struct Command {
    enum class Completes { Nothing, Units, UnitLines, Commands };
    const char* name;
    std::vector<const char*> shortForms;
    const char* usage;
    const char* summary;
    const char* details;
    Completes completes;
    bool (*run)(Debugger& zdb, const Arguments& arguments);
};

const std::vector<Command>& Commands();
// The command of that name or short form; null when there is none.
const Command* FindCommand(const std::string& name);
// Whether the command takes no words after its name (its usage is its name alone).
bool TakesNothing(const Command& command);
// Whether an empty line at the prompt runs the command again: step, next and continue.
bool RepeatsOnEnter(const Command& command);

// The commands' functions, by the files that hold them.
bool RunUnits(Debugger&, const Arguments&);
bool RunSource(Debugger&, const Arguments&);
bool RunBreak(Debugger&, const Arguments&);
bool RunTBreak(Debugger&, const Arguments&);
bool RunLog(Debugger&, const Arguments&);
bool RunCondition(Debugger&, const Arguments&);
bool RunIgnore(Debugger&, const Arguments&);
bool RunSave(Debugger&, const Arguments&);
bool RunBreaks(Debugger&, const Arguments&);
bool RunDelete(Debugger&, const Arguments&);
bool RunDisable(Debugger&, const Arguments&);
bool RunEnable(Debugger&, const Arguments&);
bool RunWatch(Debugger&, const Arguments&);
bool RunCatch(Debugger&, const Arguments&);
bool RunContinue(Debugger&, const Arguments&);
bool RunStep(Debugger&, const Arguments&);
bool RunNext(Debugger&, const Arguments&);
bool RunFinish(Debugger&, const Arguments&);
bool RunUntil(Debugger&, const Arguments&);
bool RunSuspend(Debugger&, const Arguments&);
bool RunResume(Debugger&, const Arguments&);
bool RunQuit(Debugger&, const Arguments&);
bool RunKill(Debugger&, const Arguments&);
bool RunAttach(Debugger&, const Arguments&);
bool RunListen(Debugger&, const Arguments&);
bool RunWhere(Debugger&, const Arguments&);
bool RunUp(Debugger&, const Arguments&);
bool RunDown(Debugger&, const Arguments&);
bool RunFrame(Debugger&, const Arguments&);
bool RunThreads(Debugger&, const Arguments&);
bool RunThread(Debugger&, const Arguments&);
bool RunLocals(Debugger&, const Arguments&);
bool RunPrint(Debugger&, const Arguments&);
bool RunDisplay(Debugger&, const Arguments&);
bool RunUndisplay(Debugger&, const Arguments&);
bool RunSet(Debugger&, const Arguments&);
bool RunInfo(Debugger&, const Arguments&);
bool RunHelp(Debugger&, const Arguments&);

// help's text: every command, or one command in full.
std::string HelpOverview();
std::string HelpFor(const Command& command);

}  // namespace zdb
