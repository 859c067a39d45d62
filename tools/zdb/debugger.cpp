/*
 * Runs zdb's command loop and owns the connection it works on. Run connects as the options say,
 * then RunCommands reads lines from the console and Execute finds each one's command and calls its
 * function with this Debugger. Those functions get at the debuggee through Connected, Stopped and
 * CurrentStack, which print the reason when there is nothing to work on, and wait for it with
 * WaitForStop. Connect replaces m_session, so a Session pointer must not be kept across it. A
 * false result means the failure has already been told.
 */
#include "tools/zdb/debugger.h"

#include <zjdwp/host/system.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "tools/zdb/commands.h"
#include "tools/zdb/connect.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// How much of a line is quoted before bytes that are not UTF-8.
constexpr size_t kShownBeforeBadBytes = 20;

std::string HistoryFile(const Options& options) {
    if (!options.historyFile.empty()) return options.historyFile;
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.zdb_history" : "";
}

}  // namespace

Debugger::Debugger(const Options& options, std::unique_ptr<std::istream> script) : m_options(options) {
    Interrupts::Instance();
    if (script) {
        // Taken before the move empties script; the stream itself stays where it is, so the
        // reference holds.
        std::istream& in = *script;
        m_console = Console::ForScript(m_inbox, std::move(script), in);
    } else if (!m_options.batchFile.empty()) {
        auto file = std::make_unique<std::ifstream>(m_options.batchFile);
        std::istream& in = *file;
        // A file that cannot be opened leaves m_console null, which Run reports before anything
        // uses the console.
        if (*file) m_console = Console::ForScript(m_inbox, std::move(file), in);
    } else if (zjdwp::host::system::InputIsTerminal()) {
        m_console = Console::ForTerminal(
            m_inbox,
            [this](const std::string& before, const std::string& word) { return Complete(before, word); },
            HistoryFile(m_options));
    } else {
        m_console = Console::ForScript(m_inbox, nullptr, std::cin);
    }
}

Debugger::~Debugger() {
    // The session was given m_inbox, so it is ended while the inbox and the console still exist,
    // whatever the order of the members.
    m_session.reset();
}

// Returns false so that a command can print its failure and return it in one statement.
bool Debugger::Fail(const std::string& sentence) {
    m_console->Error(sentence);
    return false;
}

int Debugger::Run() {
    if (!m_console) {
        std::cerr << "zdb: cannot read the commands file " << m_options.batchFile << "\n";
        return ExitCode::kNoSense;
    }
    if (!Connect(m_options.mode, m_options.endpoint)) return ExitCode::kNoDebuggee;
    return RunCommands();
}

int Debugger::RunCommands() {
    if (!m_console) return ExitCode::kNoSense;
    bool failed = false;
    while (!m_quit) {
        std::optional<std::string> line = m_console->ReadLine(kPrompt);
        if (!line) break;
        // At the prompt an empty line runs the last step, next or continue again.
        const std::string typed = Trim(*line);
        // After "next", Enter puts "next" back into line and it is stored again below, so Enter
        // can go on repeating. Any other command, "print x" say, empties m_repeat. In a script an
        // empty line does nothing.
        if (typed.empty() && m_console->Interactive() && !m_repeat.empty()) line = m_repeat;
        const Command* command = FindCommand(Trim(*line).substr(0, Trim(*line).find_first_of(" \t")));
        if (!Trim(*line).empty()) m_repeat = command && RepeatsOnEnter(*command) ? Trim(*line) : "";
        if (Execute(*line)) continue;
        failed = true;
        // At a terminal the person sees the error and goes on; a script ends at its first failure
        // unless told to keep going.
        if (!m_console->Interactive() && !m_options.keepGoing) {
            m_console->Error("zdb: stopped at the failed command (--keep-going goes on after one).");
            break;
        }
    }
    // Reached by quitting, by the end of input and by a failed script alike, so a debuggee still
    // connected is let go in each case.
    if (m_session && !m_session->IsGone()) {
        m_session->Detach();
        m_console->Print("Detached; the debuggee runs on.");
    }
    // Ended before the last look at the inbox, so that notices posted while the session closes are
    // printed too.
    m_session.reset();
    m_console->ShowNotices(m_inbox);
    // Failures count towards the exit code for scripts only.
    return failed && !m_console->Interactive() ? ExitCode::kCommandFailed : ExitCode::kAllWorked;
}

bool Debugger::Execute(const std::string& line) {
    m_console->ShowNotices(m_inbox);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') return true;
    // What is typed reaches the debuggee as text: bytes that are none would arrive changed.
    if (const size_t bad = NotUtf8At(trimmed); bad != std::string::npos) {
        // Quotes at most 20 bytes before the bad one: with bad at 30 the quote starts at 10, with
        // bad at 5 at 0. The loop then moves past UTF-8 continuation bytes (10xxxxxx), so the
        // quote does not begin inside a character.
        size_t from = bad > kShownBeforeBadBytes ? bad - kShownBeforeBadBytes : 0;
        while (from < bad && (static_cast<unsigned char>(trimmed[from]) & 0xC0) == 0x80) ++from;
        return Fail(
            "The line holds bytes that are not UTF-8 text (" +
            (bad == 0 ? std::string("at its start") : "after \"" + trimmed.substr(from, bad - from) + "\"") +
            "); zdb reads commands as UTF-8 and ran nothing.");
    }
    // For "break Foo:12" end is 5, the name "break" and the text "Foo:12". Without a blank end is
    // npos, and substr then takes the whole line as the name.
    const size_t end = trimmed.find_first_of(" \t");
    const std::string name = trimmed.substr(0, end);
    const Command* command = FindCommand(name);
    if (!command) return Fail("There is no command " + name + " (help lists them).");
    Arguments arguments;
    arguments.text = end == std::string::npos ? "" : Trim(trimmed.substr(end));
    arguments.words = Words(arguments.text);
    if (TakesNothing(*command) && !arguments.words.empty())
        return Fail(std::string(command->name) + " takes nothing after it.");
    return command->run(*this, arguments);
}

bool Debugger::RunFile(const std::string& path) {
    // A file that sources itself must not run for ever.
    constexpr int kDeepestSource = 8;
    // The counter is the number of files now open inside one another: the eighth still runs, the
    // ninth is refused.
    if (m_sourceDepth >= kDeepestSource)
        return Fail("source runs files inside files " + std::to_string(kDeepestSource) +
                    " deep at most: " + path + " was not run.");
    std::ifstream file(path);
    if (!file) return Fail("Cannot read " + path + ".");
    ++m_sourceDepth;
    int number = 0;
    bool worked = true;
    // Stops at the first failing line even under --keep-going. A failure in a nested file makes
    // the outer source line fail as well, so each level adds its own path and line number.
    for (std::string line; worked && std::getline(file, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!Execute(line))
            worked =
                Fail(path + ", line " + std::to_string(number) + ", failed: the rest of it was not run.");
    }
    --m_sourceDepth;
    return worked;
}

// The session to talk to, or null with the reason already printed, so callers just return false.
// It stays owned by m_session.
Session* Debugger::Connected() {
    if (!m_session) {
        Fail("No debuggee is connected: attach HOST:PORT or listen [ADDRESS:]PORT reaches one.");
        return nullptr;
    }
    if (m_session->IsGone()) {
        Fail("The debuggee is gone: attach or listen reaches another, quit leaves.");
        return nullptr;
    }
    return m_session.get();
}

// Adds to Connected what frames and variables need: a stopped debuggee and a current thread.
Session* Debugger::Stopped() {
    Session* session = Connected();
    if (!session) return nullptr;
    if (session->CurrentState() != Session::State::Stopped) {
        Fail("The debuggee is running: wait for a breakpoint, or suspend it first.");
        return nullptr;
    }
    if (!session->HasThread()) {
        Fail("No thread is current: threads lists them, thread N picks one.");
        return nullptr;
    }
    return session;
}

// Fills the stack with the current thread's frames and the selected one. A quiet call prints
// nothing on failure, so it makes the checks of Connected and Stopped itself instead of calling
// them.
bool Debugger::CurrentStack(Stack* stack, bool quiet) {
    const auto fail = [&](const std::string& sentence) { return quiet ? false : Fail(sentence); };
    Session* session = m_session.get();
    if (quiet ? !session || session->CurrentState() != Session::State::Stopped || !session->HasThread()
              : !(session = Stopped()))
        return false;
    if (const int32_t result = session->Frames(&stack->frames))
        return fail("The current thread's frames cannot be had: " + Reason(result) + ".");
    if (stack->frames.empty()) return fail("The current thread has no frames: it stands in no unit.");
    stack->index = session->FrameIndex();
    // The selected index can be past the end of a shorter stack: index 4 with two frames falls
    // back to 0. The session is told as well, so that both agree on the next call.
    if (stack->index >= static_cast<int>(stack->frames.size())) {
        stack->index = 0;
        session->SelectFrame(0);
    }
    stack->frame = stack->frames[static_cast<size_t>(stack->index)].frame;
    stack->place = stack->frames[static_cast<size_t>(stack->index)].place;
    return true;
}

// Blocks until a notice ends the wait, the debuggee is gone or Ctrl-C suspends it. False means
// only that the suspend failed.
bool Debugger::WaitForStop() {
    // A Ctrl-C since the command was read counts: the prompt forgot the earlier ones.
    Interrupts& interrupts = Interrupts::Instance();
    for (;;) {
        // Looked at before the session's state, so the last words of a debuggee that has gone are
        // still printed.
        if (m_console->ShowNotices(m_inbox)) return true;
        if (!m_session || m_session->IsGone()) return true;
        const int ready = WaitFor({&m_inbox.Flag(), &interrupts.Flag()});
        // Woken by the inbox, or with no interrupt left to take, it goes round again to print what
        // came.
        if (ready != 1 || !interrupts.Take()) continue;
        // A stop may have arrived together with the Ctrl-C. It is printed here, and the state
        // check below then avoids suspending a debuggee that already stands still.
        m_console->ShowNotices(m_inbox);
        if (m_session->CurrentState() == Session::State::Stopped) return true;
        if (const int32_t result = m_session->SuspendAll())
            return Fail("Cannot suspend the debuggee: " + Reason(result) + ".");
        std::string where;
        if (Held<JThreadReference> thread = m_session->CurrentThread())
            where = m_session->WhereThreadIs(thread.get());
        m_console->Print("Suspended (Ctrl-C)" + std::string(where.empty() ? "." : ": " + where));
        return true;
    }
}

// Takes over the debuggee and starts a session on it. If the start fails the session is dropped,
// so m_session never keeps one that did not start.
bool Debugger::Adopt(std::unique_ptr<zjdwp::host::Debuggee> debuggee, const std::string& model,
                     const std::string& about) {
    m_session = std::make_unique<Session>(std::move(debuggee), m_inbox, model);
    std::string error;
    if (!m_session->Start(&error)) {
        m_session.reset();
        return Fail(error);
    }
    Greet(about);
    return true;
}

bool Debugger::Connect(Options::Mode mode, const Endpoint& endpoint) {
    std::string error;
    const Listening say = [this](const std::string& said, uint16_t) { m_console->Print(said); };
    std::unique_ptr<zjdwp::host::Debuggee> debuggee;
    std::string model;
    if (mode == Options::Mode::Attach) {
        debuggee = AttachTo(
            endpoint, m_options.attachTimeout, [this](const std::string& said) { m_console->Print(said); },
            &error);
    } else if (mode == Options::Mode::Launch) {
        // The model goes with zsim alone; a command given by the person runs as it is, with no
        // model.
        model = m_options.command.empty() ? m_options.model : "";
        const std::vector<std::string> argv =
            m_options.command.empty() ? ZsimArguments(m_options, model) : m_options.command;
        debuggee = LaunchProgram(argv, m_options.timeout, say, m_inbox, &error);
    } else {
        debuggee = ListenFor(endpoint, say, &error);
    }
    // The earlier debuggee stays until the new one is there.
    if (!debuggee) {
        // What a launched program printed before failing often explains the failure, so it comes
        // before the error.
        m_console->ShowNotices(m_inbox);
        return Fail(error);
    }
    // Only a live session is detached and mentioned; one already gone is dropped silently below.
    if (m_session && !m_session->IsGone()) {
        m_session->Detach();
        m_session.reset();
        m_console->ShowNotices(m_inbox);
        m_console->Print("Detached from the earlier debuggee.");
    }
    m_session.reset();
    return Adopt(std::move(debuggee), model);
}

void Debugger::Greet(const std::string& about) {
    JVirtualMachine* vm = m_session->Vm();
    std::string name = Utf8(vm->m_vmName);
    if (vm->m_vmVersion && *vm->m_vmVersion) name += " " + Utf8(vm->m_vmVersion);
    m_console->Print("Connected to " + name + " (" + m_session->How() + about + ").");
    if (m_session->CurrentState() == Session::State::Stopped)
        m_console->Print("The debuggee waits at its start: set breakpoints, then continue.");
    else
        m_console->Print("The debuggee runs: set breakpoints, or suspend it.");
}

// Offers candidates for word, ignoring case. With nothing before it these are command names; after
// one word, what that command takes; after more, nothing, as only the first argument is completed.
std::vector<std::string> Debugger::Complete(const std::string& before, const std::string& word) {
    std::vector<std::string> candidates;
    const std::vector<std::string> words = Words(before);
    const auto offer = [&](const std::string& candidate) {
        if (StartsWith(Lower(candidate), Lower(word))) candidates.push_back(candidate);
    };
    if (words.empty()) {
        for (const Command& command : Commands()) offer(command.name);
        return candidates;
    }
    const Command* command = FindCommand(words[0]);
    if (!command || words.size() > 1) return candidates;
    if (command->completes == Command::Completes::Commands) {
        for (const Command& each : Commands()) offer(each.name);
    } else if (command->completes != Command::Completes::Nothing && m_session && !m_session->IsGone()) {
        const bool lines = command->completes == Command::Completes::UnitLines;
        // Where a line number must follow, the colon is added: "break fo" can offer "Foo:", ready
        // for the number.
        for (const std::string& name : m_session->Units().Names()) offer(lines ? name + ":" : name);
    }
    return candidates;
}

}  // namespace zdb
