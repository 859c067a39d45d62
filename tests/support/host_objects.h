// Owning handles for what the library hands out to a host: texts to free, mirrors and lists to dispose of.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

struct FreeText {
    void operator()(wchar_t* text) const { std::free(text); }
};
using TextPtr = std::unique_ptr<wchar_t, FreeText>;

inline std::wstring Text(const wchar_t* text) {
    return text ? text : L"<null>";
}
inline std::wstring Take(wchar_t* text) {
    return Text(TextPtr(text).get());
}

template <class T>
struct Disposer {
    void operator()(T* object) const { object->Dispose(); }
};
using ValuePtr = std::unique_ptr<JValue, Disposer<JValue>>;
using ThreadPtr = std::unique_ptr<JThreadReference, Disposer<JThreadReference>>;
using LocationPtr = std::unique_ptr<JLocation, Disposer<JLocation>>;
using FramePtr = std::unique_ptr<JStackFrame, Disposer<JStackFrame>>;

// A list handed out whose elements the caller disposes of too.
template <class T>
struct DisposeAll {
    void operator()(JList<T>* list) const {
        for (T* item : *list) item->Dispose();
        delete list;
    }
};
using ValuesPtr = std::unique_ptr<JValueList, DisposeAll<JValue>>;
using FramesPtr = std::unique_ptr<JStackFrameList, DisposeAll<JStackFrame>>;
using ThreadsPtr = std::unique_ptr<JThreadReferenceList, DisposeAll<JThreadReference>>;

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
