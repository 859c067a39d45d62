/*
 * Runs zdb as a real program and lets tests read what it shows, either from a file or from a
 * terminal inside tmux. ZdbRun puts the script in a scratch folder, starts zdb through a shell
 * with its streams redirected, and reads the output file anew at each call, so a test waits with
 * Exit or WaitForOutput before it compares. TmuxTerminal does the same for interactive use: keys
 * go in through tmux commands and the screen is captured to a file. The waits for output and
 * screen share one polling loop, whose failure message holds the last text seen. The rest supplies
 * debuggees, ports and text comparison.
 */
#include "tests/zdb/zdb_driver.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/free_port.h"

namespace zjdwp::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How often a wait looks at the output or the screen again.
constexpr milliseconds kLookAgain{50};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written as close, escaped quote, reopen: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a short program to its end within the bound; whether it exited with 0.
bool RunToEnd(const std::vector<std::string>& argv) {
    std::string error;
    std::unique_ptr<platform::Process> process = platform::Process::Start(argv, &error);
    if (!process) return false;
    const std::optional<platform::ExitStatus> status = process->WaitFor(kZdbBound);
    // A program that is still running at the bound, was ended by a signal or exited with another
    // code counts as failed.
    return status && !status->signalled && status->code == 0;
}

::testing::AssertionResult Poll(const std::function<std::string()>& read,
                                const std::function<bool(const std::string&)>& test, const std::string& what,
                                milliseconds bound) {
    // The text is read and tested before the clock is looked at, so even a bound of 0 gives one
    // look. The wait can overrun its bound by one pause and one read.
    const auto deadline = steady_clock::now() + bound;
    std::string seen;
    for (;;) {
        seen = read();
        if (test(seen)) return ::testing::AssertionSuccess();
        if (steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(kLookAgain);
    }
    return ::testing::AssertionFailure()
           << "no " << what << " within " << bound.count() << " ms; it showed:\n"
           << seen;
}

}  // namespace

std::string ZdbProgram() {
    const char* other = std::getenv("ZJDWP_ZDB");
    // A variable that is set but empty counts as not set, so the built-in path is used.
    return other && *other ? other : ZDB_PROGRAM;
}

std::string ZsimForZdb() {
    const char* other = std::getenv("ZJDWP_ZDB_ZSIM");
    return other && *other ? other : ZSIM_PROGRAM;
}

ScratchFolder::ScratchFolder() {
    // An array and not a pointer to the literal, because mkdtemp writes the chosen name over the X
    // characters. If it fails, m_path stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/zdb-test-XXXXXX";
    if (mkdtemp(pattern)) m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code is used because a destructor must not throw; a file that
    // can't be removed doesn't fail the test.
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

// A file that does not exist reads as empty text. The waits depend on this, as they may look
// before the shell has created the output file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // The stream is closed on return, so a program started afterwards finds the whole text.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

ZdbRun::ZdbRun(const std::vector<std::string>& arguments, const std::string& commands) {
    // Has to come before the start, as the shell opens this file for zdb's standard input.
    WriteFile(m_folder.File("commands"), commands);
    // With exec, zdb takes the place of the shell. The process held here is then zdb itself, so
    // Kill reaches it and its exit code arrives unchanged.
    std::string line = "exec " + Quoted(ZdbProgram());
    for (const std::string& argument : arguments) line += " " + Quoted(argument);
    // 2>&1 stands after the redirection to the file, so errors go to the same file and keep their
    // place among the other output.
    line += " <" + Quoted(m_folder.File("commands")) + " >" + Quoted(m_folder.File("output")) + " 2>&1";
    m_process = platform::Process::Start({"sh", "-c", line});
}

// Line ends are reduced to a plain newline, so the expected texts hold on systems that write a
// carriage return too. Called while zdb runs, it gives what has been written so far.
std::string ZdbRun::Output() const {
    std::string output = ReadFile(m_folder.File("output"));
    for (size_t at = output.find("\r\n"); at != std::string::npos; at = output.find("\r\n", at))
        output.erase(at, 1);
    return output;
}

::testing::AssertionResult ZdbRun::WaitForOutput(const std::string& text, milliseconds bound) {
    return Poll([this] { return Output(); },
                [&](const std::string& seen) { return seen.find(text) != std::string::npos; },
                "\"" + text + "\"", bound);
}

uint16_t ZdbRun::ListeningPort() {
    static const std::string kSaid = "Listening on 127.0.0.1 port ";
    if (!WaitForOutput(kSaid)) return 0;
    const std::string output = Output();
    const size_t at = output.find(kSaid) + kSaid.size();
    return static_cast<uint16_t>(std::strtoul(output.c_str() + at, nullptr, 10));
}

// No value means that zdb did not start or had to be killed at the bound, which a test can't
// confuse with an exit code. The second wait collects the killed process.
std::optional<int> ZdbRun::Exit(milliseconds bound) {
    if (!m_process) return std::nullopt;
    const std::optional<platform::ExitStatus> status = m_process->WaitFor(bound);
    if (!status) {
        m_process->Kill();
        m_process->WaitFor(bound);
        return std::nullopt;
    }
    // A process ended by a signal gives a negative number: code 9 becomes -9 and differs from an
    // exit with 9.
    return status->signalled ? -status->code : status->code;
}

// Binds the port and never listens on it, so a connection is refused while no other program can
// take the number. Another process may be quicker with a port that FreePort named, hence up to 20
// attempts; if none succeeds, the port stays 0 and the caller has to check for that.
ClosedPort::ClosedPort() {
    for (int attempt = 0; attempt < 20 && m_port == 0; ++attempt) {
        const uint16_t port = FreePort();
        platform::SocketAddress address;
        if (port == 0 || !platform::ResolveNumeric("127.0.0.1", port, &address)) continue;
        platform::SocketHandle socket = platform::OpenStreamSocket(address.family);
        if (socket != platform::kInvalidSocket && platform::Bind(socket, address)) {
            m_socket = socket;
            m_port = port;
        } else if (socket != platform::kInvalidSocket) {
            // A socket that could not be bound is closed before the next attempt, or each failure
            // would leave one open.
            platform::Close(socket);
        }
    }
}

ClosedPort::~ClosedPort() {
    if (m_socket != platform::kInvalidSocket) platform::Close(m_socket);
}

std::unique_ptr<platform::Process> ListeningZsim(uint16_t* port, std::string* error) {
    *port = FreePort();
    if (*port == 0) {
        *error = "no free port";
        return nullptr;
    }
    // Returns as soon as the process has started, which may be before it listens. The caller
    // attaches with a client that tries again.
    return platform::Process::Start({ZSIM_PROGRAM, "--listen", "127.0.0.1:" + std::to_string(*port)}, error);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search goes on one character after each match, so overlapping ones count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& expected) {
    size_t from = 0;
    for (const std::string& line : expected) {
        const size_t at = text.find(line, from);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure() << "no \"" << line << "\" after what came before it in:\n"
                                                 << text;
        }
        // Continues behind the match, so one piece of text can't satisfy two entries: {"b", "b"}
        // fails on "a b a". Whatever stands between two matches is ignored.
        from = at + line.size();
    }
    return ::testing::AssertionSuccess();
}

TmuxTerminal::TmuxTerminal(const std::string& command, int columns, int rows) {
    // Set before the first tmux command, since each of them names this socket. A socket in the
    // test's own folder means a tmux server of its own, apart from one the user has running.
    m_socket = m_folder.File("tmux");
    // The screen stays readable after zdb has ended; the scrollback holds the longest lines the tests type.
    m_started = std::string(ZDB_TMUX).size() > 0 && Tmux({"start-server",
                                                          ";",
                                                          "set-option",
                                                          "-g",
                                                          "history-limit",
                                                          "20000",
                                                          ";",
                                                          "new-session",
                                                          "-d",
                                                          "-x",
                                                          std::to_string(columns),
                                                          "-y",
                                                          std::to_string(rows),
                                                          "-s",
                                                          "zdb",
                                                          command,
                                                          ";",
                                                          "set-option",
                                                          "-t",
                                                          "zdb",
                                                          "remain-on-exit",
                                                          "on"});
}

TmuxTerminal::~TmuxTerminal() {
    // The server runs in the background and would outlive the test. It is reached through the
    // socket in the scratch folder, so it has to be ended while that folder still exists.
    if (m_started) Tmux({"kill-server"});
}

bool TmuxTerminal::Tmux(const std::vector<std::string>& arguments) {
    // /dev/null as the configuration keeps the user's own tmux settings from changing keys or
    // screen.
    std::vector<std::string> argv = {ZDB_TMUX, "-S", m_socket, "-f", "/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunToEnd(argv);
}

void TmuxTerminal::Type(const std::string& text) {
    // -l sends the text literally, so the word Enter is typed as five letters and not pressed as a
    // key.
    Tmux({"send-keys", "-t", "zdb", "-l", text});
}

void TmuxTerminal::Press(const std::string& key) {
    // Without -l, tmux reads the argument as the name of a key, such as Enter or C-c.
    Tmux({"send-keys", "-t", "zdb", key});
}

void TmuxTerminal::Paste(const std::string& text) {
    const std::string file = m_folder.File("pasted");
    WriteFile(file, text);
    // Going through a buffer delivers the text as one paste instead of single keys; -d deletes the
    // buffer afterwards.
    Tmux({"load-buffer", "-b", "pasted", file, ";", "paste-buffer", "-d", "-b", "pasted", "-t", "zdb"});
}

std::string TmuxTerminal::Printed(const std::string& command) {
    const std::string file = m_folder.File("printed");
    // A shell is needed to send tmux's output to a file. The command is inserted without quoting,
    // so callers quote for the shell themselves, as '#{cursor_x}' does.
    if (!RunToEnd(
            {"sh", "-c", Quoted(ZDB_TMUX) + " -S " + Quoted(m_socket) + " " + command + " >" + Quoted(file)}))
        return "";
    return ReadFile(file);
}

std::string TmuxTerminal::Screen() {
    return Printed("capture-pane -p -t zdb");
}

std::string TmuxTerminal::Scrollback() {
    // -S - starts at the oldest line kept and -J joins lines that the terminal wrapped, so a long
    // typed line can be compared as one.
    return Printed("capture-pane -p -J -S - -t zdb");
}

::testing::AssertionResult TmuxTerminal::WaitForLineTaken(milliseconds bound) {
    // tmux counts columns from 0 and ends its answer with a newline, hence "0\n". A failed query
    // gives empty text and just means another look.
    return Poll([this] { return Printed("display-message -p -t zdb '#{cursor_x}'"); },
                [](const std::string& column) { return column == "0\n"; },
                "the cursor at the start of a line", bound);
}

::testing::AssertionResult TmuxTerminal::WaitFor(const std::string& text, milliseconds bound) {
    return WaitUntil([&](const std::string& screen) { return screen.find(text) != std::string::npos; },
                     "\"" + text + "\" on the screen", bound);
}

::testing::AssertionResult TmuxTerminal::WaitUntil(const std::function<bool(const std::string&)>& test,
                                                   const std::string& what, milliseconds bound) {
    return Poll([this] { return Screen(); }, test, what, bound);
}

// Blank lines below the text are passed over and trailing spaces are cut, so a waiting prompt
// "(zdb) " comes back as "(zdb)". An empty screen gives empty text.
std::string LastLine(const std::string& screen) {
    std::istringstream lines(screen);
    std::string line, last;
    while (std::getline(lines, line)) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) last = line;
    }
    return last;
}

}  // namespace zjdwp::test
