// What every micro-benchmark stands beside: memcpy of the same bytes into a buffer that is already there.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace zjdwp::bench {

using Bytes = std::vector<uint8_t>;

// Bytes and items per iteration, so that a case and its floor report rates that divide into a ratio.
inline void SetRates(benchmark::State& state, size_t bytes, int64_t items) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
}

// A buffer on a cache line boundary. On some CPUs memcpy of a few KiB or more is many times slower when
// source and destination sit at unlucky relative offsets, so the floor copies between aligned buffers.
class AlignedBuffer {
  public:
    explicit AlignedBuffer(size_t size)
        : m_bytes(static_cast<uint8_t*>(std::aligned_alloc(kAlignment, Rounded(size)))) {
        if (!m_bytes) throw std::bad_alloc();
    }
    uint8_t* data() const { return m_bytes.get(); }

  private:
    static constexpr size_t kAlignment = 64;
    static size_t Rounded(size_t size) { return (size + kAlignment) / kAlignment * kAlignment; }
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t, Free> m_bytes;
};

// Copies `bytes` once per iteration and counts `items` items for it, as the case beside it does.
inline void CopyFloor(benchmark::State& state, const Bytes& bytes, int64_t items) {
    AlignedBuffer from(bytes.size());
    AlignedBuffer into(bytes.size());
    if (!bytes.empty()) std::memcpy(from.data(), bytes.data(), bytes.size());
    for (auto _ : state) {
        std::memcpy(into.data(), from.data(), bytes.size());
        benchmark::DoNotOptimize(into.data());
        benchmark::ClobberMemory();
    }
    SetRates(state, bytes.size(), items);
}

}  // namespace zjdwp::bench
