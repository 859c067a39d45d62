// A debuggee the adapter starts: its standard output and error go to the editor's console, its exit code
// to the exited event.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zdap {

class ChildProcess {
  public:
    // Called from the process's reader threads with a category ("stdout", "stderr") and what it wrote.
    using OutputHandler = std::function<void(const std::string& category, const std::string& text)>;

    // Starts the program (looked up on PATH when it has no slash) in the folder (empty: the adapter's own).
    // Null, with the reason, when it cannot be started.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv,
                                               const std::string& folder, OutputHandler output,
                                               std::string* error);
    // Kills the process if it still runs and waits for it and its readers.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit code once it ended within the limit (128 + the signal for a process a signal ended).
    std::optional<int> WaitFor(std::chrono::milliseconds limit);
    std::optional<int> ExitCode();
    void Kill();
    // The last of what it wrote to standard error, for a sentence when it ended too soon: read to its end,
    // when the error stream closes within the limit.
    std::string ErrorTail(std::chrono::milliseconds limit);

  private:
    ChildProcess(int pid, int out, int err, OutputHandler output);
    void Pump(int fd, const std::string& category);
    void Reap();

    int m_pid;
    OutputHandler m_output;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::optional<int> m_exitCode;
    std::string m_errorTail;
    bool m_errorClosed = false;
    std::thread m_outReader;
    std::thread m_errReader;
    std::thread m_reaper;
};

}  // namespace zdap
