// Text between the library (wchar_t, UTF-16 or UTF-32) and the protocol (UTF-8).
#pragma once

#include <string>

namespace zdap {

// UTF-8 of a wide text; a null text is empty. Unpaired surrogates become U+FFFD.
std::string Utf8(const wchar_t* text);
std::string Utf8(const std::wstring& text);
// The wide text of UTF-8; bytes that are no UTF-8 become U+FFFD.
std::wstring Wide(const std::string& text);
// The UTF-8 of a text the library handed out (malloc'd), which is freed; a null text is empty.
std::string TakeText(wchar_t* text);

// ASCII letters folded; other characters compared as they are.
bool EqualsFolded(const std::string& a, const std::string& b);
std::string Upper(const std::string& text);
std::string Trim(const std::string& text);

}  // namespace zdap
