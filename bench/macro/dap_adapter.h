// The debug adapter as an editor runs it: a child process spoken to in DAP over its standard input and
// output, one Content-Length framed JSON message at a time. POSIX only, like the benchmarks.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bench {

class DapAdapter {
  public:
    using Json = nlohmann::json;

    // Starts argv[0] with the arguments argv, its standard input and output piped to this process and its
    // standard error written to the file `errors`. Null, with *error saying why, when it cannot start.
    static std::unique_ptr<DapAdapter> Start(const std::vector<std::string>& argv, const std::string& errors,
                                             std::string* error);
    // Closes its input and waits a while for it to end; kills it when it does not.
    ~DapAdapter();
    DapAdapter(const DapAdapter&) = delete;
    DapAdapter& operator=(const DapAdapter&) = delete;

    int Pid() const { return m_pid; }

    // Writes a request; its sequence number, or 0 when the adapter's input is closed.
    int64_t Send(const std::string& command, const Json& arguments);
    // The next message the adapter writes, waiting at most `bound`; false once its output ended, the bound
    // passed or the framing broke (*error then says which).
    bool Next(Json* message, std::chrono::milliseconds bound, std::string* error);

    // Whether the message is the response to the request `seq`, or the event named `event`.
    static bool IsResponse(const Json& message, int64_t seq);
    static bool IsEvent(const Json& message, const char* event);

  private:
    DapAdapter(int pid, int input, int output) : m_pid(pid), m_input(input), m_output(output) {}
    // One whole message out of what was read so far; false when none is whole yet.
    bool TakeMessage(Json* message, std::string* error);

    const int m_pid;
    int m_input;  // the adapter's standard input, written here
    int m_output;
    std::string m_pending;  // read and not yet taken apart
    int64_t m_seq = 0;
};

// The CPU time a process of this machine has had, every thread that still runs summed (in nanoseconds, from
// /proc/PID/task/*/schedstat); -1 when the process is gone.
int64_t ProcessCpuNs(int pid);
// The processes the process started that still run (/proc/PID/task/*/children).
std::vector<int> ChildrenOf(int pid);

}  // namespace bench
