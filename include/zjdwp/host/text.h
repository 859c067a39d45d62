// Text at the host layer's edge: UTF-8 strings on the host's side, the library's wchar_t texts (UTF-16 or
// UTF-32) on the other; and the few rules of text that a debugger front end needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zjdwp::host {

// UTF-8 of a wide text; a null text is empty. Unpaired surrogates become U+FFFD.
std::string Utf8(const wchar_t* text);
std::string Utf8(const std::wstring& text);
// The wide text of UTF-8; bytes that are no UTF-8 become U+FFFD.
std::wstring Wide(const std::string& text);
// The UTF-8 of a text the library handed out (malloc'd), which is freed; a null text is empty.
std::string TakeText(wchar_t* text);
// The well-formed UTF-8 character that starts at byte `at`: its length in bytes, with *code; 0 when the
// bytes there are none; -1 when the text ends inside what could still become one.
int Utf8CharacterAt(const std::string& text, size_t at, uint32_t* code);
// Where the text stops being UTF-8 (the offset of the first byte that belongs to no well-formed character);
// npos when all of it is.
size_t NotUtf8At(const std::string& text);
// How many characters (code points) the UTF-8 text holds.
size_t CharacterCount(const std::string& text);
// The first `count` characters of the UTF-8 text, never cutting one in two.
std::string FirstCharacters(const std::string& text, size_t count);

// ASCII letters folded; other characters compared as they are.
bool EqualsFolded(const std::string& a, const std::string& b);
std::string Upper(std::string text);
std::string Lower(std::string text);
std::string Trim(const std::string& text);
bool StartsWith(const std::string& text, const std::string& prefix);
// The text's lines, without their line ends (LF or CR LF).
std::vector<std::string> Lines(const std::string& text);
// Whether the whole text matches the pattern: '*' any run, '?' one character, letter case ignored.
bool GlobMatches(const std::string& pattern, const std::string& text);
// A count with its thousands separated: 1,503.
std::string WithThousands(int64_t count);

}  // namespace zjdwp::host
