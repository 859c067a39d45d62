// zdb as a separate program, the way a script and a person use it: a run with its commands on standard
// input and its output in a file, and a run inside a terminal (tmux) whose screen the test reads. Every
// wait is bounded and fails the test rather than hanging it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/socket.h"

namespace zjdwp::test {

// Generous bound for anything zdb and its JVM do.
constexpr std::chrono::seconds kZdbBound{60};

// A folder of the test's own, removed with everything in it when the object goes.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

// The zdb that ZdbRun runs: ZJDWP_ZDB when set (a zdb of another system, zdb.exe under Wine), else this
// build's.
std::string ZdbProgram();
// The zsim that zdb is told to launch: ZJDWP_ZDB_ZSIM when set (zsim.exe for zdb.exe), else this build's.
std::string ZsimForZdb();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// zdb with the arguments, the commands on its standard input (no terminal), stdout and stderr in one file.
class ZdbRun {
  public:
    ZdbRun(const std::vector<std::string>& arguments, const std::string& commands);

    bool Started() const { return m_process != nullptr; }
    // What zdb printed, its lines ended by "\n" (a zdb of Windows ends them with "\r\n").
    std::string Output() const;
    // Waits until the output holds the text.
    ::testing::AssertionResult WaitForOutput(const std::string& text,
                                             std::chrono::milliseconds bound = kZdbBound);
    // The port of "Listening on 127.0.0.1 port N"; 0 when zdb did not say within the bound.
    uint16_t ListeningPort();
    // zdb's exit code; nothing (and zdb killed) when it runs past the bound.
    std::optional<int> Exit(std::chrono::milliseconds bound = kZdbBound);

  private:
    ScratchFolder m_folder;
    std::unique_ptr<platform::Process> m_process;
};

// A port of loopback that refuses every connection for as long as the object lives: bound, never listening,
// so that no other test's debuggee can take it meanwhile. Port() is 0 when none could be had.
class ClosedPort {
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    uint16_t Port() const { return m_port; }

  private:
    platform::SocketHandle m_socket = platform::kInvalidSocket;
    uint16_t m_port = 0;
};

// zsim's demo program, waiting on a free port of loopback for zdb to attach; null with *error when it
// cannot start.
std::unique_ptr<platform::Process> ListeningZsim(uint16_t* port, std::string* error);

// How often the part stands in the text.
size_t Occurrences(const std::string& text, const std::string& part);

// Whether the lines appear in the text in this order, each as a whole line or a part of one.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& expected);

// A terminal of its own (a tmux server on a socket of the test's folder) running one command.
class TmuxTerminal {
  public:
    TmuxTerminal(const std::string& command, int columns = 120, int rows = 40);
    ~TmuxTerminal();

    bool Started() const { return m_started; }
    // Types the text as it is.
    void Type(const std::string& text);
    // Presses keys by tmux's names: Enter, Tab, Up, C-c.
    void Press(const std::string& key);
    // Pastes the text as a terminal does, in one piece (of any length, where Type has tmux's bound).
    void Paste(const std::string& text);
    // What the screen shows now, its lines without trailing blanks.
    std::string Screen();
    // Everything the terminal showed since it started, a line that wrapped as one line.
    std::string Scrollback();
    // Waits until the screen shows the text; on failure says what it showed.
    ::testing::AssertionResult WaitFor(const std::string& text, std::chrono::milliseconds bound = kZdbBound);
    ::testing::AssertionResult WaitUntil(const std::function<bool(const std::string&)>& test,
                                         const std::string& what,
                                         std::chrono::milliseconds bound = kZdbBound);
    // Waits until the program has read the line typed last: the cursor has left it for the start of the
    // next. A key that interrupts (C-c) drops whatever is still unread, Enter included.
    ::testing::AssertionResult WaitForLineTaken(std::chrono::milliseconds bound = kZdbBound);

  private:
    bool Tmux(const std::vector<std::string>& arguments);
    // What a tmux command prints.
    std::string Printed(const std::string& command);

    ScratchFolder m_folder;
    std::string m_socket;
    bool m_started = false;
};

// The last line of the screen that holds anything.
std::string LastLine(const std::string& screen);

}  // namespace zjdwp::test
