// Tells from outside whether a thread sleeps in the system, blocked in a call that waits, so that a test can
// act once a thread waits rather than guess how long it needs to get there. Linux shows a thread's state in
// /proc; where nothing shows it, the watch cannot tell and does not wait.
#pragma once

#include <chrono>
#include <string>

namespace zjdwp::test {

class ThreadWatch {
  public:
    // Watches the calling thread.
    static ThreadWatch OfCurrentThread();

    // True once the thread sleeps in a blocking call; false when the bound passes first. True at once where
    // the state cannot be told.
    bool WaitUntilAsleep(std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

  private:
    std::string m_stat;  // the thread's stat file in /proc; empty where there is none
};

}  // namespace zjdwp::test
