// Text tests on signatures and names: the debuggee writes them in ASCII, in either letter case.
#pragma once

#include <cstdlib>
#include <memory>

namespace zjdwp {

// Only A to Z fold, so the result never depends on a locale.
inline wchar_t FoldAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Whether text begins with prefix, letter case ignored; a text shorter than the prefix never does.
inline bool StartsWithFolded(const wchar_t* text, const wchar_t* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (FoldAscii(*text) != FoldAscii(*prefix)) return false;
    return true;
}

inline bool EqualsFolded(const wchar_t* a, const wchar_t* b) {
    for (; *a && FoldAscii(*a) == FoldAscii(*b); ++a, ++b) {
    }
    return FoldAscii(*a) == FoldAscii(*b);
}

struct FreeText {
    void operator()(wchar_t* text) const { std::free(text); }
};
// A malloc'd text until it passes to the mirror that keeps it.
using OwnedText = std::unique_ptr<wchar_t, FreeText>;

}  // namespace zjdwp
