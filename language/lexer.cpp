/*
 * Cuts a source text into tokens in one pass from the front, choosing the reader for each token by
 * its first byte. The whole text is checked as UTF-8 before that, so the column count can rely on
 * well-formed characters. Each token carries the line and column where it begins, and a fault is
 * thrown as a SourceError at the lexer's current place. Blank and comment-only lines yield no
 * tokens, yet every line gets an entry in lineStarts.
 */
#include "language/lexer.h"

#include "language/source_error.h"
#include "language/utf8_text.h"

namespace zemlo {
namespace {

// Plain comparisons keep this independent of the locale, and bytes of non-ASCII characters, which
// may be negative as char, simply fail them.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Symbols of two characters first, so that "==" is not read as "=" twice.
const char* const kSymbols[] = {"==", "!=", "<=", ">=", "->", "(", ")", "{", "}", ",", ":",
                                "!",  "=",  "<",  ">",  "+",  "-", "*", "/", "&", "."};

class Lexer {
  public:
    explicit Lexer(std::string_view source) : m_source(source) {}

    LexedFile Run() {
        // Line n starts at lineStarts[n - 1]; the first entry is set here and the others by
        // EndLine.
        m_out.lineStarts.push_back(0);
        while (m_at < m_source.size()) {
            const char c = m_source[m_at];
            if (c == '\n') {
                EndLine();
            } else if (c == ' ' || c == '\t' || c == '\r') {
                Advance(1);
            } else if (c == '#') {
                while (m_at < m_source.size() && m_source[m_at] != '\n') Advance(1);
            } else if (IsLetter(c)) {
                LexName();
            } else if (IsDigit(c)) {
                LexNumber();
            } else if (c == '"') {
                LexText();
            } else {
                LexSymbol();
            }
        }
        // Closes a last line that has no '\n', so a line with tokens ends in EndOfLine either way.
        // An empty source gives EndOfFile alone.
        if (m_lineHasTokens) Push(TokenType::EndOfLine, "", m_line, m_column);
        Push(TokenType::EndOfFile, "", m_line, m_column);
        return std::move(m_out);
    }

  private:
    [[noreturn]] void Fail(const std::string& message) { throw SourceError(m_line, m_column, message); }

    // Moves over `bytes` bytes of the current line, counting characters for the column.
    void Advance(size_t bytes) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: a two-byte letter
        // moves m_at by 2 and m_column by 1.
        for (size_t i = 0; i < bytes; ++i) {
            if ((static_cast<unsigned char>(m_source[m_at]) & 0xC0) != 0x80) ++m_column;
            ++m_at;
        }
    }

    void EndLine() {
        // Pushed before the line number moves on, so the token belongs to the line it ends.
        if (m_lineHasTokens) Push(TokenType::EndOfLine, "", m_line, m_column);
        m_lineHasTokens = false;
        ++m_at;
        ++m_line;
        m_column = 1;
        m_out.lineStarts.push_back(m_at);
    }

    void Push(TokenType type, std::string text, int line, int column) {
        m_out.tokens.push_back(Token{type, std::move(text), line, column});
        if (type != TokenType::EndOfLine && type != TokenType::EndOfFile) m_lineHasTokens = true;
    }

    void LexName() {
        const int column = m_column;
        const size_t begin = m_at;
        while (m_at < m_source.size() &&
               (IsLetter(m_source[m_at]) || IsDigit(m_source[m_at]) || m_source[m_at] == '_')) {
            Advance(1);
        }
        if (m_at - begin > kLongestName) {
            // Fail reports m_column, which by now stands behind the name, so it is set back to the
            // name's start.
            m_column = column;
            Fail("a name is longer than " + std::to_string(kLongestName) + " characters");
        }
        // Upper-casing here makes names and words case-insensitive and lets the parser compare
        // with "AND" or "NULL" directly.
        Push(TokenType::Name, AsciiUpper(m_source.substr(begin, m_at - begin)), m_line, column);
    }

    void Digits() {
        while (m_at < m_source.size() && IsDigit(m_source[m_at])) Advance(1);
    }

    void LexNumber() {
        const int column = m_column;
        const size_t begin = m_at;
        Digits();
        // The point belongs to the number only when a digit follows: `1.5` is one token, while
        // `1.` is the number 1 and the symbol '.'.
        if (m_at + 1 < m_source.size() && m_source[m_at] == '.' && IsDigit(m_source[m_at + 1])) {
            Advance(1);
            Digits();
        }
        if (m_at < m_source.size() && (m_source[m_at] == 'e' || m_source[m_at] == 'E')) {
            // Looks ahead without moving, so the exponent is taken only when it has a digit. In
            // `12e-3` next skips the sign and finds 3; in `12e` nothing is taken, and the 'e' then
            // fails the test below.
            size_t next = m_at + 1;
            if (next < m_source.size() && (m_source[next] == '+' || m_source[next] == '-')) ++next;
            if (next < m_source.size() && IsDigit(m_source[next])) {
                Advance(next - m_at);
                Digits();
            }
        }
        if (m_at < m_source.size() && (IsLetter(m_source[m_at]) || m_source[m_at] == '_')) {
            m_column = column;
            Fail("a number runs into a name: " + std::string(m_source.substr(begin, m_at - begin + 1)));
        }
        Push(TokenType::Number, std::string(m_source.substr(begin, m_at - begin)), m_line, column);
    }

    void LexText() {
        const int column = m_column;
        Advance(1);
        std::string text;
        while (true) {
            // The fault is placed at the opening quote, since the end of the line says little
            // about which text was left open.
            if (m_at >= m_source.size() || m_source[m_at] == '\n') {
                m_column = column;
                Fail("the text is not closed on its line");
            }
            const char c = m_source[m_at];
            if (c == '"') {
                Advance(1);
                break;
            }
            if (c == '\\') {
                if (m_at + 1 >= m_source.size()) Fail("the text ends in the middle of an escape");
                const char e = m_source[m_at + 1];
                switch (e) {
                    case '"':
                        text.push_back('"');
                        break;
                    case '\\':
                        text.push_back('\\');
                        break;
                    case 'n':
                        text.push_back('\n');
                        break;
                    case 't':
                        text.push_back('\t');
                        break;
                    default:
                        Fail("unknown escape \\" + std::string(1, e) +
                             " in a text (use \\\" \\\\ \\n or \\t)");
                }
                // Moves on only after the escape is accepted, so the fault for an unknown one
                // points at its backslash.
                Advance(2);
                continue;
            }
            text.push_back(c);
            Advance(1);
        }
        Push(TokenType::Text, std::move(text), m_line, column);
    }

    void LexSymbol() {
        for (const char* symbol : kSymbols) {
            const std::string_view s(symbol);
            // substr shortens itself at the end of the source, so a final "=" does not match "=="
            // and goes on to match "=".
            if (m_source.substr(m_at, s.size()) == s) {
                Push(TokenType::Symbol, std::string(s), m_line, m_column);
                Advance(s.size());
                return;
            }
        }
        const auto byte = static_cast<unsigned char>(m_source[m_at]);
        // Such a byte is only part of a character, so the message does not try to print it.
        if (byte >= 0x80) Fail("names and symbols are ASCII; other characters belong in texts and comments");
        if (byte < 0x20 || byte == 0x7F) Fail("unexpected control character " + std::to_string(byte));
        Fail("unexpected character '" + std::string(1, static_cast<char>(byte)) + "'");
    }

    std::string_view m_source;
    size_t m_at = 0;
    int m_line = 1;
    int m_column = 1;
    bool m_lineHasTokens = false;
    LexedFile m_out;
};

// The line and column of the first byte that is not UTF-8.
void CheckUtf8(std::string_view source, const char* whole) {
    const size_t bad = ValidUtf8Prefix(source);
    if (bad == source.size()) return;
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < bad; ++i) {
        if (source[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // Counts characters, not bytes, from the start of the line, to agree with the columns that
    // Advance produces.
    const size_t column = 1 + CharacterCount(source.substr(lineStart, bad - lineStart));
    throw SourceError(line, static_cast<int>(column), std::string(whole) + " is not UTF-8 here");
}

}  // namespace

LexedFile Lex(std::string_view source, const char* whole) {
    CheckUtf8(source, whole);
    return Lexer(source).Run();
}

}  // namespace zemlo
