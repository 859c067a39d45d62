// One error of a model file, with where it stands.
#pragma once

#include <string>

#include "tools/zsim/language.h"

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
using ModelError = zemlo::SourceError;

}  // namespace zsim
