// Builds the syntax tree of a model file from its tokens. Checks the form only: names are resolved by
// the checker.
#pragma once

#include <memory>
#include <string_view>

#include "tools/zsim/ast.h"
#include "tools/zsim/language.h"

namespace zsim {

// Blocks inside blocks (local units count) at most this deep; expressions have their own bound
// (zemlo::kDeepestExpression).
constexpr int kDeepestBlock = 20;

// Throws ModelError at the first fault of form.
std::unique_ptr<ast::ModelSyntax> Parse(const LexedFile& lexed, std::string_view source);

}  // namespace zsim
