// Samples the host's resident size at a fixed period on a thread of its own, and judges whether it stayed
// flat after the warm-up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zjdwp::soak {

struct ResidentSample {
    double seconds = 0;  // since the monitor started
    int64_t bytes = 0;
};

// The figures of a run and whether they held.
struct ResidentFigures {
    int64_t warmUpBytes = 0;  // the highest sample of the warm-up
    int64_t endBytes = 0;     // the lowest of the last samples
    int64_t maxBytes = 0;
    size_t samples = 0;
    bool held = true;
    std::string reason;  // why not, when it did not
};

class ResidentMonitor {
  public:
    explicit ResidentMonitor(std::chrono::milliseconds period);
    // Stops the sampling.
    ~ResidentMonitor();
    ResidentMonitor(const ResidentMonitor&) = delete;
    ResidentMonitor& operator=(const ResidentMonitor&) = delete;

    // Takes a last sample and stops sampling.
    void Stop();

    // The samples up to warmUp since the start set the baseline; the last `tail` samples must each stay
    // within bound bytes of it (their lowest is judged, so that one passing peak does not fail the run).
    ResidentFigures Judge(std::chrono::milliseconds warmUp, size_t tail, int64_t bound) const;

  private:
    void Run();
    void Sample();

    const std::chrono::milliseconds m_period;
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;                // guarded by m_lock
    std::vector<ResidentSample> m_samples;  // guarded by m_lock
    bool m_unreadable = false;              // guarded by m_lock
    std::thread m_thread;
};

}  // namespace zjdwp::soak
