// Holders for what the library hands out, each released the way the library says, and the sentence for a
// result code.
#pragma once

#include <zjdwp/owners.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zdap {

// Objects that end with Dispose (values, frames, threads, locations), event sets with their events, lists.
template <class T>
using Owned = zjdwp::Owned<T>;
using EventSetPtr = zjdwp::OwnedEventSet;
template <class T>
using OwnedList = zjdwp::OwnedList<T>;
template <class T>
using BorrowedList = zjdwp::BorrowedList<T>;

// The values of a list the caller owns, each in its holder; the list is deleted.
inline std::vector<Owned<JValue>> TakeValues(JValueList* list) {
    std::vector<Owned<JValue>> values;
    if (!list) return values;
    for (JValue* value : *list) values.emplace_back(value);
    delete list;
    return values;
}

// "INVALID_SLOT (35)", or the bare number for a code with no name.
std::string ResultText(int32_t result);
// "what: the debuggee answered INVALID_SLOT (35)", in the words a person reads; VM_DEAD says the debuggee is
// gone.
std::string Failure(const std::string& what, int32_t result);
// Throws RequestError(Failure(what, result)) unless the result is SUCCESS.
void Check(int32_t result, const std::string& what);

// The 8 bytes the library keeps for an ID, as a map key.
struct IdKey {
    uint8_t bytes[8] = {};
    explicit IdKey(const uint8_t* id);
    IdKey() = default;
    bool operator<(const IdKey& other) const;
    bool operator==(const IdKey& other) const;
};

}  // namespace zdap
