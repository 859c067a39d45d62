// Where command lines come from and what is printed: a terminal with line editing (libedit where the build
// has it), or lines of a file or of standard input for scripts (batch). Only the person's thread uses it;
// what other threads have to say waits in the inbox until the console prints it.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/zdb/inbox.h"

namespace zdb {

// The candidates for the word being typed, given the line up to it.
using Completer = std::function<std::vector<std::string>(const std::string& before, const std::string& word)>;

class Console {
  public:
    virtual ~Console() = default;

    // The next command line, with the notices that arrive meanwhile printed; nothing at the end of input.
    virtual std::optional<std::string> ReadLine(const std::string& prompt) = 0;
    // Whether a person types at a terminal (Ctrl-C, events above the prompt) or a script is read.
    virtual bool Interactive() const = 0;

    void Print(const std::string& text);
    void Error(const std::string& text);
    // Prints the notices waiting; whether one of them ended a wait (a stop, the end).
    bool ShowNotices(Inbox& inbox);

    // A terminal with libedit when the build has it, else plain lines; history in historyFile.
    static std::unique_ptr<Console> ForTerminal(Inbox& inbox, Completer completer,
                                                const std::string& historyFile);
    // The lines of `in`, each shown after the prompt as if typed.
    static std::unique_ptr<Console> ForScript(Inbox& inbox, std::unique_ptr<std::istream> owned,
                                              std::istream& in);
};

}  // namespace zdb
