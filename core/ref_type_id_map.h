// Reference type ID -> type mirror, behind the process-wide lock of its kind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "core/id_sizes.h"
#include "core/map_mutexes.h"
#include "platform/sync.h"
#include "zjdwp/constants.h"

namespace zjdwp {

// The 64-bit key of a reference type ID: its first `size` bytes as one unsigned big-endian number.
inline int64_t KeyFromID(const uint8_t* id, int32_t size) {
    if (size <= 0) return 0;
    if (size > kMaxIdSize) size = kMaxIdSize;
    uint64_t key = 0;
    for (int32_t i = 0; i < size; ++i) key = (key << 8) | id[i];
    return static_cast<int64_t>(key);
}

// Reference type ID -> type mirror, owning the mirrors: one mirror per type for the life of the connection.
template <class T>
class JRefTypIDMap {
  public:
    explicit JRefTypIDMap(const IdSizes* sizes)
        : m_sizes(sizes), m_mutex(platform::NamedMutex(kRefTypIDMapMutex)) {}
    JRefTypIDMap(const JRefTypIDMap&) = delete;
    JRefTypIDMap& operator=(const JRefTypIDMap&) = delete;

    int64_t KeyFromID(const uint8_t* id) const { return zjdwp::KeyFromID(id, m_sizes->refType.load()); }

    // Inserts unless the ID is present (the new type is then destroyed).
    int32_t Add(const uint8_t* id, std::unique_ptr<T> type) {
        Register(id, std::move(type));
        return JResult::SUCCESS;
    }

    // Inserts unless the ID is present, and answers the mirror that the map holds for the ID afterwards: the
    // given one, or the one registered first (the given one is then destroyed).
    T* Register(const uint8_t* id, std::unique_ptr<T> type) {
        const int64_t key = KeyFromID(id);
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        auto placed = m_map.emplace(key, std::move(type));
        return placed.first->second.get();
    }

    bool Find(const uint8_t* id, T** out) const { return FindByKey(KeyFromID(id), out); }

    bool FindByKey(int64_t key, T** out) const {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        auto found = m_map.find(key);
        *out = found == m_map.end() ? nullptr : found->second.get();
        return found != m_map.end();
    }

    // Forgets the entry and hands its mirror to the caller.
    std::unique_ptr<T> Remove(const uint8_t* id) {
        const int64_t key = KeyFromID(id);
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        auto found = m_map.find(key);
        if (found == m_map.end()) return nullptr;
        std::unique_ptr<T> removed = std::move(found->second);
        m_map.erase(found);
        return removed;
    }

    size_t Size() const {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        return m_map.size();
    }

    ~JRefTypIDMap() {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        m_map.clear();
    }

  private:
    const IdSizes* m_sizes;
    std::map<int64_t, std::unique_ptr<T>> m_map;
    std::recursive_mutex& m_mutex;
};

}  // namespace zjdwp
