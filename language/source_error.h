// A fault of a text of the language (a model file, an expression), with where it stands.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zemlo {

// Thrown by the lexer, the parsers and the checker at the first fault they find.
class SourceError : public std::exception {
  public:
    // `line` and `column` are 1-based, the column in characters; 0 when the fault is the text's as a whole.
    SourceError(int line, int column, std::string message)
        : m_line(line), m_column(column), m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    int Line() const { return m_line; }
    int Column() const { return m_column; }
    // A sentence without its place: "unknown variable TOTAL".
    const std::string& Message() const { return m_message; }

  private:
    int m_line;
    int m_column;
    std::string m_message;
};

}  // namespace zemlo
