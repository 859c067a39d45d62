#include "platform/process.h"

#include "platform/launch_channel.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace zjdwp::platform {

namespace {

// Spawn attributes that give the child an empty signal mask and default dispositions: a child inherits
// ignored signals and the mask of the spawning thread otherwise.
class SpawnAttributes {
  public:
    SpawnAttributes() {
        m_ok = posix_spawnattr_init(&m_attributes) == 0;
        if (!m_ok) return;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        m_ok = posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
               posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
               posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    bool Ok() const { return m_ok; }
    const posix_spawnattr_t* Get() const { return &m_attributes; }

  private:
    posix_spawnattr_t m_attributes;
    bool m_ok = false;
};

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

ExitStatus Decode(int status) {
    if (WIFSIGNALED(status)) return ExitStatus{true, WTERMSIG(status)};
    return ExitStatus{false, WEXITSTATUS(status)};
}

// Reaps a child that never got its reaper thread.
void KillAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::unique_ptr<Process> Process::Start(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty()) {
        SetError(error, "no program given");
        return nullptr;
    }
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    SpawnAttributes attributes;
    if (!attributes.Ok()) {
        SetError(error, "cannot prepare the spawn attributes");
        return nullptr;
    }
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, arguments[0], nullptr, attributes.Get(), arguments.data(), environ);
    if (result != 0) {
        SetError(error, argv[0] + ": " + std::strerror(result));
        return nullptr;
    }
    try {
        return std::unique_ptr<Process>(new Process(pid, nullptr));
    } catch (...) {
        KillAndReap(pid);
        SetError(error, "cannot start the thread that waits for " + argv[0]);
        return nullptr;
    }
}

void Process::Reap() {
    // Wait without reaping first: until the status is recorded under the lock, the pid stays the child's
    // (a zombie at worst), so Kill can never hit a process that took the pid over.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> hold(m_mutex);
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = ::waitpid(m_pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    // A child reaped elsewhere leaves no status to decode.
    m_status = reaped == m_pid ? Decode(status) : ExitStatus{false, -1};
    m_ended.notify_all();
}

void Process::Kill() {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_status) ::kill(m_pid, SIGKILL);
}

}  // namespace zjdwp::platform
