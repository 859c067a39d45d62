/*
 * Runs a debug adapter as a child process and exchanges framed JSON messages with it over two
 * pipes. Start forks the child and keeps one end of each pipe; Send writes a request at once, and
 * Next gathers output in m_pending until TakeMessage can cut a whole message from it. Responses
 * and events come out in the order they were written, so the caller picks them out with IsResponse
 * and IsEvent. The free functions at the end read a process's CPU time and children from /proc.
 */
#include "bench/macro/dap_adapter.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

namespace bench {

namespace {

// How long the adapter may take to end by itself before it is killed.
constexpr auto kEndBound = std::chrono::seconds(10);
// 16 MiB; keeps a wrong length from making Next gather output without end.
constexpr size_t kMostBody = 16 << 20;
constexpr char kLengthField[] = "Content-Length:";

// An end still at -1 was never opened, as when the second pipe fails after the first.
void CloseBoth(int ends[2]) {
    for (int i = 0; i < 2; ++i)
        if (ends[i] >= 0) ::close(ends[i]);
}

// A pipe may take only part of the bytes, so this goes on from where the last write stopped; an
// interrupted write is simply tried again.
bool WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// The numbers of /proc/PID/task, the process's threads.
std::vector<std::string> TasksOf(int pid) {
    std::vector<std::string> tasks;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return tasks;
    // Leaves out "." and "..".
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') tasks.push_back(folder + "/" + entry->d_name);
    ::closedir(dir);
    return tasks;
}

}  // namespace

std::unique_ptr<DapAdapter> DapAdapter::Start(const std::vector<std::string>& argv, const std::string& errors,
                                              std::string* error) {
    // Close-on-exec keeps the adapter from inheriting the parent's ends. If it held the writing
    // end of its own input, closing that input here would never reach it as end of file. The
    // copies dup2 makes on 0 and 1 don't carry the flag.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (argv.empty() || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        *error = "no pipes for the adapter";
        CloseBoth(in);
        CloseBoth(out);
        return nullptr;
    }
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Made before the fork, so the child needs no memory allocation between fork and exec. The
    // pointers borrow from argv.
    std::vector<char*> args;
    for (const std::string& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        // When the file couldn't be opened, the adapter writes its errors where this process does.
        if (errorFile >= 0) ::dup2(errorFile, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // The child has its own copies. Were the writing end of its output left open here, Next would
    // never see that output end, not even when exec failed and the child left with 127.
    if (errorFile >= 0) ::close(errorFile);
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        *error = std::string("the adapter could not start: ") + std::strerror(errno);
        ::close(in[1]);
        ::close(out[0]);
        return nullptr;
    }
    return std::unique_ptr<DapAdapter>(new DapAdapter(pid, in[1], out[0]));
}

DapAdapter::~DapAdapter() {
    // End of file on its input is the adapter's sign to finish; after a failed Send it is closed
    // already.
    if (m_input >= 0) ::close(m_input);
    const auto deadline = std::chrono::steady_clock::now() + kEndBound;
    int status = 0;
    bool ended = false;
    // Looks every 10 ms; the waitpid that finds the child ended also reaps it.
    while (!(ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    ::close(m_output);
}

int64_t DapAdapter::Send(const std::string& command, const Json& arguments) {
    if (m_input < 0) return 0;
    // Numbers start at 1, which leaves 0 free to mean failure.
    Json request = {{"seq", ++m_seq}, {"type", "request"}, {"command", command}};
    if (!arguments.is_null()) request["arguments"] = arguments;
    // Its size is in bytes, which is what Content-Length counts, not characters.
    const std::string body = request.dump();
    if (!WriteAll(m_input,
                  std::string(kLengthField) + " " + std::to_string(body.size()) + "\r\n\r\n" + body)) {
        ::close(m_input);
        // Later calls then return 0 at once, and the destructor doesn't close the descriptor a
        // second time.
        m_input = -1;
        return 0;
    }
    return m_seq;
}

// False has two meanings, told apart by *error: left empty, more bytes are needed; filled, the
// stream can't be used.
bool DapAdapter::TakeMessage(Json* message, std::string* error) {
    const size_t end = m_pending.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    const size_t field = m_pending.find(kLengthField);
    if (field == std::string::npos || field > end) {
        *error = "a message of the adapter has no Content-Length";
        return false;
    }
    // The array's size includes its closing zero, hence the -1. strtoul skips the blank before the
    // number and stops at the line's end.
    const size_t length = std::strtoul(m_pending.c_str() + field + sizeof kLengthField - 1, nullptr, 10);
    if (length > kMostBody) {
        *error = "a message of the adapter is too long";
        return false;
    }
    // After the header "Content-Length: 20", `end` is 18 and the body starts at 22, so 42 bytes
    // have to be there.
    if (m_pending.size() < end + 4 + length) return false;
    *message = Json::parse(m_pending.begin() + static_cast<std::ptrdiff_t>(end + 4),
                           m_pending.begin() + static_cast<std::ptrdiff_t>(end + 4 + length), nullptr, false);
    m_pending.erase(0, end + 4 + length);
    // Parsing runs with exceptions off, so bad JSON shows up as a discarded value.
    if (message->is_discarded()) {
        *error = "the adapter wrote a message that is no JSON";
        return false;
    }
    return true;
}

// *error must be empty on entry, since any text in it is taken for a failure as soon as no whole
// message is waiting.
bool DapAdapter::Next(Json* message, std::chrono::milliseconds bound, std::string* error) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Comes before any reading: one read can bring several messages, and the rest are handed
        // out by later calls without waiting.
        if (TakeMessage(message, error)) return true;
        if (!error->empty()) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            *error = "the adapter wrote nothing more within " + std::to_string(bound.count()) + " ms";
            return false;
        }
        pollfd polled{m_output, POLLIN, 0};
        const int ready = ::poll(&polled, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A poll that ran out goes back to the top, where the deadline check words the error.
        if (ready <= 0) continue;
        char buffer[65536];
        const ssize_t got = ::read(m_output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            *error = "the adapter's output ended";
            return false;
        }
        m_pending.append(buffer, static_cast<size_t>(got));
    }
}

// The defaults make a message without these fields a mismatch.
bool DapAdapter::IsResponse(const Json& message, int64_t seq) {
    return message.value("type", "") == "response" && message.value("request_seq", int64_t{0}) == seq;
}

bool DapAdapter::IsEvent(const Json& message, const char* event) {
    return message.value("type", "") == "event" && message.value("event", "") == event;
}

int64_t ProcessCpuNs(int pid) {
    const std::vector<std::string> tasks = TasksOf(pid);
    if (tasks.empty()) return -1;
    int64_t total = 0;
    for (const std::string& task : tasks) {
        std::ifstream in(task + "/schedstat");
        int64_t ran = 0;
        // The first number in schedstat is the time spent on the CPU. A thread that ended since
        // the listing has no file to read and adds nothing.
        if (in >> ran) total += ran;
    }
    return total;
}

std::vector<int> ChildrenOf(int pid) {
    std::vector<int> children;
    // Each thread's file lists only the children that thread started, so all of them are read.
    for (const std::string& task : TasksOf(pid)) {
        std::ifstream in(task + "/children");
        for (int child = 0; in >> child;) children.push_back(child);
    }
    return children;
}

}  // namespace bench
