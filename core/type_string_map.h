// Signature -> reference type ID, behind the process-wide lock of its kind.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/id_sizes.h"
#include "core/map_mutexes.h"
#include "platform/sync.h"
#include "zjdwp/constants.h"

namespace zjdwp {

// Signature -> reference type ID (8 bytes, the announced width significant, the rest zero). Signatures
// compare by code units, case-sensitive.
class JTypStrToIDMap {
  public:
    using ID = std::array<uint8_t, kMaxIdSize>;

    explicit JTypStrToIDMap(const IdSizes* sizes)
        : m_sizes(sizes), m_mutex(platform::NamedMutex(kTypStrToIDMapMutex)) {}
    JTypStrToIDMap(const JTypStrToIDMap&) = delete;
    JTypStrToIDMap& operator=(const JTypStrToIDMap&) = delete;

    int32_t Add(const std::wstring& signature, const uint8_t* id) {
        ID value{};
        const int32_t size = m_sizes->refType.load();
        if (size > 0)
            std::memcpy(value.data(), id, static_cast<size_t>(size < kMaxIdSize ? size : kMaxIdSize));
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        m_map.emplace(signature, value);
        return JResult::SUCCESS;
    }

    // The stored ID, or 8 zero bytes when the signature is absent.
    bool Find(const std::wstring& signature, uint8_t out[kMaxIdSize]) const {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        auto found = m_map.find(signature);
        const ID value = found == m_map.end() ? ID{} : found->second;
        std::memcpy(out, value.data(), value.size());
        return found != m_map.end();
    }

    int32_t Remove(const std::wstring& signature) {
        std::lock_guard<std::recursive_mutex> hold(m_mutex);
        m_map.erase(signature);
        return JResult::SUCCESS;
    }

  private:
    const IdSizes* m_sizes;
    // Hashed: signatures share long prefixes ("L$Ruvano/Procedure/APP/..."), which an ordered map would
    // compare again at every level of its tree.
    std::unordered_map<std::wstring, ID> m_map;
    std::recursive_mutex& m_mutex;
};

}  // namespace zjdwp
