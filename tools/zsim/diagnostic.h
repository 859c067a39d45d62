// One error of a model file, with where it stands.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zsim {

struct Diagnostic {
    std::string file;
    int line = 0;    // 1-based; 0 when the error is the file's as a whole
    int column = 0;  // 1-based, in characters
    std::string message;

    // "model.zem:12:5: unknown variable TOTAL"
    std::string Text() const {
        if (line == 0) return file + ": " + message;
        return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
    }
};

// Thrown inside the lexer, parser and checker; LoadModel turns it into its answer.
class ModelError : public std::exception {
  public:
    ModelError(int line, int column, std::string message)
        : m_line(line), m_column(column), m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    int Line() const { return m_line; }
    int Column() const { return m_column; }
    const std::string& Message() const { return m_message; }

  private:
    int m_line;
    int m_column;
    std::string m_message;
};

}  // namespace zsim
