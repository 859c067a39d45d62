// What the event thread and the debuggee's output have to say to the person, kept until the thread that
// owns the terminal prints it: at the prompt (above the line being typed), during a wait, between commands.
#pragma once

#include <zjdwp/host/system.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace zdb {

struct Notice {
    enum class Kind {
        Info,     // printed, nothing else
        Stopped,  // the debuggee stopped: a wait ends
        Ended,    // the debuggee's program ended or the connection was lost: a wait ends
    };
    Kind kind = Kind::Info;
    std::string text;
};

class Inbox {
  public:
    // From any thread.
    void Post(Notice::Kind kind, std::string text);
    // Every notice posted so far, oldest first.
    std::vector<Notice> TakeAll();
    // Set while notices wait: for the waits.
    const zjdwp::host::system::WakeFlag& Flag() const { return m_flag; }

  private:
    std::mutex m_mutex;
    std::vector<Notice> m_notices;
    zjdwp::host::system::WakeFlag m_flag;
};

// Ctrl-C, turned from a signal into a flag, so that a wait can see it beside the others.
class Interrupts {
  public:
    // Routes Ctrl-C here once for the process.
    static Interrupts& Instance();
    const zjdwp::host::system::WakeFlag& Flag() const { return m_flag; }
    // Forgets a Ctrl-C that came while nobody waited for one.
    void Clear() { m_flag.Take(); }
    // Whether one came (and forgets it).
    bool Take() { return m_flag.Take(); }

  private:
    Interrupts();
    zjdwp::host::system::WakeFlag m_flag;
};

// Waits until one of the flags is set, or the limit passes (negative: no limit); with `orInput` standard
// input having something to read ends it too (index flags.size()). The index, or -1.
int WaitFor(const std::vector<const zjdwp::host::system::WakeFlag*>& flags,
            std::chrono::milliseconds limit = std::chrono::milliseconds(-1), bool orInput = false);

}  // namespace zdb
