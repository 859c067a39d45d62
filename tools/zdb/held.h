// Owners for what the library hands out and the caller ends with Dispose, by zdb's names.
#pragma once

#include <zjdwp/owners.h>
#include <zjdwp/zjdwp.h>

namespace zdb {

template <class T>
using Held = zjdwp::Owned<T>;
// A new list of new mirrors: each element is disposed of, then the list deleted.
template <class T>
using HeldList = zjdwp::OwnedList<T>;
// A new list of mirrors that belong to someone else: only the list is deleted.
template <class T>
using BorrowedList = zjdwp::BorrowedList<T>;
using HeldEventSet = zjdwp::OwnedEventSet;

}  // namespace zdb
