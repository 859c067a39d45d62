// Reference type ID -> type mirror: the type registry's map by ID, flat and pre-sized.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/byte_order.h"
#include "core/id_sizes.h"
#include "core/pooled_allocator.h"

namespace zjdwp {

// The 64-bit key of a reference type ID: its first `size` bytes as one unsigned big-endian number.
inline int64_t KeyFromID(const uint8_t* id, int32_t size) {
    // A JVM's IDs are 8 bytes wide: one load.
    if (size == 8) return static_cast<int64_t>(LoadBig64(id));
    if (size <= 0) return 0;
    if (size > kMaxIdSize) size = kMaxIdSize;
    uint64_t key = 0;
    for (int32_t i = 0; i < size; ++i) key = (key << 8) | id[i];
    return static_cast<int64_t>(key);
}

// Key -> mirror in one array of slots (open addressing, linear probing), so that a lookup or an insertion is
// one multiplication and, mostly, one cache line: no node per entry. It owns nothing and has no lock of its
// own: the registry that holds it guards it with its one lock. An insertion never replaces.
template <class T>
class JRefTypIDMap {
  public:
    explicit JRefTypIDMap(const IdSizes* sizes) : m_sizes(sizes) {}
    JRefTypIDMap(const JRefTypIDMap&) = delete;
    JRefTypIDMap& operator=(const JRefTypIDMap&) = delete;

    int64_t KeyFromID(const uint8_t* id) const {
        return zjdwp::KeyFromID(id, m_sizes->refType.load(std::memory_order_relaxed));
    }

    // Room for `more` entries beyond those held, so that as many insertions never grow the table.
    void Reserve(size_t more) {
        // Removed slots count until a rehash clears them.
        if (NeedsGrowth(m_size + m_deleted + more)) Rehash(CapacityFor(m_size + more));
    }

    // Inserts unless the key is present, and answers the value held for the key afterwards: the given one or
    // the one inserted first.
    T* Insert(int64_t key, T* value) {
        if (NeedsGrowth(m_size + m_deleted + 1)) Rehash(CapacityFor(m_size + 1));
        size_t reuse = kNone;
        for (size_t at = Home(key);; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.value == nullptr) {
                Slot& placed = reuse == kNone ? slot : m_slots[reuse];
                if (reuse != kNone) --m_deleted;
                placed.key = key;
                placed.value = value;
                ++m_size;
                return value;
            }
            if (slot.value == Deleted()) {
                if (reuse == kNone) reuse = at;
            } else if (slot.key == key) {
                return slot.value;
            }
        }
    }

    // Brings the key's slot into the cache, ahead of its use.
    // Unconditional: GCC drops a prefetch that stands alone under a branch. An empty table's null address
    // (its mask is 0) is harmless to prefetch.
    void Prefetch(int64_t key) const { __builtin_prefetch(m_slots.get() + Home(key)); }

    // The value of the key; null when absent.
    T* FindByKey(int64_t key) const {
        if (m_size == 0) return nullptr;
        for (size_t at = Home(key);; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.value == nullptr) return nullptr;
            if (slot.value != Deleted() && slot.key == key) return slot.value;
        }
    }
    T* Find(const uint8_t* id) const { return FindByKey(KeyFromID(id)); }

    // Forgets the key's entry; answers the value it held, null when absent.
    T* Remove(int64_t key) {
        if (m_size == 0) return nullptr;
        for (size_t at = Home(key);; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.value == nullptr) return nullptr;
            if (slot.value != Deleted() && slot.key == key) {
                T* removed = slot.value;
                slot.value = Deleted();
                --m_size;
                ++m_deleted;
                return removed;
            }
        }
    }

    size_t Size() const { return m_size; }

    // Every value held, in no particular order.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (size_t at = 0; at < m_capacity; ++at)
            if (m_slots[at].value != nullptr && m_slots[at].value != Deleted()) visit(m_slots[at].value);
    }

  private:
    struct Slot {
        int64_t key;
        T* value;  // null: never used; Deleted(): removed
    };
    static constexpr size_t kNone = ~size_t{0};
    static constexpr size_t kLeast = 16;

    static T* Deleted() { return reinterpret_cast<T*>(uintptr_t{1}); }

    // At most three quarters of the slots in use, removed ones counted.
    bool NeedsGrowth(size_t used) const { return used * 4 > m_capacity * 3; }
    static size_t CapacityFor(size_t entries) {
        size_t capacity = kLeast;
        while (entries * 4 > capacity * 3) capacity *= 2;
        return capacity;
    }
    // Fibonacci hashing: the key's bits spread by one multiplication, its high half folded onto the low.
    size_t Home(int64_t key) const {
        const uint64_t spread = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(spread ^ (spread >> 32)) & m_mask;
    }

    void Rehash(size_t capacity) {
        // Allocated first: a failure leaves the table as it was.
        PooledArray<Slot> fresh(capacity);
        PooledArray<Slot> old = std::move(m_slots);
        const size_t oldCapacity = m_capacity;
        m_slots = std::move(fresh);
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_size = 0;
        m_deleted = 0;
        for (size_t at = 0; at < oldCapacity; ++at)
            if (old[at].value != nullptr && old[at].value != Deleted()) Place(old[at]);
    }
    // Into a table known to hold neither the key nor removed slots.
    void Place(const Slot& entry) {
        size_t at = Home(entry.key);
        while (m_slots[at].value != nullptr) at = (at + 1) & m_mask;
        m_slots[at] = entry;
        ++m_size;
    }

    const IdSizes* m_sizes;
    PooledArray<Slot> m_slots;
    size_t m_capacity = 0;
    size_t m_mask = 0;
    size_t m_size = 0;
    size_t m_deleted = 0;
};

}  // namespace zjdwp
