// Child processes for the tests and benchmarks (not part of the library): start one without a shell,
// wait for it with a limit, kill it. On POSIX systems the process starts them itself; a Windows program asks
// the launcher that runs it (platform/launch_channel.h), so that a test under Wine can run a Linux program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zjdwp::platform {

class LaunchChannel;

// How a child ended.
struct ExitStatus {
    bool signalled = false;  // ended by a signal rather than by exiting
    int code = 0;            // the exit code, or the number of the signal that ended it
};

// One child process. A child still running when the object goes is killed and reaped, so that no test
// leaves a process behind, whatever assertion ended it.
class Process {
  public:
    // Starts argv[0], looked up on the PATH, with the arguments argv and this process's environment (under a
    // launcher: the launcher's). Null when it cannot be started; *error then says why.
    static std::unique_ptr<Process> Start(const std::vector<std::string>& argv, std::string* error = nullptr);

    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int Pid() const { return m_pid; }  // on the system that runs the child
    // How the child ended, or nothing when it is still running once the limit has passed.
    std::optional<ExitStatus> WaitFor(std::chrono::milliseconds limit);
    // Sends SIGKILL, unless the child has ended and been reaped already (its pid may then be another's).
    void Kill();

  private:
    Process(int pid, std::unique_ptr<LaunchChannel> launcher);
    // The reaper thread's body: waits for the child to end and records how.
    void Reap();

    const int m_pid;
    const std::unique_ptr<LaunchChannel> m_launcher;  // the launcher that runs the child, if one does
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::optional<ExitStatus> m_status;  // set once the child is reaped; guarded by m_mutex
    std::thread m_reaper;
};

}  // namespace zjdwp::platform
