// The list type of the interface: pointers in reply order, walked with a range for, size() and [].
#pragma once

#include <cstddef>
#include <vector>

// A list either owns its elements (the caches that mirrors keep) or only points at them (every list handed
// to the host; the elements then follow their own ownership rules).
template <class T>
class JList {
  public:
    explicit JList(bool ownsElements = false) : m_ownsElements(ownsElements) {}
    ~JList() { clear(); }
    JList(const JList&) = delete;
    JList& operator=(const JList&) = delete;

    bool OwnsElements() const { return m_ownsElements; }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T* operator[](size_t index) const { return m_items[index]; }
    typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

    void push_back(T* item) { m_items.push_back(item); }
    void reserve(size_t count) { m_items.reserve(count); }
    // Empties the list, destroying the elements if it owns them.
    void clear() {
        if (m_ownsElements)
            for (T* item : m_items) delete item;
        m_items.clear();
    }

  private:
    std::vector<T*> m_items;
    bool m_ownsElements;
};
