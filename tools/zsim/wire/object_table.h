// The objects a debugger holds IDs of: the sessions' threads and their group, strings, the pseudo-objects
// of variables (one per cell, so an ID names the variable's storage and follows its value), raised
// exceptions and class objects. IDs are never reused while the debuggee runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tools/zsim/cell.h"
#include "tools/zsim/exception_decl.h"

namespace zsim {

struct ObjectEntry {
    enum class Kind { Thread, ThreadGroup, String, Value, Exception, ClassObject };
    Kind kind = Kind::String;
    int session = 0;             // Thread: the session's number
    std::string text;            // String
    std::shared_ptr<Cell> cell;  // Value
    RaisedPtr raised;            // Exception
    uint64_t type = 0;           // ClassObject: the class it stands for
};

class ObjectTable {
  public:
    // Below every other object ID; thread IDs follow it, one per session number.
    static constexpr uint64_t kThreadGroup = 0x80000000;
    static uint64_t ThreadId(int session) { return kThreadGroup + static_cast<uint64_t>(session); }

    explicit ObjectTable(int sessions) : m_sessions(sessions) {}

    // The same ID for the same cell, string, exception or class every time.
    uint64_t OfCell(const std::shared_ptr<Cell>& cell);
    uint64_t OfString(const std::string& text);
    uint64_t OfException(const RaisedPtr& raised);
    uint64_t OfClass(uint64_t type);

    std::optional<ObjectEntry> Find(uint64_t id) const;

  private:
    // Under m_mutex.
    uint64_t Add(ObjectEntry entry);
    // The ID the key has, or a new one for the entry.
    template <class Key>
    uint64_t Intern(std::map<Key, uint64_t>& ids, const Key& key, ObjectEntry entry);

    const int m_sessions;
    mutable std::mutex m_mutex;
    uint64_t m_next = kThreadGroup + 0x1000;                  // guarded by m_mutex
    std::map<uint64_t, ObjectEntry> m_objects;                // guarded by m_mutex
    std::map<const Cell*, uint64_t> m_cells;                  // guarded by m_mutex
    std::map<std::string, uint64_t> m_strings;                // guarded by m_mutex
    std::map<const RaisedException*, uint64_t> m_exceptions;  // guarded by m_mutex
    std::map<uint64_t, uint64_t> m_classes;                   // guarded by m_mutex
};

}  // namespace zsim
