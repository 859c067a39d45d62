// Cuts a text of the language (a model file, an expression) into tokens, line by line: names, numbers,
// texts, symbols and the end of each line that holds any token.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zemlo {

enum class TokenType { Name, Number, Text, Symbol, EndOfLine, EndOfFile };

struct Token {
    TokenType type = TokenType::EndOfFile;
    std::string text;  // names in capitals; texts with their escapes resolved; numbers and symbols as written
    int line = 0;      // 1-based
    int column = 0;    // 1-based, in characters
};

struct LexedFile {
    std::vector<Token> tokens;       // ends with EndOfFile
    std::vector<size_t> lineStarts;  // byte offset of each line's first byte
};

// Throws SourceError for bytes that are no token. Names are ASCII letters, digits and '_', beginning with a
// letter; '#' begins a comment that runs to the end of its line. `whole` names the text in a sentence.
LexedFile Lex(std::string_view source, const char* whole = "the file");

// The most characters of a name.
constexpr size_t kLongestName = 128;

}  // namespace zemlo
