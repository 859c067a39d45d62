// The widths of the five kinds of ID, announced once per connection by VirtualMachine.IDSizes.
#pragma once

#include <atomic>
#include <cstdint>

namespace zjdwp {

// An ID is kept in 8 bytes; a debuggee announcing wider IDs is refused at start-up.
constexpr int32_t kMaxIdSize = 8;

// Read by host threads and the dispatcher while the start-up exchange writes them once, hence atomic.
struct IdSizes {
    std::atomic<int32_t> field{-1};
    std::atomic<int32_t> method{-1};
    std::atomic<int32_t> object{4};
    std::atomic<int32_t> refType{-1};
    std::atomic<int32_t> frame{-1};
    // Set once all five sizes are in place.
    std::atomic<bool> known{false};
};

inline bool IsUsableIdSize(int32_t size) {
    return size >= 1 && size <= kMaxIdSize;
}

}  // namespace zjdwp
