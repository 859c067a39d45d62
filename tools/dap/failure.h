// The sentence for a result code of the library, and the holders of what it hands out, by the adapter's
// names.
#pragma once

#include <zjdwp/owners.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <string>

namespace zdap {

template <class T>
using Owned = zjdwp::Owned<T>;
template <class T>
using OwnedList = zjdwp::OwnedList<T>;
template <class T>
using BorrowedList = zjdwp::BorrowedList<T>;

// "what: the debuggee answered INVALID_SLOT (35)", in the words a person reads; VM_DEAD says the debuggee is
// gone.
std::string Failure(const std::string& what, int32_t result);
// Throws RequestError(Failure(what, result)) unless the result is SUCCESS.
void Check(int32_t result, const std::string& what);

}  // namespace zdap
