// Memory whose large allocations come from the blocks kept between uses (MirrorArena::TakeBlock): a reply of
// megabytes is read, and a listing's maps are laid out, in memory already mapped instead of in fresh pages
// that fault one by one. Small allocations come from the heap.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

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
        MirrorArena::Block* block = reinterpret_cast<MirrorArena::Block*>(data) - 1;
        // How far a reply filled its room is not known: a registry taking the block maps it again.
        block->mapped = 0;
        MirrorArena::GiveBack(block);
    }
    // Growth without a value leaves the elements as they are: a packet's room is filled by the read that
    // follows, not zeroed before it. A value given (resize(n, 0)) is written.
    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const PooledAllocator&, const PooledAllocator&) { return true; }
    friend bool operator!=(const PooledAllocator&, const PooledAllocator&) { return false; }

  private:
    static constexpr size_t kPooledFrom = 256 * 1024;
    // The same count comes to deallocate as went to allocate, so the two always agree.
    static bool Pooled(size_t count) { return count >= kPooledFrom / sizeof(T); }
};

// An array of zeroed elements of a trivial type, in PooledAllocator's memory (the registry's maps).
template <class T>
class PooledArray {
  public:
    PooledArray() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit PooledArray(size_t count) : m_data(PooledAllocator<T>().allocate(count)), m_count(count) {
        std::memset(static_cast<void*>(m_data), 0, count * sizeof(T));
    }
    PooledArray(PooledArray&& other) noexcept { Swap(other); }
    PooledArray& operator=(PooledArray&& other) noexcept {
        PooledArray gone(std::move(*this));
        Swap(other);
        return *this;
    }
    PooledArray(const PooledArray&) = delete;
    PooledArray& operator=(const PooledArray&) = delete;
    ~PooledArray() {
        if (m_data) PooledAllocator<T>().deallocate(m_data, m_count);
    }

    T* get() const { return m_data; }
    T& operator[](size_t at) const { return m_data[at]; }
    size_t size() const { return m_count; }

  private:
    void Swap(PooledArray& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
    }

    T* m_data = nullptr;
    size_t m_count = 0;
};

}  // namespace zjdwp
