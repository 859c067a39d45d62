/*
 * Answers which words a program may not use as names, and lists the words that can occur in an
 * expression.
 */
#include "language/words.h"

#include "language/kind.h"

namespace zemlo {

bool IsReservedWord(std::string_view word) {
    static const char* const kWords[] = {
        "PROCEDURE", "FUNCTION", "PACKAGE", "BODY",  "TRIGGER", "BLOCK", "ON",    "VAR",
        "EXCEPTION", "IF",       "ELSE",    "WHILE", "FOR",     "IN",    "TO",    "STEP",
        "TRY",       "CATCH",    "ANY",     "RAISE", "RETURN",  "PRINT", "TRUE",  "FALSE",
        "NULL",      "AND",      "OR",      "NOT",   "IS",      "OUT",   "INOUT", "FILE"};
    // The comparison is exact, so the word must already be in capitals.
    for (const char* w : kWords) {
        if (word == w) return true;
    }
    return FindKind(word) != nullptr;
}

std::vector<std::string> ExpressionWords() {
    // These seven also stand in the reserved list above, and the two lists are kept separately.
    std::vector<std::string> words = {"AND", "OR", "NOT", "IS", "NULL", "TRUE", "FALSE"};
    for (int i = 0; i < kKindCount; ++i) words.emplace_back(AllKinds()[i].name);
    return words;
}

}  // namespace zemlo
