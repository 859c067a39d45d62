// zsim runs the Zemlo language of language/: its kinds, values, text rules and expressions go by their
// own names inside zsim too.
#pragma once

#include "language/builtins.h"
#include "language/datetime.h"
#include "language/decimal.h"
#include "language/declared_type.h"
#include "language/expression.h"
#include "language/kind.h"
#include "language/lexer.h"
#include "language/operators.h"
#include "language/source_error.h"
#include "language/utf8_text.h"
#include "language/value.h"
#include "language/value_text.h"

namespace zsim {

using zemlo::Accepted;
using zemlo::AllKinds;
using zemlo::Apply;
using zemlo::AsciiLower;
using zemlo::AsciiUpper;
using zemlo::AttributeInfo;
using zemlo::BinaryOp;
using zemlo::CharacterCount;
using zemlo::CharacterSlice;
using zemlo::Conversion;
using zemlo::Convert;
using zemlo::Converts;
using zemlo::Decimal;
using zemlo::DeclaredType;
using zemlo::Family;
using zemlo::FamilyOf;
using zemlo::FindKind;
using zemlo::Fit;
using zemlo::FromText;
using zemlo::Holds;
using zemlo::InfoOf;
using zemlo::IsDateTime;
using zemlo::IsNumeric;
using zemlo::IsValidUtf8;
using zemlo::Kind;
using zemlo::KindInfo;
using zemlo::kKindCount;
using zemlo::kLargeObjectLimit;
using zemlo::kLongestName;
using zemlo::Lex;
using zemlo::LexedFile;
using zemlo::LiteralFromText;
using zemlo::LobState;
using zemlo::PrefixBytes;
using zemlo::Quoted;
using zemlo::Refusal;
using zemlo::Refused;
using zemlo::ResultKind;
using zemlo::SymbolOf;
using zemlo::Token;
using zemlo::TokenType;
using zemlo::ToText;
using zemlo::UnaryOp;
using zemlo::ValidUtf8Prefix;
using zemlo::Value;
using zemlo::WithArticle;

}  // namespace zsim
