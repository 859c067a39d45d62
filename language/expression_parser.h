// Reads an expression from tokens by operator precedence, with explicit stacks instead of recursion: from
// the loosest to the tightest, OR; AND; NOT; the comparisons (one to an expression) and IS [NOT] NULL; '&';
// '+' '-'; '*' '/'; unary '-'; parentheses and calls.
#pragma once

#include "language/expression.h"
#include "language/token_cursor.h"

namespace zemlo {

// Parentheses, calls' argument lists and unary operators inside each other, at most this deep.
constexpr int kDeepestExpression = 40;

// One expression from the cursor's place; stops at the first token that cannot go on with it (the end of
// the line, '{', TO, ...) and leaves the cursor there. Throws SourceError at the first fault of form.
Expression ParseExpression(TokenCursor& cursor);

// A call statement: `name` and its first part's position were read, '(' is next. Stops after the ')'.
Expression ParseCallArguments(TokenCursor& cursor, Name name, Position start);

}  // namespace zemlo
