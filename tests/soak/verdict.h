// The outcome of a soak run: the first failure, with the figures counted on the way.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace zjdwp::soak {

// What a run counts; every host thread adds to it.
struct Counters {
    std::atomic<int64_t> stops{0};
    std::atomic<int64_t> eventSets{0};
    std::atomic<int64_t> events{0};
    std::atomic<int64_t> inspections{0};
    std::atomic<int64_t> valuesRead{0};
    std::atomic<int64_t> toggles{0};
    std::atomic<int64_t> strings{0};
    std::atomic<int64_t> suspensions{0};
};

// Keeps the first failure any thread reports; later ones are counted only, as they mostly follow from it.
class Verdict {
  public:
    void Fail(const std::string& message) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_first.empty()) m_first = message;
        ++m_count;
        m_failed.store(true, std::memory_order_release);
    }
    bool Failed() const { return m_failed.load(std::memory_order_acquire); }
    std::string First() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_first;
    }
    int64_t Count() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_count;
    }

    // True when the library answered what the scenario expects; else the failure names the operation.
    bool Expect(int32_t result, int32_t expected, const std::string& what) {
        if (result == expected) return true;
        Fail(what + " answered " + std::to_string(result) + ", expected " + std::to_string(expected));
        return false;
    }
    bool Succeeds(int32_t result, const std::string& what) { return Expect(result, 0, what); }
    bool Check(bool holds, const std::string& what) {
        if (!holds) Fail(what);
        return holds;
    }

  private:
    mutable std::mutex m_lock;
    std::string m_first;
    int64_t m_count = 0;
    std::atomic<bool> m_failed{false};
};

}  // namespace zjdwp::soak
