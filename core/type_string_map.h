// Signature -> type mirror: the type registry's map by signature, flat and pre-sized.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>

#include "core/pooled_allocator.h"

namespace zjdwp {

// The hash of a signature's code units, four at a time, each folded to 16 bits. A pure ASCII signature hashes
// the same from its UTF-8 bytes (Unit uint8_t) as from its wide text, so that a class listing can place its
// entries' slots in the cache before decoding them.
template <class Unit>
inline uint64_t SignatureHashOf(const Unit* units, size_t count) {
    const auto fold = [](Unit unit) {
        const auto value = static_cast<uint32_t>(unit);
        return static_cast<uint64_t>((value & 0xFFFFu) ^ (value >> 16));
    };
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
    size_t at = 0;
    for (; at + 4 <= count; at += 4) {
        const uint64_t word = fold(units[at]) | fold(units[at + 1]) << 16 | fold(units[at + 2]) << 32 |
                              fold(units[at + 3]) << 48;
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    uint64_t word = 0;
    for (int shift = 0; at < count; ++at, shift += 16) word |= fold(units[at]) << shift;
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 29;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 32);
}

inline uint64_t SignatureHash(const wchar_t* text, size_t units) {
    return SignatureHashOf(text, units);
}

// Signature -> mirror in one array of slots (open addressing, linear probing). The key is the mirror's own
// signature (T::m_signature), compared code unit by code unit, case-sensitive: the map keeps only its hash
// beside the mirror, no copy of the text. It owns nothing and has no lock of its own: the registry guards it.
// An insertion never replaces.
template <class T>
class JTypStrToIDMap {
  public:
    JTypStrToIDMap() = default;
    JTypStrToIDMap(const JTypStrToIDMap&) = delete;
    JTypStrToIDMap& operator=(const JTypStrToIDMap&) = delete;

    void Reserve(size_t more) {
        // Removed slots count until a rehash clears them.
        if (NeedsGrowth(m_size + m_deleted + more)) Rehash(CapacityFor(m_size + more));
    }

    // Inserts the mirror under its signature unless a mirror of that signature is present; answers the one
    // held afterwards. The hash is SignatureHash of the mirror's signature.
    T* Insert(uint64_t hash, T* value) {
        if (NeedsGrowth(m_size + m_deleted + 1)) Rehash(CapacityFor(m_size + 1));
        size_t reuse = kNone;
        for (size_t at = Home(hash);; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.value == nullptr) {
                Slot& placed = reuse == kNone ? slot : m_slots[reuse];
                if (reuse != kNone) --m_deleted;
                placed.hash = hash;
                placed.value = value;
                ++m_size;
                return value;
            }
            if (slot.value == Deleted()) {
                if (reuse == kNone) reuse = at;
            } else if (slot.hash == hash && std::wcscmp(slot.value->m_signature, value->m_signature) == 0) {
                return slot.value;
            }
        }
    }
    T* Insert(T* value) {
        return Insert(SignatureHash(value->m_signature, std::wcslen(value->m_signature)), value);
    }

    // Brings the slot where a signature of this hash is looked for into the cache, ahead of its use.
    // Unconditional: GCC drops a prefetch that stands alone under a branch. An empty table's null address
    // (its mask is 0) is harmless to prefetch.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(m_slots.get() + Home(hash)); }

    // The mirror held under exactly this signature; null when none is.
    T* Find(const wchar_t* signature) const {
        if (m_size == 0 || !signature) return nullptr;
        const uint64_t hash = SignatureHash(signature, std::wcslen(signature));
        for (size_t at = Home(hash);; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.value == nullptr) return nullptr;
            if (slot.value != Deleted() && slot.hash == hash &&
                std::wcscmp(slot.value->m_signature, signature) == 0)
                return slot.value;
        }
    }

    // Forgets the entry of this very mirror, if the map holds it; another mirror of the same signature stays.
    bool Remove(const T* value) {
        if (m_size == 0 || !value->m_signature) return false;
        const uint64_t hash = SignatureHash(value->m_signature, std::wcslen(value->m_signature));
        for (size_t at = Home(hash);; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.value == nullptr) return false;
            if (slot.value == value) {
                slot.value = Deleted();
                --m_size;
                ++m_deleted;
                return true;
            }
        }
    }

    size_t Size() const { return m_size; }

  private:
    struct Slot {
        uint64_t hash;
        T* value;  // null: never used; Deleted(): removed
    };
    static constexpr size_t kNone = ~size_t{0};
    static constexpr size_t kLeast = 16;

    static T* Deleted() { return reinterpret_cast<T*>(uintptr_t{1}); }

    bool NeedsGrowth(size_t used) const { return used * 4 > m_capacity * 3; }
    static size_t CapacityFor(size_t entries) {
        size_t capacity = kLeast;
        while (entries * 4 > capacity * 3) capacity *= 2;
        return capacity;
    }
    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash) & m_mask; }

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
        for (size_t at = 0; at < oldCapacity; ++at) {
            if (old[at].value == nullptr || old[at].value == Deleted()) continue;
            size_t to = Home(old[at].hash);
            while (m_slots[to].value != nullptr) to = (to + 1) & m_mask;
            m_slots[to] = old[at];
            ++m_size;
        }
    }

    PooledArray<Slot> m_slots;
    size_t m_capacity = 0;
    size_t m_mask = 0;
    size_t m_size = 0;
    size_t m_deleted = 0;
};

}  // namespace zjdwp
