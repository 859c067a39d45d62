/*
 * Checks, counts and cuts UTF-8 by looking at lead and continuation bytes, without decoding code
 * points. Validation tests each sequence in full; counting and cutting only look for continuation
 * bytes and so expect text that has already been validated.
 */
#include "language/utf8_text.h"

namespace zemlo {
namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the sequence that starts with `lead`, 0 when no sequence starts so.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could only start overlong forms, and leads above F4 only code points beyond the
    // Unicode range.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether the `length` bytes at text[i] are one well-formed sequence.
bool IsWellFormedAt(std::string_view text, size_t i, size_t length) {
    // Read before the length check, so `i` must lie inside the text.
    const auto lead = static_cast<unsigned char>(text[i]);
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
        if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return false;
    }
    // The second byte settles the remaining limits; two-byte forms need no such test, since their
    // leads begin at C2.
    if (length >= 3) {
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (lead == 0xE0 && second < 0xA0) return false;  // overlong
        if (lead == 0xED && second > 0x9F) return false;  // surrogate
        if (lead == 0xF0 && second < 0x90) return false;  // overlong
        if (lead == 0xF4 && second > 0x8F) return false;  // above U+10FFFF
    }
    return true;
}

}  // namespace

size_t ValidUtf8Prefix(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
        // A length of 0 is refused here, so the loop always advances.
        if (!IsWellFormedAt(text, i, length)) return i;
        i += length;
    }
    return i;
}

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (char c : text) {
        // Each character has exactly one byte that is no continuation: "é" takes two bytes and
        // counts once.
        if (!IsContinuation(static_cast<unsigned char>(c))) ++count;
    }
    return count;
}

size_t PrefixBytes(std::string_view text, size_t count) {
    size_t i = 0;
    while (i < text.size() && count > 0) {
        // Steps over the lead byte, then over its continuations, so a cut never falls inside a
        // character.
        ++i;
        while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) ++i;
        --count;
    }
    return i;
}

std::string CharacterSlice(std::string_view text, size_t first, size_t count) {
    // If `first` is past the end, this is the whole length and the slice is empty.
    const size_t begin = PrefixBytes(text, first);
    const std::string_view rest = text.substr(begin);
    return std::string(rest.substr(0, PrefixBytes(rest, count)));
}

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of longer sequences are 80 or above and never match, so they stay intact.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace zemlo
