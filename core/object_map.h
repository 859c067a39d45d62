// int32 key -> pointer, behind the process-wide lock of its kind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "core/map_mutexes.h"
#include "platform/sync.h"
#include "zjdwp/constants.h"

namespace zjdwp {

template <class T>
T* RawPointer(T* value) {
    return value;
}
template <class T>
T* RawPointer(const std::unique_ptr<T>& value) {
    return value.get();
}

// int32 key -> pointer: the reply map (packet id -> reply, owned: Value is a unique_ptr) and the request map
// (request id -> event request, not owned: Value is a raw pointer). An insertion never replaces.
template <class Value>
class JObjectMap {
  public:
    using Pointer = decltype(RawPointer(std::declval<const Value&>()));

    JObjectMap() : m_mutex(platform::NamedMutex(kObjectMapMutex)) {}
    JObjectMap(const JObjectMap&) = delete;
    JObjectMap& operator=(const JObjectMap&) = delete;

    // Inserts unless the key is present; a value not stored is dropped (an owned one is destroyed).
    int32_t Add(int32_t key, Value value) {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        m_map.emplace(key, std::move(value));
        return JResult::SUCCESS;
    }

    bool Find(int32_t key, Pointer* out) const {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        auto found = m_map.find(key);
        *out = found == m_map.end() ? nullptr : RawPointer(found->second);
        return found != m_map.end();
    }

    bool Take(int32_t key, Value* out) {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            *out = Value();
            return false;
        }
        *out = std::move(found->second);
        m_map.erase(found);
        return true;
    }

    // Stores the value only under a key that is present and holds no value yet (an expected reply); anything
    // else is dropped (an owned value is destroyed). True when stored.
    bool Fill(int32_t key, Value value) {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        auto found = m_map.find(key);
        if (found == m_map.end() || found->second) return false;
        found->second = std::move(value);
        return true;
    }

    // Like Take, but only once the key holds a value; an empty entry stays.
    bool TakeFilled(int32_t key, Value* out) {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        auto found = m_map.find(key);
        if (found == m_map.end() || !found->second) return false;
        *out = std::move(found->second);
        m_map.erase(found);
        return true;
    }

    int32_t Remove(int32_t key) {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        m_map.erase(key);
        return JResult::SUCCESS;
    }

    size_t Size() const {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        return m_map.size();
    }

    ~JObjectMap() {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        m_map.clear();
    }

  private:
    std::map<int32_t, Value> m_map;
    std::recursive_mutex& m_mutex;
};

}  // namespace zjdwp
