/*
 * One background thread samples the process's resident size at a fixed period, and the constructor
 * and Stop add a first and a last sample on the caller's thread. All of them append under one
 * mutex, so the list stays in time order. Judge then reduces the list to a warm-up peak and an end
 * figure and compares the two; it is meant to follow Stop, when the last sample is in.
 */
#include "tests/soak/resident_monitor.h"

#include <algorithm>

#include "tests/soak/resident_size.h"

namespace zjdwp::soak {

ResidentMonitor::ResidentMonitor(std::chrono::milliseconds period) : m_period(period) {
    Sample();
    m_thread = std::thread([this] { Run(); });
}

ResidentMonitor::~ResidentMonitor() {
    Stop();
}

void ResidentMonitor::Stop() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopping) return;
        m_stopping = true;
        m_changed.notify_all();
    }
    // Joined with the lock released, since Run must take it again to see the flag. A second Stop,
    // such as the destructor's, returns above.
    m_thread.join();
    Sample();
}

void ResidentMonitor::Run() {
    std::unique_lock<std::mutex> hold(m_lock);
    auto next = std::chrono::steady_clock::now() + m_period;
    // False means the period passed without a stop. Adding to next, not to the present time, keeps
    // a slow sample from shifting later ones.
    while (!m_changed.wait_until(hold, next, [this] { return m_stopping; })) {
        // Sample takes the same non-recursive mutex.
        hold.unlock();
        Sample();
        hold.lock();
        next += m_period;
    }
}

void ResidentMonitor::Sample() {
    const std::optional<int64_t> bytes = ResidentBytes();
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - m_start;
    std::lock_guard<std::mutex> hold(m_lock);
    if (!bytes) {
        m_unreadable = true;
        return;
    }
    m_samples.push_back({since.count(), *bytes});
}

ResidentFigures ResidentMonitor::Judge(std::chrono::milliseconds warmUp, size_t tail, int64_t bound) const {
    std::lock_guard<std::mutex> hold(m_lock);
    ResidentFigures figures;
    figures.samples = m_samples.size();
    if (m_unreadable) {
        figures.held = false;
        figures.reason = "the resident size could not be read from /proc/self/status";
        return figures;
    }
    const double warmUpSeconds = std::chrono::duration<double>(warmUp).count();
    size_t warm = 0;
    for (const ResidentSample& sample : m_samples) {
        figures.maxBytes = std::max(figures.maxBytes, sample.bytes);
        if (sample.seconds <= warmUpSeconds) {
            figures.warmUpBytes = std::max(figures.warmUpBytes, sample.bytes);
            ++warm;
        }
    }
    // Ensures that the tail holds no warm-up sample.
    if (warm == 0 || m_samples.size() < warm + tail) {
        figures.held = false;
        figures.reason = "too few samples: " + std::to_string(m_samples.size()) + ", " +
                         std::to_string(warm) + " of them in the warm-up";
        return figures;
    }
    figures.endBytes = m_samples.back().bytes;
    for (size_t i = m_samples.size() - tail; i < m_samples.size(); ++i)
        figures.endBytes = std::min(figures.endBytes, m_samples[i].bytes);
    if (figures.endBytes > figures.warmUpBytes + bound) {
        figures.held = false;
        figures.reason =
            "the resident size grew by " + std::to_string((figures.endBytes - figures.warmUpBytes) / 1024) +
            " KiB after the warm-up, more than the bound of " + std::to_string(bound / 1024) + " KiB";
    }
    return figures;
}

}  // namespace zjdwp::soak
