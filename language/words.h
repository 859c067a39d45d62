// The words of the language: they name nothing of a program's own.
#pragma once

#include <string_view>

namespace zemlo {

// Statement and operator words and the kind names, in capitals as names are read.
bool IsReservedWord(std::string_view word);

}  // namespace zemlo
