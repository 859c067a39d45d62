// An allocator whose large allocations come from the blocks kept between uses (MirrorArena::TakeBlock): a
// reply of megabytes is read into memory already mapped instead of into fresh pages that fault one by one as
// its bytes arrive. Small ones come from the heap.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "core/mirror_arena.h"

namespace zjdwp {

template <class T>
class PooledAllocator {
  public:
    using value_type = T;

    PooledAllocator() = default;
    template <class U>
    PooledAllocator(const PooledAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        if (!Pooled(count)) return std::allocator<T>().allocate(count);
        MirrorArena::Block* block = MirrorArena::TakeBlock(count * sizeof(T));
        if (!block) throw std::bad_alloc();
        return reinterpret_cast<T*>(block + 1);
    }
    void deallocate(T* data, size_t count) noexcept {
        if (!Pooled(count)) return std::allocator<T>().deallocate(data, count);
        MirrorArena::GiveBack(reinterpret_cast<MirrorArena::Block*>(data) - 1);
    }

    friend bool operator==(const PooledAllocator&, const PooledAllocator&) { return true; }
    friend bool operator!=(const PooledAllocator&, const PooledAllocator&) { return false; }

  private:
    static constexpr size_t kPooledFrom = size_t{1} << 20;
    // The same count comes to deallocate as went to allocate, so the two always agree.
    static bool Pooled(size_t count) { return count >= kPooledFrom / sizeof(T); }
};

}  // namespace zjdwp
