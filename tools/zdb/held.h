// Owners for what the library hands out and the caller ends with Dispose.
#pragma once

#include <zjdwp/zjdwp.h>

#include <memory>

namespace zdb {

template <class T>
struct Disposer {
    void operator()(T* mirror) const {
        if (mirror) mirror->Dispose();
    }
};
template <class T>
using Held = std::unique_ptr<T, Disposer<T>>;

// A new list of new mirrors: each element is disposed of, then the list deleted.
template <class T>
struct ListDisposer {
    void operator()(JList<T>* list) const {
        for (T* element : *list)
            if (element) element->Dispose();
        delete list;
    }
};
template <class T>
using HeldList = std::unique_ptr<JList<T>, ListDisposer<T>>;

// A new list of mirrors that belong to someone else: only the list is deleted.
template <class T>
using BorrowedList = std::unique_ptr<JList<T>>;

struct EventSetDisposer {
    void operator()(JEventSet* set) const {
        set->DisposeAllEvents();
        set->Dispose();
    }
};
using HeldEventSet = std::unique_ptr<JEventSet, EventSetDisposer>;

}  // namespace zdb
