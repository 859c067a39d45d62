// A program zdb starts (the demo's zsim): its standard output and error come back line by line, and zdb
// can tell when it has ended. Killed when the object goes, if it still runs.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/zdb/inbox.h"

namespace zdb {

class ChildProcess {
  public:
    using LineSink = std::function<void(const std::string& line)>;

    // Starts argv[0] (a path, or a name looked up on the PATH); each line it prints goes to `onLine` on a
    // thread of its own, and `onEnd` is told when its output ends. Null, with *error a sentence, when it
    // cannot start.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, LineSink onLine,
                                               std::function<void()> onEnd, std::string* error);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Readable once the program has closed its output, as it does when it ends.
    int EndedDescriptor() const { return m_ended.WakeDescriptor(); }
    // Its exit code once it has ended, within the limit; nothing while it still runs (or it ended by a
    // signal: then -1).
    std::optional<int> WaitForExit(int limitMs);
    void Kill();
    std::string LastLine() const;

  private:
    ChildProcess(pid_t pid, int output, LineSink onLine, std::function<void()> onEnd);
    void ReadOutput();

    pid_t m_pid;
    int m_output;
    LineSink m_onLine;
    std::function<void()> m_onEnd;
    Inbox m_ended;
    mutable std::mutex m_mutex;
    std::string m_lastLine;
    std::optional<int> m_exit;
    std::thread m_reader;
};

}  // namespace zdb
