// Reaching one debuggee: launching a program that connects to the debugger (zsim, a JVM, any command with
// {port} in its arguments), waiting for a server that connects, or attaching to a debuggee that listens;
// each ends with the start-up exchange done. The connection is given up by detaching (the debuggee runs on)
// or by ending the debuggee; a launched program's process group ends with the connection.
#pragma once

#include <zjdwp/host/child_process.h>
#include <zjdwp/host/endpoint.h>
#include <zjdwp/zjdwp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zjdwp::host {

// Why no debuggee was reached, with what a sentence about it needs.
struct ReachError {
    enum class What {
        None,
        NoLibrary,      // the library could not start or offers no connector
        CannotListen,   // the address or port cannot be listened on (result)
        NotConnected,   // nothing connected within the time-out
        GivenUp,        // the wait was given up (GiveUp)
        ProgramEnded,   // the launched program ended before it connected (exitCode, said)
        CannotStart,    // the program could not be started (said)
        CannotAttach,   // attaching failed (result)
        StartUpFailed,  // the debuggee connected but the start-up exchange failed (result)
    };
    What what = What::None;
    int32_t result = 0;
    std::string endpoint;  // where the debugger listened or attached: 127.0.0.1:8000
    std::string program;   // the launched program, as named
    std::optional<int> exitCode;
    std::string said;  // what the program said on its error output, or why it could not start
    std::chrono::milliseconds timeout{0};

    explicit operator bool() const { return what != What::None; }
    // The reason as one sentence's words, without a capital or a full stop.
    std::string Sentence() const;
};

// A wait for a debuggee that another thread may give up (Ctrl-C at a terminal).
class Reaching {
  public:
    void GiveUp();
    bool GivenUp() const { return m_givenUp.load(); }

  private:
    friend class Debuggee;
    void Begin(JListeningConnector* listener);
    void End();
    // Waits the pause out, or less when the wait is given up meanwhile: whether it was.
    bool Pause(std::chrono::milliseconds pause);

    std::mutex m_mutex;
    std::condition_variable m_givenUpNow;
    JListeningConnector* m_listener = nullptr;
    std::atomic<bool> m_givenUp{false};
};

struct LaunchSettings {
    // The program and its arguments; "{port}" in an argument becomes the port the debugger listens on.
    std::vector<std::string> argv;
    std::string folder;                            // where it starts; empty: the debugger's own folder
    std::chrono::milliseconds timeout{30000};      // for it to connect
    bool mergeErrors = false;                      // its standard error on the output stream
    ChildProcess::OutputHandler output;            // what it writes
    std::function<void(uint16_t port)> listening;  // told the port before the program starts
};

// zsim's command line for a launch: `zsim --connect 127.0.0.1:{port}` with the model and its options.
struct ZsimLaunch {
    std::string zsim;   // the program; empty: beside the debugger, in the build tree, else on PATH
    std::string model;  // empty: zsim's built-in demo
    int64_t sessions = 1;
    int64_t idSize = 8;
};
std::vector<std::string> ZsimCommand(const ZsimLaunch& launch);
// The zsim beside the running program (installed), in the build tree's tools/zsim, else "zsim" for PATH.
std::string FindZsim();

class Debuggee {
  public:
    // Null with *error when no debuggee was reached; `listening` hears where the debugger listens.
    static std::unique_ptr<Debuggee> Launch(const LaunchSettings& settings, Reaching* reaching,
                                            ReachError* error);
    static std::unique_ptr<Debuggee> AwaitServer(const Endpoint& endpoint, std::chrono::milliseconds timeout,
                                                 const std::function<void(const Endpoint& bound)>& listening,
                                                 Reaching* reaching, ReachError* error);
    // A refused connection is tried again until the time-out, told once to `refused` when it is; the
    // reaching gives the tries up.
    static std::unique_ptr<Debuggee> Attach(const Endpoint& endpoint, std::chrono::milliseconds timeout,
                                            ReachError* error, Reaching* reaching = nullptr,
                                            const std::function<void()>& refused = {});

    // Disposes of the virtual machine; call only once no other thread uses it. A launched program that
    // still runs is given a while to end, then its group is ended.
    ~Debuggee();
    Debuggee(const Debuggee&) = delete;
    Debuggee& operator=(const Debuggee&) = delete;

    JVirtualMachine* Vm() const { return m_vm; }
    bool Launched() const { return m_process != nullptr; }
    ChildProcess* Process() const { return m_process.get(); }
    // Told by what the debuggee announced: a JVM names itself so in its name, version or description.
    bool IsJvm() const;
    // "zsim 1.0", "OpenJDK 64-Bit Server VM 17.0.9"
    std::string Name() const;
    // How it was reached: "accepted on 127.0.0.1 port 8000", "attached to 127.0.0.1 port 8000".
    const std::string& How() const { return m_how; }

    // Give the connection up so that every wait in the library ends: detaching leaves the debuggee running
    // (its requests cancelled, its threads resumed), Exit ends it. Once only; later calls do nothing and
    // answer VM_DEAD.
    int32_t Detach();
    int32_t Exit(int32_t exitCode);
    bool GivenUp() const { return m_givenUp.load(); }
    // After the connection is given up: the launched program's exit code within the limit, its group ended
    // when it does not end by then.
    std::optional<int> AwaitProgramEnd(std::chrono::milliseconds limit);

  private:
    Debuggee(JVirtualMachine* vm, std::unique_ptr<ChildProcess> process, std::string how);
    static std::unique_ptr<Debuggee> StartUp(JVirtualMachine* vm, std::unique_ptr<ChildProcess> process,
                                             std::string how, ReachError* error);

    JVirtualMachine* m_vm;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_how;
    std::atomic<bool> m_givenUp{false};
};

}  // namespace zjdwp::host
