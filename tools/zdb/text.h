// Text as zdb handles it: UTF-8 strings on its side, the library's wchar_t texts on the other.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace zdb {

// A malloc'd text that the library handed over; freed with free.
struct FreeLibraryText {
    void operator()(wchar_t* text) const { std::free(text); }
};
using LibraryText = std::unique_ptr<wchar_t, FreeLibraryText>;

std::string Utf8(const wchar_t* text);
std::wstring Wide(const std::string& text);

// The well-formed UTF-8 character that starts at byte `at`: its length in bytes, with *code; 0 when the
// bytes there are none; -1 when the text ends inside what could still become one.
int Utf8CharacterAt(const std::string& text, size_t at, uint32_t* code);
// Where the text stops being UTF-8 (the offset of the first byte that belongs to no well-formed character);
// npos when all of it is.
size_t NotUtf8At(const std::string& text);

// A library text taken over and turned into UTF-8; empty for null.
std::string TakeText(wchar_t* text);

std::string Trim(const std::string& text);
std::string Lower(std::string text);
bool EqualFolded(const std::string& a, const std::string& b);
bool StartsWith(const std::string& text, const std::string& prefix);
// Words separated by blanks.
std::vector<std::string> Words(const std::string& text);
std::vector<std::string> Split(const std::string& text, char separator);
// Whether the whole of the text matches the pattern: '*' any run, '?' one character, letter case ignored.
bool GlobMatches(const std::string& pattern, const std::string& text);
// A decimal number from 0 to max, nothing else.
bool ReadCount(const std::string& text, long max, long* value);
// The text with blanks after it up to the width, for columns.
std::string Padded(std::string text, size_t width);
// The text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace zdb
