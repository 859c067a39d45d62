// Owners for what the library hands out to a host, each released the way the library says: mirrors and values
// with Dispose, a new list of new elements with each element's Dispose and then delete, an event set with its
// events. A host holds them in these instead of writing the releases out.
#pragma once

#include <memory>

#include "zjdwp/events.h"
#include "zjdwp/list.h"

namespace zjdwp {

struct Disposer {
    template <class T>
    void operator()(T* object) const {
        if (object) object->Dispose();
    }
};
// Anything handed out that the caller disposes of: Owned<JValue>, Owned<JStackFrame>.
template <class T>
using Owned = std::unique_ptr<T, Disposer>;

struct ListDisposer {
    template <class T>
    void operator()(JList<T>* list) const {
        for (T* element : *list)
            if (element) element->Dispose();
        delete list;
    }
};
// A new list of elements that the caller disposes of too: AllThreads, Frames, GetValues.
template <class T>
using OwnedList = std::unique_ptr<JList<T>, ListDisposer>;

// A new list of elements that belong to the registry (types, methods, fields): only the list is deleted.
template <class T>
using BorrowedList = std::unique_ptr<JList<T>>;

struct EventSetDisposer {
    void operator()(JEventSet* set) const {
        set->DisposeAllEvents();
        set->Dispose();
    }
};
// An event set taken off the queue, with its events.
using OwnedEventSet = std::unique_ptr<JEventSet, EventSetDisposer>;

}  // namespace zjdwp
