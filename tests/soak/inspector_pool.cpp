/*
 * Runs batches of tasks on a fixed set of threads, one round at a time. Start deals out the tasks
 * and raises the round number, which wakes the threads; the last busy one to finish wakes
 * WaitForRound. Start must not be called before the earlier round is over, because it resets the
 * busy count.
 */
#include "tests/soak/inspector_pool.h"

#include <utility>

namespace zjdwp::soak {

InspectorPool::InspectorPool(int threads) : m_work(static_cast<size_t>(threads)) {
    for (int i = 0; i < threads; ++i) m_threads.emplace_back([this, i] { Run(i); });
}

InspectorPool::~InspectorPool() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        m_changed.notify_all();
    }
    for (std::thread& thread : m_threads) thread.join();
}

void InspectorPool::Start(std::vector<Task> tasks, int width) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (std::vector<Task>& work : m_work) work.clear();
    // Width must lie between 1 and the number of threads. Five tasks at width 2 give thread 0
    // three and thread 1 two.
    for (size_t i = 0; i < tasks.size(); ++i)
        m_work[i % static_cast<size_t>(width)].push_back(std::move(tasks[i]));
    m_busy = 0;
    for (const std::vector<Task>& work : m_work)
        if (!work.empty()) ++m_busy;
    ++m_round;
    m_changed.notify_all();
}

bool InspectorPool::WaitForRound(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, limit, [this] { return m_busy == 0; });
}

void InspectorPool::Run(int index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_changed.wait(hold, [&] { return m_stopping || m_round != seen; });
        if (m_stopping) return;
        seen = m_round;
        std::vector<Task> work = std::move(m_work[static_cast<size_t>(index)]);
        m_work[static_cast<size_t>(index)].clear();
        if (work.empty()) continue;
        // Tasks run unlocked so that threads work in parallel.
        hold.unlock();
        for (Task& task : work) task();
        hold.lock();
        if (--m_busy == 0) m_changed.notify_all();
    }
}

}  // namespace zjdwp::soak
