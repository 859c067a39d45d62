// The host threads that inspect the stopped debuggee: a fixed pool, so that every stop is looked at by
// threads that have already issued thousands of commands, as a debugger's would be.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zjdwp::soak {

class InspectorPool {
  public:
    using Task = std::function<void()>;

    explicit InspectorPool(int threads);
    // Stops and joins the threads; a round must not be running.
    ~InspectorPool();
    InspectorPool(const InspectorPool&) = delete;
    InspectorPool& operator=(const InspectorPool&) = delete;

    int Size() const { return static_cast<int>(m_threads.size()); }

    // Starts a round: task i runs on thread i % width, the tasks of one thread in order.
    void Start(std::vector<Task> tasks, int width);
    // True once every task of the round has ended; false when the limit passes first.
    bool WaitForRound(std::chrono::milliseconds limit);

  private:
    void Run(int index);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::vector<Task>> m_work;  // per thread; guarded by m_lock
    uint64_t m_round = 0;                   // guarded by m_lock
    int m_busy = 0;                         // threads still working on the round; guarded by m_lock
    bool m_stopping = false;                // guarded by m_lock
    std::vector<std::thread> m_threads;
};

}  // namespace zjdwp::soak
