// A program the debugger starts (zsim, a JVM, any debuggee command): from an argument vector, never through
// a shell, in a process group of its own that ends as a whole. What it writes comes back as it is written,
// and a front end can wait until everything written so far has been passed on, so that it shows the
// program's output in order with the stops.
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

namespace zjdwp::host {

namespace system {
class ProgramProcess;
class OutputPipe;
}  // namespace system

class ChildProcess {
  public:
    enum class Stream { Output, Errors };
    // Called on a reader thread of the process with what the program wrote, in the order written on each
    // stream, and once with an empty text when the stream has ended. It must not call back into the process.
    using OutputHandler = std::function<void(Stream stream, const std::string& text)>;

    struct Options {
        std::vector<std::string> argv;  // argv[0] a path, or a name looked up on PATH
        std::string folder;             // where it starts; empty: the debugger's own folder
        bool mergeErrors = false;       // its standard error on the output stream
    };

    // Null, with *error a sentence's end, when it cannot start.
    static std::unique_ptr<ChildProcess> Start(const Options& options, OutputHandler output,
                                               std::string* error);
    // Ends the group if it still runs, and waits for the process and its readers.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    const std::string& Program() const { return m_program; }
    // The exit code once it ended within the limit (128 + the signal for one that a signal ended).
    std::optional<int> WaitFor(std::chrono::milliseconds limit);
    std::optional<int> ExitCode();
    // Ends the program and every process of its group.
    void EndGroup();
    // The last of what it wrote to standard error (the output, when merged): read to its end when the
    // stream closes within the limit.
    std::string ErrorTail(std::chrono::milliseconds limit);
    // Returns once every byte the program has written so far has gone to the handler, or at the limit.
    void CatchUp(std::chrono::milliseconds limit);

  private:
    struct Reader {
        system::OutputPipe* pipe = nullptr;
        Stream stream = Stream::Output;
        bool ended = false;
        std::thread thread;
    };

    ChildProcess(std::unique_ptr<system::ProgramProcess> process, std::string program, OutputHandler output);
    void Pump(Reader& reader);
    void AwaitEnd();
    bool ReadersEnded() const;

    std::unique_ptr<system::ProgramProcess> m_process;
    std::string m_program;
    OutputHandler m_output;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<int> m_exitCode;
    std::string m_errorTail;
    std::vector<std::unique_ptr<Reader>> m_readers;
    std::thread m_reaper;
};

}  // namespace zjdwp::host
