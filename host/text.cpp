/*
 * Converts between wide text and UTF-8 and supplies the small string helpers for folding,
 * trimming, splitting, matching and number display. Both directions put U+FFFD in place of what
 * cannot be encoded or decoded, so conversion always yields text and never reports an error.
 * Callers that must know about bad bytes use the strict decoder, which reports them instead. Case
 * folding touches ASCII letters only, and other bytes pass unchanged.
 */
#include <zjdwp/host/text.h>

#include <cstdlib>

namespace zjdwp::host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(char32_t code, std::string* out) {
    // Surrogates are not characters on their own, so an unpaired one becomes the replacement here.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void AppendWide(char32_t code, std::wstring* out) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (code >= 0x10000) {
            // With 16-bit wchar_t, such a code point needs a surrogate pair: U+1F600 leaves
            // 0xF600, which splits into D83D and DE00.
            code -= 0x10000;
            out->push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            out->push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
            return;
        }
    }
    out->push_back(static_cast<wchar_t>(code));
}

// The length of a UTF-8 sequence by its first byte; 0 for a byte that starts none.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 are left out because they could only start overlong forms, and leads above F4
    // would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

char Folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string Utf8(const wchar_t* text) {
    std::string out;
    if (!text) return out;
    for (const wchar_t* at = text; *at; ++at) {
        char32_t code = static_cast<char32_t>(*at);
        if constexpr (sizeof(wchar_t) == 2) {
            code &= 0xFFFF;
            if (code >= 0xD800 && code <= 0xDBFF) {
                // Reading one unit ahead stays within the text: at worst it is the terminator,
                // which is no low surrogate.
                const char32_t low = static_cast<char32_t>(at[1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++at;
                }
            }
        }
        AppendUtf8(code, &out);
    }
    return out;
}

// Conversion stops at the first embedded null, since only the pointer is passed on.
std::string Utf8(const std::wstring& text) {
    return Utf8(text.c_str());
}

std::wstring Wide(const std::string& text) {
    std::wstring out;
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const int length = SequenceLength(lead);
        // The length test also catches a sequence cut off by the end of the text, before the loop
        // below reads its bytes.
        if (length == 0 || at + length > text.size()) {
            AppendWide(kReplacement, &out);
            ++at;
            continue;
        }
        // The mask strips the length marker from the lead byte; for three bytes it is 0xFF >> 4,
        // leaving the low 4 bits.
        char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
        bool valid = true;
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
        static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            AppendWide(kReplacement, &out);
            // Only the lead byte is skipped, so a good character right after it survives: E2 28
            // gives U+FFFD and then "(".
            ++at;
            continue;
        }
        AppendWide(code, &out);
        at += length;
    }
    return out;
}

// Takes ownership of the buffer, which must come from the malloc family and must not be used
// afterwards. Null gives an empty string.
std::string TakeText(wchar_t* text) {
    std::string out = Utf8(text);
    std::free(text);
    return out;
}

// Returns the byte length of the character at the position, 0 for malformed bytes, or -1 when the
// text ends inside a sequence that is well formed so far. The code is written only on success. The
// position must lie inside the text.
int Utf8CharacterAt(const std::string& text, size_t at, uint32_t* code) {
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (length == 0) return 0;
    uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) return -1;
        const auto more = static_cast<unsigned char>(text[at + k]);
        if ((more & 0xC0) != 0x80) return 0;
        value = (value << 6) | (more & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and numbers beyond Unicode are no characters.
    if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return static_cast<int>(length);
}

size_t NotUtf8At(const std::string& text) {
    uint32_t code = 0;
    for (size_t i = 0; i < text.size();) {
        const int length = Utf8CharacterAt(text, i, &code);
        // A truncated tail counts as bad too and is reported at its lead byte.
        if (length <= 0) return i;
        i += static_cast<size_t>(length);
    }
    return std::string::npos;
}

// Counts the bytes that start a character, so the result is the number of code points when the
// text is valid UTF-8.
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (char c : text)
        if (!IsContinuation(c)) ++count;
    return count;
}

std::string FirstCharacters(const std::string& text, size_t count) {
    size_t at = 0;
    for (size_t seen = 0; at < text.size(); ++at) {
        if (IsContinuation(text[at])) continue;
        // The loop stops on the lead byte of the first character too many, so the cut never splits
        // a sequence.
        if (seen++ == count) break;
    }
    return text.substr(0, at);
}

bool EqualsFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Folded(a[i]) != Folded(b[i])) return false;
    return true;
}

std::string Upper(std::string text) {
    for (char& c : text) c = Folded(c);
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares unequal, so no length check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline adds no empty last line, while empty lines inside are kept: "a\n\nb\n" gives
    // "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool GlobMatches(const std::string& pattern, const std::string& text) {
    const std::string p = Upper(pattern);
    const std::string t = Upper(text);
    // star is the position of the latest '*' in the pattern, and mark is where the text it has not
    // yet swallowed begins.
    size_t pi = 0, ti = 0, star = std::string::npos, mark = 0;
    while (ti < t.size()) {
        // A '*' is a wildcard even where the text has a '*' too.
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (star != std::string::npos) {
            // On a mismatch the latest '*' swallows one more character and matching resumes behind
            // it. For "a*c" against "abbc" it takes "b" twice before "c" fits. Earlier stars need
            // no second try.
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

std::string WithThousands(int64_t count) {
    const bool negative = count < 0;
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude does
    // not fit the signed type.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 gets one with 6
        // left and one with 3 left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return negative ? "-" + out : out;
}

}  // namespace zjdwp::host
