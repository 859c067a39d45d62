// What a debugger front end asks of the operating system beside the library: waits that see several flags
// (a notice posted, Ctrl-C pressed), the program's own folder, the terminal. Declared once; each system
// defines them in its own folder of host/ (posix/, and windows/ beside it).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zjdwp::host::system {

// A flag that a wait can see beside others: set from any thread (or a signal handler), cleared by the
// thread that waits.
class WakeFlag {
  public:
    struct Handles;
    WakeFlag();
    ~WakeFlag();
    WakeFlag(const WakeFlag&) = delete;
    WakeFlag& operator=(const WakeFlag&) = delete;

    void Set();
    // Whether it was set, clearing it.
    bool Take();
    const Handles& Own() const { return *m_handles; }

  private:
    std::unique_ptr<Handles> m_handles;
};

// Waits until one of the flags is set or the limit passes (negative: no limit): the index of a set one,
// or -1. With `orInput`, standard input having something to read ends the wait too: index flags.size().
int WaitForAny(const std::vector<const WakeFlag*>& flags, std::chrono::milliseconds limit,
               bool orInput = false);

// Makes Ctrl-C (SIGINT) set the flag instead of ending the process; once per process.
void RouteInterrupts(WakeFlag* flag);
// Makes writes to a closed pipe or socket fail instead of ending the process.
void IgnoreBrokenPipes();

// Whether the address is one in numbers (IPv4 or IPv6), as the library takes them, never a name.
bool IsNumericAddress(const std::string& address);

// The folder of the running program; empty when unknown.
std::string ProgramFolder();
// The file of the program `name` in the folder, as the system names it (folder/name; on Windows
// folder\name.exe).
std::string ProgramFile(const std::string& folder, const std::string& name);
// Whether the file exists, is a file (not a folder) and may be run.
bool IsExecutable(const std::string& path);
// Whether standard input is a terminal.
bool InputIsTerminal();
// The system's sentence for the last call of this thread that failed ("Address already in use").
std::string LastSystemError();

}  // namespace zjdwp::host::system
