// Builds the syntax tree of a model file from its tokens. Checks the form only: names are resolved by
// the checker.
#pragma once

#include <memory>
#include <string_view>

#include "tools/zsim/ast.h"
#include "tools/zsim/lexer.h"

namespace zsim {

// Blocks inside blocks (local units count), and operators inside operators, at most this deep.
constexpr int kDeepestBlock = 20;
constexpr int kDeepestExpression = 40;

// Throws ModelError at the first fault of form.
std::unique_ptr<ast::ModelSyntax> Parse(const LexedFile& lexed, std::string_view source);

// Words that name nothing of the program's own.
bool IsReservedWord(std::string_view word);

}  // namespace zsim
