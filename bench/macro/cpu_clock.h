// The CPU time a client process has used, read the same way by every client (the JDI client through a small
// native method): user and system time of all its threads, those that have ended included.
#pragma once

#include <cstdint>
#include <ctime>

namespace bench {

// In nanoseconds, to the microsecond. The C library answers std::clock from the process's CPU-time clock,
// which counts every thread the process ever ran.
inline int64_t ProcessCpuNs() {
    static_assert(CLOCKS_PER_SEC <= 1000000000, "std::clock counts more finely than nanoseconds");
    return static_cast<int64_t>(std::clock()) * (1000000000 / CLOCKS_PER_SEC);
}

// Process CPU time summed over the timed sections of a workload.
class CpuMeter {
  public:
    void Start() { m_started = ProcessCpuNs(); }
    void Stop() { m_total += ProcessCpuNs() - m_started; }
    int64_t TotalNs() const { return m_total; }

  private:
    int64_t m_started = 0;
    int64_t m_total = 0;
};

}  // namespace bench
