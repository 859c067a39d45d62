/*
 * Hands out object IDs and turns them back into entries. Each Of method builds an entry and gives
 * it to Intern with the map for its kind; Intern returns the ID already known for the key or
 * stores the entry under the next number. Find works out group and thread IDs by arithmetic and
 * looks the others up in m_objects.
 */
#include "tools/zsim/wire/object_table.h"

namespace zsim {

uint64_t ObjectTable::Add(ObjectEntry entry) {
    const uint64_t id = m_next++;
    m_objects.emplace(id, std::move(entry));
    return id;
}

template <class Key>
uint64_t ObjectTable::Intern(std::map<Key, uint64_t>& ids, const Key& key, ObjectEntry entry) {
    // Held across both search and insertion, so two threads asking for the same key cannot get two
    // IDs.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = ids.find(key);
    if (found != ids.end()) return found->second;
    const uint64_t id = Add(std::move(entry));
    ids.emplace(key, id);
    return id;
}

uint64_t ObjectTable::OfCell(const std::shared_ptr<Cell>& cell) {
    ObjectEntry entry;
    entry.kind = ObjectEntry::Kind::Value;
    entry.cell = cell;
    // The key is a bare address; the entry's shared_ptr keeps the cell alive, so no other cell can
    // take that address and its ID.
    return Intern(m_cells, static_cast<const Cell*>(cell.get()), std::move(entry));
}

uint64_t ObjectTable::OfString(const std::string& text) {
    ObjectEntry entry;
    entry.kind = ObjectEntry::Kind::String;
    entry.text = text;
    return Intern(m_strings, text, std::move(entry));
}

uint64_t ObjectTable::OfException(const RaisedPtr& raised) {
    ObjectEntry entry;
    entry.kind = ObjectEntry::Kind::Exception;
    entry.raised = raised;
    return Intern(m_exceptions, static_cast<const RaisedException*>(raised.get()), std::move(entry));
}

uint64_t ObjectTable::OfClass(uint64_t type) {
    ObjectEntry entry;
    entry.kind = ObjectEntry::Kind::ClassObject;
    entry.type = type;
    return Intern(m_classes, type, std::move(entry));
}

std::optional<ObjectEntry> ObjectTable::Find(uint64_t id) const {
    if (id == kThreadGroup) {
        ObjectEntry group;
        group.kind = ObjectEntry::Kind::ThreadGroup;
        return group;
    }
    // With 4 sessions, 0x80000001 to 0x80000004 are threads. Stored objects start at 0x80001000,
    // so the session count must stay below 0x1000.
    if (id > kThreadGroup && id <= ThreadId(m_sessions)) {
        ObjectEntry thread;
        thread.kind = ObjectEntry::Kind::Thread;
        thread.session = static_cast<int>(id - kThreadGroup);
        return thread;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_objects.find(id);
    if (found == m_objects.end()) return std::nullopt;
    return found->second;
}

}  // namespace zsim
