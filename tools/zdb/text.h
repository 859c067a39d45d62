// Text as zdb handles it: the host layer's rules of text, and the few zdb's commands add (words, columns,
// counts).
#pragma once

#include <zjdwp/host/text.h>

#include <string>
#include <vector>

namespace zdb {

using zjdwp::host::EqualsFolded;
using zjdwp::host::GlobMatches;
using zjdwp::host::Lines;
using zjdwp::host::Lower;
using zjdwp::host::NotUtf8At;
using zjdwp::host::StartsWith;
using zjdwp::host::TakeText;
using zjdwp::host::Trim;
using zjdwp::host::Utf8;
using zjdwp::host::Utf8CharacterAt;
using zjdwp::host::Wide;

// Words separated by blanks.
std::vector<std::string> Words(const std::string& text);
std::vector<std::string> Split(const std::string& text, char separator);
// A decimal number from 0 to max, nothing else.
bool ReadCount(const std::string& text, long max, long* value);
// The text with blanks after it up to the width, for columns.
std::string Padded(std::string text, size_t width);

}  // namespace zdb
