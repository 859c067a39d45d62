// zdb itself: the console, the session with the debuggee, and the loop that reads command lines and runs
// them, with what the commands share (failing with a sentence, waiting for a stop, the current frame).
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "tools/zdb/console.h"
#include "tools/zdb/held.h"
#include "tools/zdb/inbox.h"
#include "tools/zdb/options.h"
#include "tools/zdb/session.h"

namespace zdb {

// The stack of the current thread with the selected frame, for the commands that read frames.
struct Stack {
    std::vector<zjdwp::host::FrameView> frames;  // the session's, while the debuggee stands
    JStackFrame* frame = nullptr;                // the selected one
    zjdwp::host::CodePlace place;                // where it stands
    int index = 0;
};

class Debugger {
  public:
    static constexpr const char* kPrompt = "(zdb) ";

    // Commands come from `script` when one is given, else as the options and standard input say.
    explicit Debugger(const Options& options, std::unique_ptr<std::istream> script = nullptr);
    ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // Reaches the debuggee the options name, then runs the commands until the end of input or quit: the
    // exit code.
    int Run();
    // Runs the commands of the console against a session made already (the demo's).
    int RunCommands();
    // Takes over a debuggee reached; false when it cannot start. `model` is the model file a launch ran;
    // `about` is said with how it was reached.
    bool Adopt(std::unique_ptr<zjdwp::host::Debuggee> debuggee, const std::string& model = "",
               const std::string& about = "");

    // --- For the commands ---

    Console& Out() { return *m_console; }
    Inbox& Notices() { return m_inbox; }
    const Options& Settings() const { return m_options; }
    // Prints the sentence as an error; false, for the command to return.
    bool Fail(const std::string& sentence);
    // The session while the debuggee is connected; otherwise null, with the error printed.
    Session* Connected();
    // The session while the debuggee is stopped, with its current thread; otherwise null, error printed.
    Session* Stopped();
    // The current thread's stack; false with the error printed (unless told to keep quiet).
    bool CurrentStack(Stack* stack, bool quiet = false);
    // Waits until the debuggee stops or ends, printing what happens meanwhile; Ctrl-C suspends it. False
    // only when it could not be suspended.
    bool WaitForStop();
    // Reaches a debuggee and makes it the session; the earlier one is detached once the new one is there,
    // and stays when none could be reached. A launch runs what the options say.
    bool Connect(Options::Mode mode, const Endpoint& endpoint);
    void Quit() { m_quit = true; }
    // Candidates for Tab completion.
    std::vector<std::string> Complete(const std::string& before, const std::string& word);

    // Runs one command line; false when it failed.
    bool Execute(const std::string& line);
    // Runs the commands of a file (source FILE), stopping at the first that fails; false then.
    bool RunFile(const std::string& path);
    // Whether a session was made, gone or not.
    bool HasSession() const { return m_session != nullptr && !m_session->IsGone(); }

  private:
    void Greet(const std::string& about);

    Options m_options;
    Inbox m_inbox;
    std::unique_ptr<Console> m_console;
    std::unique_ptr<Session> m_session;
    bool m_quit = false;
    std::string m_repeat;  // the step, next or continue that an empty line runs again
    int m_sourceDepth = 0;
};

}  // namespace zdb
