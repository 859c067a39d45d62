/*
 * Cuts command text into words or parts, reads counts and pads columns; each function works on its
 * arguments alone and keeps no state.
 */
#include "tools/zdb/text.h"

#include <cctype>

namespace zdb {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        // Blanks at the end of the text leave end equal to i, so no empty word is added.
        if (end > i) words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // Empty parts are kept: "a,,b" gives three, and an empty text gives one.
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool ReadCount(const std::string& text, long max, long* value) {
    // Nine digits at most fit a 32-bit long, so std::stol cannot overflow and throw.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::stol(text);
    return *value <= max;
}

std::string Padded(std::string text, size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

}  // namespace zdb
