// zjdwp-launcher PROGRAM [ARGUMENTS...]: runs PROGRAM (typically Wine with a test program) and starts and
// watches processes on this side for it, as platform/launch_channel.h describes: a test under Wine starts a
// Linux JVM this way. Listens on 127.0.0.1 only, and serves only who shows the token it hands PROGRAM in
// ZJDWP_LAUNCHER. Ends with PROGRAM's exit code (128 + the signal, when a signal ended it), after killing
// every process it started that still runs.
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/launch_channel.h"
#include "platform/process.h"
#include "platform/socket.h"

namespace {

using zjdwp::platform::ExitStatus;
using zjdwp::platform::LaunchChannel;
using zjdwp::platform::Process;
namespace platform = zjdwp::platform;

std::string MakeToken() {
    std::random_device source;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char piece[9];
        std::snprintf(piece, sizeof piece, "%08x", static_cast<unsigned>(source()));
        token += piece;
    }
    return token;
}

// Reads a start request after the token; false when it is not one.
bool ReadStart(LaunchChannel& channel, const std::string& token, std::vector<std::string>* argv) {
    std::string shown;
    std::string verb;
    std::string count;
    if (!channel.Receive(&shown) || shown != token || !channel.Receive(&verb) || verb != "start" ||
        !channel.Receive(&count))
        return false;
    const long arguments = std::strtol(count.c_str(), nullptr, 10);
    if (arguments < 1 || arguments > 1000) return false;
    for (long i = 0; i < arguments; ++i) {
        std::string argument;
        if (!channel.Receive(&argument)) return false;
        argv->push_back(argument);
    }
    return true;
}

// One program's request: starts the child, kills it on "kill" or when the program goes, and tells the
// program how it ended.
void Serve(LaunchChannel& channel, const std::string& token) {
    std::vector<std::string> argv;
    if (!ReadStart(channel, token, &argv)) return;
    std::string error;
    std::unique_ptr<Process> child = Process::Start(argv, &error);
    if (!child) {
        channel.Send("failed");
        channel.Send(error);
        return;
    }
    channel.Send("started");
    channel.Send(std::to_string(child->Pid()));
    std::thread watcher([&channel, &child] {
        std::optional<ExitStatus> status;
        while (!(status = child->WaitFor(std::chrono::hours(1)))) {
        }
        channel.Send("ended");
        channel.Send(status->signalled ? "1" : "0");
        channel.Send(std::to_string(status->code));
    });
    std::string command;
    while (channel.Receive(&command)) {
        if (command == "kill") child->Kill();
    }
    child->Kill();  // the program went away
    watcher.join();
}

// The connections of the programs, each served on a thread of its own until it closes.
class Server {
  public:
    bool Listen() {
        platform::SocketAddress address;
        if (!platform::ResolveNumeric("127.0.0.1", 0, &address)) return false;
        m_listener = platform::OpenStreamSocket(address.family);
        std::string host;
        return m_listener != platform::kInvalidSocket && platform::Bind(m_listener, address) &&
               platform::Listen(m_listener, 16) && platform::BoundName(m_listener, &host, &m_port);
    }
    uint16_t Port() const { return m_port; }

    void Run(const std::string& token) {
        m_accepting = std::thread([this, token] {
            for (;;) {
                const platform::SocketHandle socket = platform::Accept(m_listener);
                if (socket == platform::kInvalidSocket) return;
                std::lock_guard<std::mutex> hold(m_mutex);
                auto& served = m_served.emplace_back();
                served.channel = std::make_unique<LaunchChannel>(socket);
                served.thread = std::thread([&served, token] { Serve(*served.channel, token); });
            }
        });
    }

    // Ends every conversation (which kills the children still running) and waits for them.
    void Stop() {
        platform::Shutdown(m_listener);
        m_accepting.join();
        std::lock_guard<std::mutex> hold(m_mutex);
        for (Served& served : m_served) served.channel->Shutdown();
        for (Served& served : m_served) served.thread.join();
        platform::Close(m_listener);
    }

  private:
    struct Served {
        std::unique_ptr<LaunchChannel> channel;
        std::thread thread;
    };

    platform::SocketHandle m_listener = platform::kInvalidSocket;
    uint16_t m_port = 0;
    std::thread m_accepting;
    std::mutex m_mutex;
    std::list<Served> m_served;  // a list: the threads hold on to their entries
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zjdwp-launcher PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Server server;
    if (!server.Listen()) {
        std::fprintf(stderr, "zjdwp-launcher: cannot listen on 127.0.0.1\n");
        return 1;
    }
    const std::string token = MakeToken();
    const std::string where = std::to_string(server.Port()) + ":" + token;
    if (setenv(platform::kLauncherVariable, where.c_str(), 1) != 0) return 1;
    server.Run(token);

    std::string error;
    std::unique_ptr<Process> program =
        Process::Start(std::vector<std::string>(argv + 1, argv + argc), &error);
    int code = 1;
    if (!program) {
        std::fprintf(stderr, "zjdwp-launcher: %s\n", error.c_str());
    } else {
        std::optional<ExitStatus> status;
        while (!(status = program->WaitFor(std::chrono::hours(1)))) {
        }
        code = status->signalled ? 128 + status->code : status->code;
    }
    server.Stop();
    return code;
}
