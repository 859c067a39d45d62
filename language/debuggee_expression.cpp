/*
 * Parses an expression once and evaluates it any number of times over values a debugger supplies.
 * Parse keeps the unchecked tree and the names it reads; Evaluate copies that tree, has the
 * checker bind it through a resolver over the values, and runs the copy in an environment over the
 * same values. Faults of lexing, parsing and checking arrive as SourceError and failures of
 * running as an Outcome, and both end as an ExpressionError whose column counts through the whole
 * text. Variables are stored and looked up under capitalized names.
 */
#include "language/debuggee_expression.h"

#include <utility>

#include "language/checker.h"
#include "language/expression_parser.h"
#include "language/lexer.h"
#include "language/source_error.h"
#include "language/token_cursor.h"
#include "language/utf8_text.h"

namespace zemlo {
namespace {

// Set and Find both build their key here, so a variable set as {"app", "total"} is found as
// {"APP", "TOTAL"}.
Name InCapitals(const Name& name) {
    Name out;
    for (const std::string& part : name) out.push_back(AsciiUpper(part));
    return out;
}

// Names are the debugger's values; calls only the language's own functions.
class DebuggeeResolver : public Resolver {
  public:
    explicit DebuggeeResolver(const DebuggeeValues& values) : m_values(values) {}

    void ResolveName(Expression& e, uint32_t at) override {
        Node& node = e.Nodes()[at];
        const DebuggeeValues::Entry* entry = m_values.Find(e.NameOf(node));
        if (!entry)
            throw SourceError(node.position.line, node.position.column,
                              "unknown variable " + Joined(e.NameOf(node)));
        node.declared = entry->type;
        node.kind = entry->type.kind;
        // Every name gets this binding, whether a bare local or a qualified variable, because Read
        // looks the value up again by name and needs no index.
        node.binding = Binding::Global;
    }

    std::string UnknownCall(const Expression& e, const Node& call) override {
        return "a debugger's expression calls only the built-in functions, not " + Joined(e.NameOf(call));
    }

  private:
    const DebuggeeValues& m_values;
};

class DebuggeeEnvironment : public Environment {
  public:
    explicit DebuggeeEnvironment(const DebuggeeValues& values) : m_values(values) {}

    Value Read(const Expression& e, const Node& name) override {
        // Find is not tested for null: the check that precedes the run goes over the same values
        // and throws for a name without an entry. An environment must therefore not run an
        // expression checked against other values.
        return m_values.Find(e.NameOf(name))->value;
    }
    bool File(const std::string& path, FileFacts* facts) override { return m_values.File(path, facts); }

  private:
    const DebuggeeValues& m_values;
};

// The sentence for an operation that failed: which one, and why.
std::string FailureSentence(const Expression& e, const Outcome& outcome) {
    const Node& node = e.Nodes()[outcome.failedAt];
    switch (node.form) {
        case NodeForm::Binary:
            return std::string("'") + SymbolOf(node.binary) + "' fails: " + outcome.reason;
        case NodeForm::Unary:
            return std::string("'") + (node.unary == UnaryOp::Not ? "not" : "-") +
                   "' fails: " + outcome.reason;
        default:
            return outcome.reason;
    }
}

}  // namespace

std::string ExpressionError::Text() const {
    if (column == 0) return message;
    return "column " + std::to_string(column) + ": " + message;
}

void DebuggeeValues::Set(const Name& name, const DeclaredType& type, Value value) {
    m_entries[InCapitals(name)] = Entry{type, std::move(value)};
}

void DebuggeeValues::SetFile(const std::string& path, const FileFacts& facts) {
    m_files[path] = facts;
}

const DebuggeeValues::Entry* DebuggeeValues::Find(const Name& name) const {
    auto found = m_entries.find(InCapitals(name));
    return found == m_entries.end() ? nullptr : &found->second;
}

bool DebuggeeValues::File(const std::string& path, FileFacts* facts) const {
    auto found = m_files.find(path);
    if (found == m_files.end()) return false;
    *facts = found->second;
    return true;
}

std::unique_ptr<DebuggeeExpression> DebuggeeExpression::Parse(std::string_view text, ExpressionError* error) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<DebuggeeExpression> out(new DebuggeeExpression());
    out->m_text = std::string(text);
    try {
        const LexedFile lexed = Lex(text, "the expression");
        // Kept before parsing starts, because the handler below needs the line starts to turn a
        // parser's fault into a column.
        out->m_lineStarts = lexed.lineStarts;
        if (lexed.tokens.size() == 1) {
            *error = ExpressionError{0, "the expression is empty"};
            return nullptr;
        }
        TokenCursor cursor(lexed.tokens);
        out->m_expression = ParseExpression(cursor);
        // One line end after the expression is accepted; any other token before the end of the
        // text is a fault.
        if (cursor.Peek().type == TokenType::EndOfLine) cursor.Next();
        if (cursor.Peek().type != TokenType::EndOfFile) {
            TokenCursor::Fail(cursor.Peek(), "expected the end of the expression, found " +
                                                 TokenCursor::Describe(cursor.Peek()));
        }
    } catch (const SourceError& fault) {
        *error = ExpressionError{out->ColumnOf(Position{fault.Line(), fault.Column()}), fault.Message()};
        return nullptr;
    }
    out->m_names = out->m_expression.NamesRead();
    return out;
}

int DebuggeeExpression::ColumnOf(Position position) const {
    if (position.line <= 1 || static_cast<size_t>(position.line) > m_lineStarts.size())
        return position.column;
    const size_t start = m_lineStarts[static_cast<size_t>(position.line - 1)];
    // Line starts are byte offsets while columns count characters, so the text before the line is
    // counted in characters. In "a +" followed by "b" on a second line, b is at 4 + 1 = column 5.
    return static_cast<int>(CharacterCount(std::string_view(m_text).substr(0, start))) + position.column;
}

bool DebuggeeExpression::Evaluate(const DebuggeeValues& values, Value* result, ExpressionError* error) const {
    // Checked anew each time: the kinds are those of the values supplied.
    Expression checked = m_expression;
    try {
        DebuggeeResolver resolver(values);
        Check(checked, resolver);
    } catch (const SourceError& fault) {
        *error = ExpressionError{ColumnOf(Position{fault.Line(), fault.Column()}), fault.Message()};
        return false;
    }
    DebuggeeEnvironment environment(values);
    Evaluator evaluator;
    Outcome outcome = evaluator.Run(checked, environment);
    if (!outcome.Ok()) {
        *error = ExpressionError{ColumnOf(checked.Nodes()[outcome.failedAt].position),
                                 FailureSentence(checked, outcome)};
        return false;
    }
    *result = std::move(outcome.value);
    return true;
}

bool IsQuotedKind(Kind kind) {
    return kind == Kind::Char || kind == Kind::NChar || kind == Kind::VarChar2 || kind == Kind::NVarChar2 ||
           kind == Kind::Long;
}

Conversion FromShownText(std::string_view shown, const DeclaredType& type) {
    if (!IsQuotedKind(type.kind)) return FromText(shown, type);
    // The size test comes first because a lone quote is both the front and the back of its text.
    if (shown.size() < 2 || shown.front() != '"' || shown.back() != '"') {
        return Refused(Refusal::BadValue, Quoted(shown) + " is not " + WithArticle(type.kind) +
                                              ", which is shown in double quotes");
    }
    // Just the outer pair is removed; quotes inside the text stay as they are.
    return FromText(shown.substr(1, shown.size() - 2), type);
}

std::string ShownText(const Value& value) {
    // Tested before the quotes are added, so a null CHAR shows as NULL without quotes, unlike the
    // text "NULL".
    if (value.null) return "NULL";
    if (IsQuotedKind(value.kind)) return "\"" + ToText(value) + "\"";
    return ToText(value);
}

}  // namespace zemlo
