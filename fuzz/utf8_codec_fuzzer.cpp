// The UTF-8 codec on arbitrary bytes, both ways and at every unit width.
//
// Decoding yields well-formed text, so encoding it and decoding again gives the same text; the widths
// agree with each other; encoding arbitrary units yields UTF-8 that decodes to what was encoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/utf8.h"

using namespace zjdwp;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Characters of UTF-16 text, pairs joined: to compare it with UTF-32 text.
std::u32string Characters(const std::u16string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            out.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

template <class Unit>
void RoundTrip(const std::basic_string<Unit>& decoded) {
    const std::string encoded = EncodeUtf8As(decoded.data(), decoded.size());
    Check(DecodeUtf8As<Unit>(Bytes(encoded), encoded.size()) == decoded);
}

// The units an input stands for, read at their width in machine order.
template <class Unit>
std::vector<Unit> UnitsOf(const uint8_t* input, size_t size) {
    std::vector<Unit> units(size / sizeof(Unit));
    if (!units.empty()) std::memcpy(units.data(), input, units.size() * sizeof(Unit));
    return units;
}

template <class Unit>
void EncodeArbitrary(const uint8_t* input, size_t size) {
    const std::vector<Unit> units = UnitsOf<Unit>(input, size);
    const std::string encoded = EncodeUtf8As(units.data(), units.size());
    const std::u32string decoded = DecodeUtf8As<char32_t>(Bytes(encoded), encoded.size());
    const std::string again = EncodeUtf8As(decoded.data(), decoded.size());
    Check(again == encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    const std::u16string narrow = DecodeUtf8As<char16_t>(input, size);
    const std::u32string wide = DecodeUtf8As<char32_t>(input, size);
    const std::wstring host = DecodeUtf8(input, size);
    Check(narrow.size() <= size && wide.size() <= narrow.size());
    Check(Characters(narrow) == wide);
    Check(std::u32string(host.begin(), host.end()) == wide);
    RoundTrip(narrow);
    RoundTrip(wide);
    RoundTrip(host);

    EncodeArbitrary<char16_t>(input, size);
    EncodeArbitrary<char32_t>(input, size);
    EncodeArbitrary<wchar_t>(input, size);
    return 0;
}
