// Expressions of the language as a debugger evaluates them over values read from a debuggee: parse the
// text once, read the names it uses (all of a frame in one StackFrame.GetValues, all of a unit in one
// ReferenceType.GetValues), supply their values as the debuggee shows them, evaluate, and show the result
// as the library shows a value of its kind. The same parser, checker and evaluator run zsim's programs.
//
//     zemlo::ExpressionError error;
//     auto expression = zemlo::DebuggeeExpression::Parse("net + APP.SHOP.TAX_RATE", &error);
//     zemlo::DebuggeeValues values;
//     for (const zemlo::Name& name : expression->Names()) {     // {"NET"}, {"APP", "SHOP", "TAX_RATE"}
//         // The kind by its JTypeEnum number, its attributes and "_canBeNull" as the value's accessors tell.
//         zemlo::DeclaredType type = zemlo::DeclaredType::Standard(zemlo::KindNumbered(kind)->kind);
//         type.SetAttribute("_precision", precision);
//         type.canBeNull = canBeNull;
//         values.Set(name, type, zemlo::FromShownText(shown, type).value);  // or Value::Null(type.kind)
//     }
//     zemlo::Value result;
//     if (expression->Evaluate(values, &result, &error)) show(zemlo::ShownText(result));
//     else show(error.Text());                                  // "column 5: unknown variable NET"
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "language/declared_type.h"
#include "language/evaluator.h"
#include "language/expression.h"
#include "language/value.h"
#include "language/value_text.h"

namespace zemlo {

struct ExpressionError {
    int column = 0;       // 1-based, in characters of the expression's text; 0 when no one place is at fault
    std::string message;  // a sentence: "unknown variable TOTAL", "'/' fails: 1 divided by zero"

    // "column 5: unknown variable TOTAL", or the sentence alone when it has no column.
    std::string Text() const;
};

// The values of the names an expression reads, as a debugger supplies them.
class DebuggeeValues {
  public:
    // A name's value under its declared type; the value is of the type's kind (FromShownText makes one, and
    // Value::Null(type.kind) is its NULL). A name set again takes the new value. Letter case does not matter.
    void Set(const Name& name, const DeclaredType& type, Value value);
    // What the server holds of the file a BFILE names, as JZemloBFile's Exists and Length tell it: without
    // it FILE_EXISTS and LENGTH of that BFILE are not evaluated.
    void SetFile(const std::string& path, const FileFacts& facts);

    struct Entry {
        DeclaredType type;
        Value value;
    };
    // Null when the name has no value.
    const Entry* Find(const Name& name) const;
    bool File(const std::string& path, FileFacts* facts) const;

  private:
    std::map<Name, Entry> m_entries;
    std::map<std::string, FileFacts> m_files;
};

class DebuggeeExpression {
  public:
    // The whole text as one expression; null with *error when it is none.
    static std::unique_ptr<DebuggeeExpression> Parse(std::string_view text, ExpressionError* error);

    const std::string& Text() const { return m_text; }
    // The distinct names the expression reads, in capitals, in the order they first appear: a local or an
    // argument (NET), a package variable by its bare name inside its own package (TOTAL), or the variable
    // of a unit (APP.SHOP.TAX_RATE). Which one a bare name is, the debugger decides.
    const std::vector<Name>& Names() const { return m_names; }

    // The value over the values supplied, or false with *error: a name without a value, kinds that do not
    // go together ("cannot apply '+' to a DATE and a BOOLEAN"), an operation that fails ("'/' fails: 1
    // divided by zero"), a call of anything but a built-in function.
    bool Evaluate(const DebuggeeValues& values, Value* result, ExpressionError* error) const;

  private:
    DebuggeeExpression() = default;
    int ColumnOf(Position position) const;

    std::string m_text;
    Expression m_expression;
    std::vector<Name> m_names;
    std::vector<size_t> m_lineStarts;
};

// The value a debuggee shows as `shown` for a value of `type`, as JZemloValue::GetValue gives it: CHAR,
// NCHAR, VARCHAR2, NVARCHAR2 and LONG in double quotes (the whole text, not the display's first 1000
// characters), every other kind as its own text ("47.98", "2024-02-29", "+02 04:00:00.000000"). Refused
// when the text is not a value of the type.
Conversion FromShownText(std::string_view shown, const DeclaredType& type);

// A value as the library shows one of its kind: CHAR, NCHAR, VARCHAR2, NVARCHAR2 and LONG in double quotes
// (whole: a display that cuts long texts cuts this too), every other kind as its text; NULL as NULL.
std::string ShownText(const Value& value);

// Whether a kind's values are shown and entered in double quotes.
bool IsQuotedKind(Kind kind);

}  // namespace zemlo
