// The words of the language: they name nothing of a program's own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zemlo {

// Statement and operator words and the kind names, in capitals as names are read.
bool IsReservedWord(std::string_view word);
// The words an expression may hold, in capitals: its operators' and literals' words (AND, IS, NULL, TRUE) and
// the kinds' names that begin a typed literal (DATE "2024-02-29").
std::vector<std::string> ExpressionWords();

}  // namespace zemlo
