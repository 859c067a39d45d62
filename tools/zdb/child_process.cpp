/*
 * Runs another program with its output and error on one pipe and follows it to its end. Start
 * makes the pipe and spawns the program; the new object's thread reads the pipe, cuts it into
 * lines for the caller's callback and reports when the output ends. The end of the output and the
 * exit of the process are seen separately: the reader notices the first, WaitForExit reaps the
 * process for the second. A mutex guards the last line and the exit code, which several threads
 * may ask for.
 */
#include "tools/zdb/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zdb {
namespace {

// How often WaitForExit looks whether the program has been reaped meanwhile.
constexpr int kReapSliceMs = 20;

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, LineSink onLine,
                                                  std::function<void()> onEnd, std::string* error) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = std::string("no pipe for its output: ") + std::strerror(errno);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so the program keeps descriptors 1 and 2
    // while both original pipe ends close at its exec.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The pointers lead into the strings of argv, which must outlive the spawn call and hold at
    // least the program; the null ends the list, as exec requires.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // A group of its own: Ctrl-C at the terminal is zdb's, to suspend the debuggee, not to end it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int spawned = argv[0].find('/') == std::string::npos
                            ? posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ)
                            : posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // While zdb held a write end itself, the reader would never see the end of the output.
    close(ends[1]);
    // posix_spawn returns the error number rather than setting errno, hence strerror(spawned).
    if (spawned != 0) {
        close(ends[0]);
        *error = "cannot run " + argv[0] + ": " + std::strerror(spawned);
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, ends[0], std::move(onLine), std::move(onEnd)));
}

ChildProcess::ChildProcess(pid_t pid, int output, LineSink onLine, std::function<void()> onEnd)
    : m_pid(pid), m_output(output), m_onLine(std::move(onLine)), m_onEnd(std::move(onEnd)) {
    // Started in the body, when the members that ReadOutput uses are initialised.
    m_reader = std::thread([this] { ReadOutput(); });
}

ChildProcess::~ChildProcess() {
    if (!WaitForExit(0)) {
        Kill();
        WaitForExit(-1);
    }
    // The reader still uses m_output, so it is joined before the descriptor is closed.
    m_reader.join();
    close(m_output);
}

void ChildProcess::ReadOutput() {
    std::string pending;
    char bytes[4096];
    for (;;) {
        const ssize_t got = read(m_output, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(bytes, static_cast<size_t>(got));
        size_t newline;
        // One read may bring several lines or part of one: after "ab\ncd" the line "ab" is passed
        // on and "cd" waits in pending for the rest.
        while ((newline = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lastLine = line;
            }
            // Called with the mutex released, so the callback may itself ask for LastLine.
            m_onLine(line);
        }
    }
    // A last line without a newline is still passed on.
    if (!pending.empty()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastLine = pending;
        }
        m_onLine(pending);
    }
    m_ended.Post(Notice::Kind::Ended, "");
    if (m_onEnd) m_onEnd();
}

// A negative limit blocks in waitpid; 0 looks once; a positive one polls in slices of 20 ms. With
// a limit of 50 it looks after 0, 20, 40 and 60 ms, so it can overrun by part of a slice.
std::optional<int> ChildProcess::WaitForExit(int limitMs) {
    int waited = 0;
    for (;;) {
        {
            // A process can be reaped just once, so the code kept from an earlier call answers
            // later ones.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_exit) return m_exit;
        }
        int status = 0;
        const pid_t reaped = waitpid(m_pid, &status, limitMs < 0 ? 0 : WNOHANG);
        if (reaped == m_pid) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_exit;
        }
        if (reaped < 0 && errno != EINTR) return std::nullopt;
        if (limitMs >= 0 && waited >= limitMs) return std::nullopt;
        if (limitMs >= 0) {
            WaitReadable({}, kReapSliceMs);
            waited += kReapSliceMs;
        }
    }
}

void ChildProcess::Kill() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once m_exit is set the process is reaped and its number may belong to another one, so no
    // signal is sent.
    if (!m_exit) kill(m_pid, SIGKILL);
}

std::string ChildProcess::LastLine() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastLine;
}

}  // namespace zdb
