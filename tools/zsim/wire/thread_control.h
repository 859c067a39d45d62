// Suspension as a JVM keeps it: a suspend count per session thread, raised by VirtualMachine.Suspend,
// ThreadReference.Suspend and the suspend policy of an event, lowered by the resumes. A session whose
// count is above 0 stays where it is (parked in an observer callback) until its count is 0 again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zsim {

class ThreadControl {
  public:
    // `suspended`: every session starts with a count of 1, as a JVM started to wait for its debugger.
    ThreadControl(int sessions, bool suspended);

    // On the session's own thread: waits while its count is above 0, unless released.
    void Park(int session);
    // Waits at most `limit` for a session to be parked or ended.
    bool WaitParked(int session, std::chrono::milliseconds limit);

    void Suspend(int session);
    void Resume(int session);
    // Every session that has not ended.
    void SuspendAll();
    void ResumeAll();
    int Count(int session) const;
    bool Parked(int session) const;

    void MarkEnded(int session);
    bool Ended(int session) const;

    // The debugger has gone: every count drops to 0 and no session parks again.
    void ReleaseAll();
    bool Released() const;

    // The program has ended with a VM_DEATH that suspends: waits for a VirtualMachine.Resume.
    void HoldAtDeath();

  private:
    struct ThreadState {
        int count = 0;
        bool parked = false;
        bool ended = false;
    };
    ThreadState& At(int session) { return m_threads[static_cast<size_t>(session - 1)]; }
    const ThreadState& At(int session) const { return m_threads[static_cast<size_t>(session - 1)]; }
    bool Valid(int session) const { return session >= 1 && session <= static_cast<int>(m_threads.size()); }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ThreadState> m_threads;  // guarded by m_mutex
    bool m_released = false;             // guarded by m_mutex
    int m_resumes = 0;                   // guarded by m_mutex: VirtualMachine.Resume calls so far
};

}  // namespace zsim
