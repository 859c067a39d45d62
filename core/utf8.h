// UTF-8 for JDWP strings: the wire carries UTF-8, the interface carries wide text.
#pragma once

#include <cstddef>
#include <string>

namespace zjdwp {

// Wide text as UTF-8. Units of 2 bytes are UTF-16 (surrogate pairs combined), units of 4 bytes are UTF-32.
// Unpaired surrogates and values above U+10FFFF become U+FFFD (EF BF BD). A null text gives "".
// Instantiated for char16_t, char32_t and wchar_t.
template <class Unit>
std::string EncodeUtf8As(const Unit* text, size_t length);

// UTF-8 from the debuggee as wide text of 2-byte (UTF-16) or 4-byte (UTF-32) units. Ill-formed input gives
// one U+FFFD per maximal invalid subpart (bad lead bytes, truncated sequences, overlong forms, lone encoded
// surrogates, values above U+10FFFF). A surrogate pair written as two 3-byte sequences, as a JVM's modified
// UTF-8 writes characters above U+FFFF, gives the one character it stands for. Reads only
// [bytes, bytes + count); the result never has more units than count. Instantiated for char16_t, char32_t
// and wchar_t.
template <class Unit>
std::basic_string<Unit> DecodeUtf8As(const unsigned char* bytes, size_t count);

// The same decoding into `out`, which has room for `count` units; the number of units written. Lets a
// caller decode straight into memory it hands on. Instantiated for char16_t, char32_t and wchar_t.
template <class Unit>
size_t DecodeUtf8Into(const unsigned char* bytes, size_t count, Unit* out);

// How many of the first `most` units of a text of `length` units to keep so that a cut there does not part
// the two halves of a surrogate pair (UTF-16 only; in UTF-32 every unit is a character): `most`, one less
// when that would end between a pair, or `length` when the text is no longer. Instantiated for char16_t,
// char32_t and wchar_t.
template <class Unit>
size_t WholeCharactersIn(const Unit* text, size_t length, size_t most);

inline std::string EncodeUtf8(const wchar_t* text, size_t length) {
    return EncodeUtf8As(text, length);
}

inline std::wstring DecodeUtf8(const unsigned char* bytes, size_t count) {
    return DecodeUtf8As<wchar_t>(bytes, count);
}

}  // namespace zjdwp
