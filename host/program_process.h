// The programs the host layer starts, as the operating system runs them. Declared once; each system defines
// them in its own folder (posix/, and windows/ beside it), keeping its handles in a struct of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zjdwp::host::system {

// The read end of a pipe that a program writes to.
class OutputPipe {
  public:
    struct Handles;
    explicit OutputPipe(std::unique_ptr<Handles> handles);
    ~OutputPipe();
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    // Waits until bytes or the end of the output can be read: false once woken (or on failure).
    bool AwaitBytes();
    // Reads what AwaitBytes found: the count read, 0 at the end of the output, -1 on failure.
    long Read(char* buffer, size_t size);
    // Whether bytes wait to be read now.
    bool HasBytes() const;
    // Ends a Read that waits, and every later one, from any thread.
    void Wake();

  private:
    std::unique_ptr<Handles> m_handles;
};

// A program started from an argument vector (no shell) in a process group of its own, its standard input
// empty, its standard output and error on pipes (one pipe for both when merged).
class ProgramProcess {
  public:
    struct Handles;
    // Null with *error a sentence's end ("cannot start zsim: No such file or directory").
    static std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& argv,
                                                 const std::string& folder, bool mergeErrors,
                                                 std::string* error);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    OutputPipe& Output() { return *m_output; }
    // Null when merged into the output.
    OutputPipe* Errors() { return m_errors.get(); }
    // Blocks until the program has ended, leaving it to Reap.
    void AwaitEnd();
    // Its exit code once ended (128 + the signal for one a signal ended; -1 when unknown); its process ID
    // is free from then on.
    int Reap();
    // Ends every process of its group, the program's children too, also once the program itself is reaped:
    // the group keeps its ID while any of them lives.
    void EndGroup();

  private:
    ProgramProcess(std::unique_ptr<Handles> handles, std::unique_ptr<OutputPipe> output,
                   std::unique_ptr<OutputPipe> errors);

    std::unique_ptr<Handles> m_handles;
    std::unique_ptr<OutputPipe> m_output;
    std::unique_ptr<OutputPipe> m_errors;
};

}  // namespace zjdwp::host::system
