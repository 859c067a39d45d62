// The connection to one debuggee: made by launching a program that connects (zsim, a JVM), by waiting for a
// server that connects, or by attaching to a debuggee that listens; given up by detaching or ending it.
#pragma once

#include <zjdwp/zjdwp.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/dap/child_process.h"
#include "tools/dap/protocol.h"

namespace zdap {

class Debuggee {
  public:
    // Each throws RequestError with a sentence when no debuggee is connected and started up (InitVM).
    static std::unique_ptr<Debuggee> Launch(const LaunchArguments& arguments,
                                            ChildProcess::OutputHandler output);
    // tell hears where the adapter waits, once it listens (the port the system chose for port 0).
    static std::unique_ptr<Debuggee> AwaitServer(const std::string& address, uint16_t port,
                                                 std::chrono::milliseconds timeout,
                                                 const std::function<void(const std::string&)>& tell);
    static std::unique_ptr<Debuggee> Attach(const std::string& address, uint16_t port,
                                            std::chrono::milliseconds timeout);

    // The command line that starts zsim for a launch (its --connect port filled in), or the configuration's
    // command with {port} replaced.
    static std::vector<std::string> LaunchCommand(const LaunchArguments& arguments, uint16_t port,
                                                  const std::string& adapterFolder);

    // Disposes of the virtual machine; call only once no other thread uses it. A launched debuggee that
    // still runs is ended.
    ~Debuggee();
    Debuggee(const Debuggee&) = delete;
    Debuggee& operator=(const Debuggee&) = delete;

    JVirtualMachine* Vm() const { return m_vm; }
    bool Launched() const { return m_process != nullptr; }
    ChildProcess* Process() const { return m_process.get(); }
    // Told by what the debuggee announced: a JVM names itself so in its name, version or description.
    bool IsJvm() const;
    std::string Name() const;

    // Give the connection up, so that every wait in the library ends: detaching leaves the debuggee running
    // (its requests cancelled, its threads resumed), Exit ends it. Once only; later calls do nothing.
    void Detach();
    void Exit(int32_t exitCode);

  private:
    Debuggee(JVirtualMachine* vm, std::unique_ptr<ChildProcess> process);
    // Accepts one debuggee on the listening connector, which listens already, within the time-out; ends the
    // wait early when the launched process ends first.
    static JVirtualMachine* AcceptWithin(JListeningConnector* listener, std::chrono::milliseconds timeout,
                                         ChildProcess* process, int32_t* result);
    static std::unique_ptr<Debuggee> StartUp(JVirtualMachine* vm, std::unique_ptr<ChildProcess> process);

    JVirtualMachine* m_vm;
    std::unique_ptr<ChildProcess> m_process;
    bool m_givenUp = false;
};

}  // namespace zdap
