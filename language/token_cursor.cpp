/*
 * Moves through a token list by index and turns mismatches into SourceErrors placed at the
 * offending token. The Expect methods look with Peek, throw through Fail, and call Next only once
 * the token is accepted, so a failure leaves the cursor on the token at fault. Positions are
 * clamped to the list, which must hold at least one token.
 */
#include "language/token_cursor.h"

#include <algorithm>

#include "language/source_error.h"
#include "language/words.h"

namespace zemlo {

const Token& TokenCursor::Peek(size_t ahead) const {
    return m_tokens[std::min(m_at + ahead, m_tokens.size() - 1)];
}

// Reaching back past the beginning gives the first token.
const Token& TokenCursor::Behind(size_t back) const {
    return m_tokens[m_at >= back ? m_at - back : 0];
}

const Token& TokenCursor::Next() {
    const Token& t = m_tokens[m_at];
    // The last token is never passed, so at the end Next returns EndOfFile again and again; a loop
    // that reads tokens must test for it.
    if (m_at + 1 < m_tokens.size()) ++m_at;
    return t;
}

void TokenCursor::Fail(const Token& t, const std::string& message) {
    throw SourceError(t.line, t.column, message);
}

void TokenCursor::Fail(Position p, const std::string& message) {
    throw SourceError(p.line, p.column, message);
}

std::string TokenCursor::Describe(const Token& t) {
    switch (t.type) {
        case TokenType::Name:
            return (IsReservedWord(t.text) ? "the word " : "the name ") + t.text;
        case TokenType::Number:
            return "the number " + t.text;
        case TokenType::Text:
            return "a text";
        case TokenType::Symbol:
            return "'" + t.text + "'";
        case TokenType::EndOfLine:
            return "the end of the line";
        case TokenType::EndOfFile:
            return "the end of the file";
    }
    return "?";
}

void TokenCursor::ExpectSymbol(const char* symbol, const std::string& where) {
    if (!IsSymbol(Peek(), symbol))
        Fail(Peek(), "expected '" + std::string(symbol) + "' " + where + ", found " + Describe(Peek()));
    Next();
}

std::string TokenCursor::ExpectName(const std::string& what) {
    const Token& t = Peek();
    if (t.type != TokenType::Name) Fail(t, "expected " + what + ", found " + Describe(t));
    if (IsReservedWord(t.text)) Fail(t, t.text + " is a reserved word and cannot be " + what);
    Next();
    // `t` refers into the token list, so it is still the accepted name after Next.
    return t.text;
}

Name TokenCursor::ParseQualifiedName(const std::string& what) {
    Name name{ExpectName(what)};
    // Each dot commits to another name: A.B gives two parts, while A. followed by anything else
    // throws.
    while (IsSymbol(Peek(), ".")) {
        Next();
        name.push_back(ExpectName("a name after '.'"));
    }
    return name;
}

}  // namespace zemlo
