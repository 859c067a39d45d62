/*
 * Starts a program with its output and errors on pipes and follows it with three threads: two pass
 * on what it prints, the third waits for its end and keeps the exit code. Start learns through a
 * further pipe whether the program could be run at all. The mutex guards the exit code, the error
 * tail and the flag that the error pipe has closed; the condition variable wakes WaitFor and
 * ErrorTail when these change. The destructor kills the child if it still runs and joins the
 * threads.
 */
#include "tools/dap/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zdap {
namespace {

constexpr size_t kTailBytes = 2048;

// An end that was never opened is -1 and skipped, so all three pairs can be passed here whichever
// pipe failed.
void CloseBoth(int fds[2]) {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
}

}  // namespace

// On failure the result is null and *error says why, so error must point to a string.
std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv,
                                                  const std::string& folder, OutputHandler output,
                                                  std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        *error = "no program to start";
        return nullptr;
    }
    int out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
    // With O_CLOEXEC the pipe ends close in the child at exec; the copies dup2 makes as 1 and 2 do
    // not carry the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
        *error = std::string("no pipe: ") + std::strerror(errno);
        CloseBoth(out);
        CloseBoth(err);
        CloseBoth(status);
        return nullptr;
    }
    // Everything the child needs is made before the fork: after it, only calls that are safe there.
    std::vector<char*> args;
    // The pointers lead into argv, which outlives their use; execvp needs the null at the end.
    for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    const char* chdirTo = folder.empty() ? nullptr : folder.c_str();
    const pid_t pid = ::fork();
    if (pid < 0) {
        *error = std::string("cannot fork: ") + std::strerror(errno);
        CloseBoth(out);
        CloseBoth(err);
        CloseBoth(status);
        return nullptr;
    }
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        // The child reads an empty input instead of sharing the adapter's standard input.
        if (devNull >= 0) ::dup2(devNull, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        int failure = 0;
        // The folder is changed before exec, so a relative program path with a slash is looked up
        // from there.
        if (chdirTo && ::chdir(chdirTo) != 0) {
            failure = errno;
        } else {
            ::execvp(args[0], args.data());
            failure = errno;
        }
        // The status pipe tells the adapter why; it closes on a successful exec.
        ssize_t ignored = ::write(status[1], &failure, sizeof failure);
        (void)ignored;
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ::close(status[1]);
    int failure = 0;
    ssize_t read = 0;
    // Waits until exec closes the last write end, which gives 0 bytes, or the child sends its
    // errno. The parent's own write end had to be closed first, or a successful start would never
    // end this read.
    do {
        read = ::read(status[0], &failure, sizeof failure);
    } while (read < 0 && errno == EINTR);
    ::close(status[0]);
    std::unique_ptr<ChildProcess> process(new ChildProcess(pid, out[0], err[0], std::move(output)));
    if (read == static_cast<ssize_t>(sizeof failure)) {
        *error = (chdirTo ? "cannot start " + argv[0] + " in " + folder : "cannot start " + argv[0]) + ": " +
                 std::strerror(failure);
        return nullptr;  // the destructor reaps the child, which has exited
    }
    return process;
}

ChildProcess::ChildProcess(int pid, int out, int err, OutputHandler output)
    : m_pid(pid), m_output(std::move(output)) {
    // The readers call the output handler from two threads, so it must bear calls at the same
    // time.
    m_outReader = std::thread([this, out] { Pump(out, "stdout"); });
    m_errReader = std::thread([this, err] { Pump(err, "stderr"); });
    m_reaper = std::thread([this] { Reap(); });
}

ChildProcess::~ChildProcess() {
    // The kill comes first, since the reaper can be joined only once the child has ended.
    Kill();
    m_reaper.join();
    m_outReader.join();
    m_errReader.join();
}

void ChildProcess::Pump(int fd, const std::string& category) {
    char buffer[4096];
    for (;;) {
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        const std::string text(buffer, static_cast<size_t>(read));
        if (category == "stderr") {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_errorTail += text;
            // Only the last 2048 bytes stay: a tail of 2000 that gets 500 more loses its first
            // 452.
            if (m_errorTail.size() > kTailBytes) m_errorTail.erase(0, m_errorTail.size() - kTailBytes);
        }
        // Called without the lock, so a slow handler does not hold up Kill or WaitFor.
        if (m_output) m_output(category, text);
    }
    ::close(fd);
    if (category == "stderr") {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_errorClosed = true;
        m_ended.notify_all();
    }
}

void ChildProcess::Reap() {
    // Waits for the end without reaping, then reaps under the lock: Kill never signals a pid that another
    // process may have taken over.
    siginfo_t info{};
    int waited = 0;
    do {
        waited = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    } while (waited < 0 && errno == EINTR);
    std::lock_guard<std::mutex> hold(m_mutex);
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(m_pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    // A normal exit gives its own code, a signal 128 plus its number, so SIGKILL (9) gives 137; -1
    // means the status could not be had.
    m_exitCode = reaped < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_ended.notify_all();
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_mutex);
    // Returns early at the end of the child; when the limit passes first, the result is empty.
    m_ended.wait_for(hold, limit, [this] { return m_exitCode.has_value(); });
    return m_exitCode;
}

std::optional<int> ChildProcess::ExitCode() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_exitCode;
}

void ChildProcess::Kill() {
    // Until it is reaped the pid stays the child's, so the signal cannot reach another process.
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_exitCode) ::kill(m_pid, SIGKILL);
}

std::string ChildProcess::ErrorTail(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_mutex);
    // The exit code can be known before the last errors are read, hence the wait for the pipe's
    // end. After the limit the tail read so far is returned.
    m_ended.wait_for(hold, limit, [this] { return m_errorClosed; });
    return m_errorTail;
}

}  // namespace zdap
