#include "core/utf8.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace zjdwp {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

template <class Unit>
constexpr bool kUtf16 = sizeof(Unit) == 2;

template <class Unit>
void CheckUnit() {
    static_assert(sizeof(Unit) == 2 || sizeof(Unit) == 4, "code units are UTF-16 or UTF-32");
}

// wchar_t is signed on Linux: a negative unit must read as a large value, not sign-extend into a valid one.
template <class Unit>
uint32_t ValueOf(Unit unit) {
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
}

bool IsSurrogate(uint32_t value) {
    return (value & 0xFFFFF800u) == 0xD800u;
}
bool IsHighSurrogate(uint32_t value) {
    return (value & 0xFFFFFC00u) == 0xD800u;
}
bool IsLowSurrogate(uint32_t value) {
    return (value & 0xFFFFFC00u) == 0xDC00u;
}
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

// The character at text[i], moving i past it; a unit that is no character gives U+FFFD.
template <class Unit>
char32_t NextCharacter(const Unit* text, size_t length, size_t& i) {
    const uint32_t value = ValueOf(text[i++]);
    if (!IsSurrogate(value)) return value <= 0x10FFFFu ? value : kReplacement;
    if (kUtf16<Unit> && IsHighSurrogate(value) && i < length) {
        const uint32_t low = ValueOf(text[i]);
        if (IsLowSurrogate(low)) {
            ++i;
            return 0x10000u + ((value - 0xD800u) << 10) + (low - 0xDC00u);
        }
    }
    return kReplacement;
}

size_t Utf8Size(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

char* PutUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A JVM's modified UTF-8 writes a character above U+FFFF as its two surrogates, three bytes each.
// `in` is just past an ED lead; on a match moves `in` past the pair, otherwise returns 0 and leaves it.
char32_t TakeSurrogatePair(const unsigned char*& in, const unsigned char* end) {
    if (end - in < 5) return 0;
    if (in[0] < 0xA0 || in[0] > 0xAF || !IsContinuation(in[1])) return 0;
    if (in[2] != 0xED || in[3] < 0xB0 || in[3] > 0xBF || !IsContinuation(in[4])) return 0;
    const char32_t high = (char32_t{in[0] & 0x0Fu} << 6) | (in[1] & 0x3Fu);
    const char32_t low = (char32_t{in[3] & 0x0Fu} << 6) | (in[4] & 0x3Fu);
    in += 5;
    return 0x10000 + (high << 10) + low;
}

// One character from a sequence that starts with a byte of 0x80 or more, moving `in` past it. An ill-formed
// sequence gives U+FFFD and moves past its maximal subpart only: the byte that broke it starts the next one.
char32_t TakeSequence(const unsigned char*& in, const unsigned char* end) {
    const unsigned char lead = *in++;
    int more;
    char32_t c;
    // The second byte's range excludes overlong forms, encoded surrogates and values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) {
            if (const char32_t pair = TakeSurrogatePair(in, end)) return pair;
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return kReplacement;  // a continuation byte, an overlong C0/C1 lead or F5..FF
    }
    for (int k = 0; k < more; ++k) {
        if (in == end || *in < low || *in > high) return kReplacement;
        c = (c << 6) | (*in++ & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

template <class Unit>
Unit* PutUnits(Unit* out, char32_t c) {
    if (kUtf16<Unit> && c >= 0x10000) {
        c -= 0x10000;
        *out++ = static_cast<Unit>(0xD800 + (c >> 10));
        *out++ = static_cast<Unit>(0xDC00 + (c & 0x3FF));
    } else {
        *out++ = static_cast<Unit>(c);
    }
    return out;
}

// The decoding loop, shared by both forms; `out` has room for `count` units. The number of units written.
template <class Unit>
size_t DecodeInto(const unsigned char* bytes, size_t count, Unit* out) {
    Unit* p = out;
    const unsigned char* in = bytes;
    const unsigned char* const end = bytes + count;
    while (in != end) {
        // Names and signatures are mostly ASCII: take it eight bytes at a time.
        while (end - in >= 8) {
            uint64_t word;
            std::memcpy(&word, in, sizeof word);
            if (word & 0x8080808080808080u) break;
            for (int k = 0; k < 8; ++k) p[k] = static_cast<Unit>(in[k]);
            in += 8;
            p += 8;
        }
        while (in != end && *in < 0x80) *p++ = static_cast<Unit>(*in++);
        if (in != end) p = PutUnits(p, TakeSequence(in, end));
    }
    return static_cast<size_t>(p - out);
}

}  // namespace

template <class Unit>
std::string EncodeUtf8As(const Unit* text, size_t length) {
    CheckUnit<Unit>();
    std::string out;
    if (text == nullptr) return out;
    size_t ascii = 0;
    while (ascii < length && ValueOf(text[ascii]) < 0x80) ++ascii;
    // Measure first so that the string is allocated once and exactly.
    size_t size = ascii;
    for (size_t i = ascii; i < length;) {
        size += Utf8Size(NextCharacter(text, length, i));
        if (size > out.max_size()) throw std::bad_alloc();
    }
    out.resize(size);
    char* p = &out[0];
    for (size_t i = 0; i < ascii; ++i) *p++ = static_cast<char>(text[i]);
    for (size_t i = ascii; i < length;) p = PutUtf8(p, NextCharacter(text, length, i));
    return out;
}

template <class Unit>
size_t DecodeUtf8Into(const unsigned char* bytes, size_t count, Unit* out) {
    CheckUnit<Unit>();
    if (bytes == nullptr || count == 0) return 0;
    return DecodeInto(bytes, count, out);
}

template <class Unit>
std::basic_string<Unit> DecodeUtf8As(const unsigned char* bytes, size_t count) {
    CheckUnit<Unit>();
    std::basic_string<Unit> out;
    if (bytes == nullptr || count == 0) return out;
    // No byte yields more than one unit (a surrogate pair needs four bytes or six), so count units suffice.
    if (count > out.max_size()) throw std::bad_alloc();
    out.resize(count);
    out.resize(DecodeInto(bytes, count, &out[0]));
    return out;
}

template <class Unit>
size_t WholeCharactersIn(const Unit* text, size_t length, size_t most) {
    CheckUnit<Unit>();
    if (length <= most) return length;
    if (kUtf16<Unit> && most > 0 && IsHighSurrogate(ValueOf(text[most - 1])) &&
        IsLowSurrogate(ValueOf(text[most])))
        return most - 1;
    return most;
}

template std::string EncodeUtf8As<char16_t>(const char16_t*, size_t);
template std::string EncodeUtf8As<char32_t>(const char32_t*, size_t);
template std::string EncodeUtf8As<wchar_t>(const wchar_t*, size_t);
template std::u16string DecodeUtf8As<char16_t>(const unsigned char*, size_t);
template std::u32string DecodeUtf8As<char32_t>(const unsigned char*, size_t);
template std::wstring DecodeUtf8As<wchar_t>(const unsigned char*, size_t);
template size_t DecodeUtf8Into<char16_t>(const unsigned char*, size_t, char16_t*);
template size_t DecodeUtf8Into<char32_t>(const unsigned char*, size_t, char32_t*);
template size_t DecodeUtf8Into<wchar_t>(const unsigned char*, size_t, wchar_t*);
template size_t WholeCharactersIn<char16_t>(const char16_t*, size_t, size_t);
template size_t WholeCharactersIn<char32_t>(const char32_t*, size_t, size_t);
template size_t WholeCharactersIn<wchar_t>(const wchar_t*, size_t, size_t);

}  // namespace zjdwp
