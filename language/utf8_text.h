// UTF-8 text as the interpreter keeps it: checks, lengths and cuts by characters (code points).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zemlo {

// The byte length of the longest well-formed UTF-8 prefix (no overlong forms, no surrogates, nothing
// above U+10FFFF): the offset of the first bad sequence, or the whole length.
size_t ValidUtf8Prefix(std::string_view text);
inline bool IsValidUtf8(std::string_view text) {
    return ValidUtf8Prefix(text) == text.size();
}

// The number of characters of well-formed UTF-8 text.
size_t CharacterCount(std::string_view text);

// The byte length of the first `count` characters (or of the whole text when it has fewer).
size_t PrefixBytes(std::string_view text, size_t count);

// The characters from `first` (0-based), at most `count` of them.
std::string CharacterSlice(std::string_view text, size_t first, size_t count);

// ASCII letters changed, every other character kept.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);

}  // namespace zemlo
