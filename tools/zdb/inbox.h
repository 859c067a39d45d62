// What the event thread and the debuggee's output have to say to the person, kept until the thread that
// owns the terminal prints it: at the prompt (above the line being typed), during a wait, between commands.
#pragma once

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
    Inbox();
    ~Inbox();
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    // From any thread.
    void Post(Notice::Kind kind, std::string text);
    // Every notice posted so far, oldest first.
    std::vector<Notice> TakeAll();
    // Readable while notices wait: for poll.
    int WakeDescriptor() const { return m_pipe[0]; }

  private:
    std::mutex m_mutex;
    std::vector<Notice> m_notices;
    int m_pipe[2] = {-1, -1};
};

// Ctrl-C, turned from a signal into a readable descriptor, so that a wait can see it beside the others.
class Interrupts {
  public:
    // Installs the SIGINT handler once for the process.
    static Interrupts& Instance();
    int Descriptor() const { return m_pipe[0]; }
    // Forgets a Ctrl-C that came while nobody waited for one.
    void Clear();
    // Whether one came (and forgets it).
    bool Take();

  private:
    Interrupts();
    int m_pipe[2] = {-1, -1};
};

// Waits until one of the descriptors is readable, or the limit passes (-1: no limit). The index of a
// readable one, or -1.
int WaitReadable(const std::vector<int>& descriptors, int limitMs);

}  // namespace zdb
