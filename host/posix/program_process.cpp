// Programs as POSIX runs them: fork and exec in a process group of their own, pipes read with poll beside a
// self-pipe that wakes the reader, the end awaited without reaping so that the group is never signalled
// under a process ID that another process may have taken.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/program_process.h"

namespace zjdwp::host::system {
namespace {

void CloseBoth(int ends[2]) {
    for (int i = 0; i < 2; ++i)
        if (ends[i] >= 0) ::close(ends[i]);
    ends[0] = ends[1] = -1;
}

}  // namespace

struct OutputPipe::Handles {
    int read = -1;
    int wake[2] = {-1, -1};
    std::atomic<bool> woken{false};
};

OutputPipe::OutputPipe(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {
    if (::pipe2(m_handles->wake, O_CLOEXEC | O_NONBLOCK) != 0) m_handles->wake[0] = m_handles->wake[1] = -1;
}

OutputPipe::~OutputPipe() {
    if (m_handles->read >= 0) ::close(m_handles->read);
    CloseBoth(m_handles->wake);
}

bool OutputPipe::AwaitBytes() {
    pollfd polled[2] = {{m_handles->read, POLLIN, 0}, {m_handles->wake[0], POLLIN, 0}};
    for (;;) {
        if (m_handles->woken.load()) return false;
        const int ready = ::poll(polled, m_handles->wake[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || polled[1].revents != 0) return false;
        if (polled[0].revents != 0) return true;
    }
}

long OutputPipe::Read(char* buffer, size_t size) {
    for (;;) {
        const ssize_t read = ::read(m_handles->read, buffer, size);
        if (read < 0 && errno == EINTR) continue;
        return read < 0 ? -1 : static_cast<long>(read);
    }
}

bool OutputPipe::HasBytes() const {
    pollfd polled{m_handles->read, POLLIN, 0};
    return ::poll(&polled, 1, 0) > 0 && (polled.revents & POLLIN);
}

void OutputPipe::Wake() {
    m_handles->woken.store(true);
    const char byte = 1;
    if (m_handles->wake[1] >= 0) (void)!::write(m_handles->wake[1], &byte, 1);
}

struct ProgramProcess::Handles {
    pid_t pid = -1;
    bool reaped = false;
};

ProgramProcess::ProgramProcess(std::unique_ptr<Handles> handles, std::unique_ptr<OutputPipe> output,
                               std::unique_ptr<OutputPipe> errors)
    : m_handles(std::move(handles)), m_output(std::move(output)), m_errors(std::move(errors)) {}

ProgramProcess::~ProgramProcess() = default;

std::unique_ptr<ProgramProcess> ProgramProcess::Start(const std::vector<std::string>& argv,
                                                      const std::string& folder, bool mergeErrors,
                                                      std::string* error) {
    if (argv.empty() || argv[0].empty()) {
        *error = "there is no program to start";
        return nullptr;
    }
    int out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || (!mergeErrors && ::pipe2(err, O_CLOEXEC) != 0) ||
        ::pipe2(status, O_CLOEXEC) != 0) {
        *error = std::string("no pipe could be made: ") + std::strerror(errno);
        CloseBoth(out);
        CloseBoth(err);
        CloseBoth(status);
        return nullptr;
    }
    // Everything the child needs is made before the fork: after it, only calls that are safe there.
    std::vector<char*> args;
    for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    const char* chdirTo = folder.empty() ? nullptr : folder.c_str();
    const int errorEnd = mergeErrors ? out[1] : err[1];
    const pid_t pid = ::fork();
    if (pid < 0) {
        *error = std::string("no process could be made: ") + std::strerror(errno);
        CloseBoth(out);
        CloseBoth(err);
        CloseBoth(status);
        return nullptr;
    }
    if (pid == 0) {
        // A group of its own: the group ends with the session, and Ctrl-C at a terminal stays the
        // debugger's.
        ::setpgid(0, 0);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        ::dup2(out[1], 1);
        ::dup2(errorEnd, 2);
        int failure = 0;
        if (chdirTo && ::chdir(chdirTo) != 0) {
            failure = errno;
        } else {
            ::execvp(args[0], args.data());
            failure = errno;
        }
        // The status pipe tells the parent why; it closes unwritten on a successful exec.
        (void)!::write(status[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here, so that the group stands before the parent signals it
    ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    ::close(status[1]);
    int failure = 0;
    ssize_t read = 0;
    do {
        read = ::read(status[0], &failure, sizeof failure);
    } while (read < 0 && errno == EINTR);
    ::close(status[0]);
    auto handles = std::make_unique<Handles>();
    handles->pid = pid;
    auto outputHandles = std::make_unique<OutputPipe::Handles>();
    outputHandles->read = out[0];
    std::unique_ptr<OutputPipe> errors;
    if (err[0] >= 0) {
        auto errorHandles = std::make_unique<OutputPipe::Handles>();
        errorHandles->read = err[0];
        errors = std::make_unique<OutputPipe>(std::move(errorHandles));
    }
    std::unique_ptr<ProgramProcess> process(new ProgramProcess(
        std::move(handles), std::make_unique<OutputPipe>(std::move(outputHandles)), std::move(errors)));
    if (read == static_cast<ssize_t>(sizeof failure)) {
        process->AwaitEnd();
        process->Reap();
        *error = (chdirTo ? "cannot start " + argv[0] + " in " + folder : "cannot start " + argv[0]) + ": " +
                 std::strerror(failure);
        return nullptr;
    }
    return process;
}

void ProgramProcess::AwaitEnd() {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(m_handles->pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
}

int ProgramProcess::Reap() {
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(m_handles->pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    m_handles->reaped = true;
    if (reaped < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ProgramProcess::EndGroup() {
    // The group outlives its leader while any member lives, and its ID is not given out meanwhile.
    if (::kill(-m_handles->pid, SIGKILL) != 0 && !m_handles->reaped) ::kill(m_handles->pid, SIGKILL);
}

}  // namespace zjdwp::host::system
