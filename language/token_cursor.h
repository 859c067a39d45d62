// A reader's place in a list of tokens, with the checks and the sentences that every parser of the
// language shares: "expected ')' after the arguments, found the end of the line".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "language/expression.h"
#include "language/lexer.h"

namespace zemlo {

class TokenCursor {
  public:
    // `tokens` ends with EndOfFile and outlives the cursor.
    explicit TokenCursor(const std::vector<Token>& tokens, size_t at = 0) : m_tokens(tokens), m_at(at) {}

    const Token& Peek(size_t ahead = 0) const;
    // The token read `back` tokens ago (1: the last one).
    const Token& Behind(size_t back) const;
    const Token& Next();
    size_t At() const { return m_at; }

    static bool IsWord(const Token& t, const char* word) {
        return t.type == TokenType::Name && t.text == word;
    }
    static bool IsSymbol(const Token& t, const char* symbol) {
        return t.type == TokenType::Symbol && t.text == symbol;
    }
    static Position PositionOf(const Token& t) { return Position{t.line, t.column}; }
    [[noreturn]] static void Fail(const Token& t, const std::string& message);
    [[noreturn]] static void Fail(Position p, const std::string& message);
    // "the word PRINT", "the name TOTAL", "the number 12", "a text", "')'", "the end of the line".
    static std::string Describe(const Token& t);

    void ExpectSymbol(const char* symbol, const std::string& where);
    // A name that is no reserved word: `what` says what it names ("the variable's name").
    std::string ExpectName(const std::string& what);
    // NAME or NAME.NAME...
    Name ParseQualifiedName(const std::string& what);

  private:
    const std::vector<Token>& m_tokens;
    size_t m_at;
};

}  // namespace zemlo
