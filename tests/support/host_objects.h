// Owning handles for what the library hands out to a host: texts to free, mirrors, values, lists and event
// sets to dispose of; and the texts a host reads off them. Needs no test framework, so that the soak run and
// the benchmarks hold what they are handed the same way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "zjdwp/owners.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

// --- Texts ---

struct FreeText {
    void operator()(wchar_t* text) const { std::free(text); }
};
using TextPtr = std::unique_ptr<wchar_t, FreeText>;

// A copy of a text the library keeps; "<null>" for none.
inline std::wstring Text(const wchar_t* text) {
    return text ? text : L"<null>";
}
// A copy of a text handed out, which is then freed.
inline std::wstring Take(wchar_t* text) {
    return Text(TextPtr(text).get());
}

// An ASCII text as a wide one, for the texts a test expects.
inline std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}
// For messages: the text with every character outside printable ASCII shown as '?'.
inline std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    return narrow;
}
inline std::string Narrow(const wchar_t* text) {
    return Narrow(Text(text));
}

// --- Mirrors, values and lists ---

// Anything handed out that the caller disposes of: Disposed<JZemloNumber>, Disposed<JMethod>.
template <class T>
using Disposed = Owned<T>;
using ValuePtr = Disposed<JValue>;
using ZemloValuePtr = Disposed<JZemloValue>;
using ThreadPtr = Disposed<JThreadReference>;
using LocationPtr = Disposed<JLocation>;
using FramePtr = Disposed<JStackFrame>;

// Disposes of every element of a list handed out whose elements the caller disposes of too, then of the list;
// nothing for no list.
template <class T>
void DisposeAll(JList<T>* list) {
    if (list) ListDisposer{}(list);
}
using ValuesPtr = OwnedList<JValue>;
using FramesPtr = OwnedList<JStackFrame>;
using ThreadsPtr = OwnedList<JThreadReference>;
using EventSetPtr = OwnedEventSet;

// --- What a host reads off them ---

inline std::wstring NameOf(const JThreadReference& thread) {
    wchar_t* name = nullptr;
    if (thread.Name(&name) != JResult::SUCCESS || !name) return L"<no name>";
    return Take(name);
}

// The text of a string value, or a marker saying why there is none.
inline std::wstring TextOf(const JValue* value) {
    if (!value) return L"<no value>";
    const auto* string = dynamic_cast<const JStringReference*>(value);
    if (!string) return L"<no string>";
    wchar_t* text = nullptr;
    if (string->Value(&text) != JResult::SUCCESS) return L"<unreadable>";
    return Take(text);
}

// A null reference: an object ID of zeros, whatever its tag.
inline bool IsNullObject(const JValue& value) {
    return std::all_of(value.ObjectID(), value.ObjectID() + 8, [](uint8_t b) { return b == 0; });
}

// Where a located thing stands: its unit's signature and its line.
struct Place {
    std::wstring unit;
    int32_t line = -1;
    bool operator==(const Place& other) const { return unit == other.unit && line == other.line; }
};

inline Place PlaceOf(JILocatable& located) {
    Place place;
    JLocation* raw = nullptr;
    if (located.Location(&raw) != JResult::SUCCESS || !raw) return place;
    LocationPtr location(raw);
    JReferenceType* type = nullptr;
    if (location->DeclaringType(&type) == JResult::SUCCESS && type) place.unit = Text(type->m_signature);
    location->LineNumber(&place.line);
    return place;
}

}  // namespace zjdwp::test
