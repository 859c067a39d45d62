#include "language/checker.h"

#include <utility>
#include <vector>

#include "language/source_error.h"
#include "language/value_text.h"

namespace zemlo {
namespace {

[[noreturn]] void Fail(Position position, const std::string& message) {
    throw SourceError(position.line, position.column, message);
}

bool IsLargeObject(Kind kind) {
    return InfoOf(kind).largeObject;
}

// A number literal is a NUMBER; one that NUMBER cannot hold as written (1e+300, 1e-200) is the nearest
// BINARY_DOUBLE.
Conversion NumberLiteral(const std::string& text) {
    const auto exact = Decimal::Parse(text);
    if (exact && NumberHolds(*exact)) return LiteralFromText(text, Kind::Number);
    return LiteralFromText(text, Kind::BinaryDouble);
}

class Checker {
  public:
    Checker(Expression& expression, Resolver& resolver) : m_e(expression), m_resolver(resolver) {}

    void Run(bool wantValue) {
        std::vector<Node>& nodes = m_e.Nodes();
        std::vector<uint32_t> roots;
        for (uint32_t i = 0; i < nodes.size(); ++i) {
            switch (nodes[i].form) {
                case NodeForm::Literal:
                    Literal(nodes[i]);
                    roots.push_back(i);
                    break;
                case NodeForm::Null:
                    nodes[i].kind = Kind::VarChar2;
                    m_e.ValueOf(nodes[i]) = Value::Null(Kind::VarChar2);
                    roots.push_back(i);
                    break;
                case NodeForm::Name:
                    m_resolver.ResolveName(m_e, i);
                    roots.push_back(i);
                    break;
                case NodeForm::Unary:
                    Unary(nodes[i], nodes[roots.back()]);
                    roots.back() = i;
                    break;
                case NodeForm::Binary: {
                    const uint32_t b = roots.back();
                    roots.pop_back();
                    Binary(nodes[i], nodes[roots.back()], nodes[b]);
                    roots.back() = i;
                    break;
                }
                case NodeForm::IsNull:
                    nodes[i].kind = Kind::Boolean;
                    roots.back() = i;
                    break;
                case NodeForm::ShortCircuit:
                case NodeForm::Argument:
                    break;
                case NodeForm::Call: {
                    roots.resize(roots.size() - nodes[i].count);
                    const bool want = wantValue || i != m_e.RootIndex();
                    if (!m_resolver.ResolveCall(m_e, i, want)) Builtin(i, want);
                    roots.push_back(i);
                    break;
                }
            }
        }
    }

  private:
    void Literal(Node& e) {
        const std::string& text = m_e.TextOf(e);
        Conversion literal;
        switch (e.literal) {
            case LiteralForm::Number:
                literal = NumberLiteral(text);
                if (!literal.Ok())
                    Fail(e.position,
                         "the number " + text + " is beyond the range of NUMBER and of BINARY_DOUBLE");
                break;
            case LiteralForm::Text:
                literal.value = Value::OfBytes(Kind::VarChar2, text);
                break;
            case LiteralForm::True:
            case LiteralForm::False:
                literal.value = Value::OfBoolean(e.literal == LiteralForm::True);
                break;
            case LiteralForm::Typed:
                literal = LiteralFromText(text, e.typedKind);
                if (!literal.Ok()) Fail(e.position, literal.reason);
                // A large-object literal stands for an object the server keeps, not a temporary one.
                literal.value.lob.temporary = false;
                break;
        }
        e.kind = literal.value.kind;
        m_e.ValueOf(e) = std::move(literal.value);
    }

    // NULL written as an operand takes the kind its operator gives it.
    void NullAs(Node& operand, Kind kind) {
        operand.kind = kind;
        m_e.ValueOf(operand) = Value::Null(kind);
    }

    void Unary(Node& e, Node& operand) {
        if (operand.form == NodeForm::Null)
            NullAs(operand, e.unary == UnaryOp::Not ? Kind::Boolean : Kind::Number);
        const auto result = ResultKind(e.unary, operand.kind);
        if (!result) {
            Fail(e.position, std::string("cannot apply '") + (e.unary == UnaryOp::Not ? "not" : "-") +
                                 "' to " + WithArticle(operand.kind));
        }
        e.kind = *result;
    }

    void Binary(Node& e, Node& a, Node& b) {
        const bool nullA = a.form == NodeForm::Null, nullB = b.form == NodeForm::Null;
        // NULL takes the kind of the other operand, or the kind the operator works on.
        Kind natural = Kind::Number;
        if (e.binary == BinaryOp::And || e.binary == BinaryOp::Or) natural = Kind::Boolean;
        if (e.binary == BinaryOp::Concatenate) natural = Kind::VarChar2;
        const Kind kindA = nullA ? (nullB ? natural : b.kind) : a.kind;
        const Kind kindB = nullB ? (nullA ? natural : a.kind) : b.kind;
        if (nullA) NullAs(a, kindA);
        if (nullB) NullAs(b, kindB);
        const auto result = ResultKind(e.binary, a.kind, b.kind);
        if (!result) {
            const bool comparison = e.binary >= BinaryOp::Equal && e.binary <= BinaryOp::GreaterOrEqual;
            if (comparison) {
                Fail(e.position, "cannot compare " + WithArticle(a.kind) + " with " + WithArticle(b.kind) +
                                     " by '" + SymbolOf(e.binary) + "'");
            }
            Fail(e.position, std::string("cannot apply '") + SymbolOf(e.binary) + "' to " +
                                 WithArticle(a.kind) + " and " + WithArticle(b.kind));
        }
        e.kind = *result;
    }

    void Builtin(uint32_t at, bool wantValue) {
        Node& call = m_e.Nodes()[at];
        const Name& name = m_e.NameOf(call);
        const BuiltinInfo* info = name.size() == 1 ? FindBuiltin(name[0]) : nullptr;
        if (!info) Fail(call.position, m_resolver.UnknownCall(m_e, call));
        const std::string written = info->name;
        if (!wantValue)
            Fail(call.position, "the value of the function " + written + " is not used: assign or print it");
        const std::string fault = ArgumentCountFault(written, info->leastArguments, info->mostArguments,
                                                     static_cast<int>(call.count));
        if (!fault.empty()) Fail(call.position, fault);
        const auto argument = [&](uint32_t i) -> Node& { return m_e.Nodes()[m_e.ArgumentRoot(call, i)]; };
        const auto need = [&](uint32_t i, bool ok, const std::string& what) {
            if (!ok)
                Fail(argument(i).position,
                     written + " takes " + what + ", not " + WithArticle(argument(i).kind));
        };
        const auto numeric = [&](uint32_t i) {
            need(i, argument(i).form == NodeForm::Null || IsNumeric(argument(i).kind), "a number");
        };
        call.binding = Binding::Builtin;
        call.builtin = info->builtin;
        switch (info->builtin) {
            case Builtin::Length: {
                const Family family = FamilyOf(argument(0).kind);
                need(0, family == Family::Text || family == Family::Binary || family == Family::File,
                     "a text, bytes or a large object");
                call.kind = Kind::Number;
                break;
            }
            case Builtin::Upper:
            case Builtin::Lower:
            case Builtin::Text:
                call.kind = Kind::VarChar2;
                break;
            case Builtin::Substr:
                for (uint32_t i = 1; i < call.count; ++i) numeric(i);
                call.kind = Kind::VarChar2;
                break;
            case Builtin::Round:
                for (uint32_t i = 0; i < call.count; ++i) numeric(i);
                call.kind = Kind::Number;
                break;
            case Builtin::NewClob:
                call.kind = Kind::Clob;
                break;
            case Builtin::NewNClob:
                call.kind = Kind::NClob;
                break;
            case Builtin::NewBlob:
                need(0, Converts(argument(0).kind, Kind::Blob), "bytes or their hexadecimal text");
                call.kind = Kind::Blob;
                break;
            case Builtin::IsOpen:
                need(0, IsLargeObject(argument(0).kind), "a large object");
                call.kind = Kind::Boolean;
                break;
            case Builtin::FileExists:
                need(0, argument(0).kind == Kind::BFile, "a BFILE");
                call.kind = Kind::Boolean;
                break;
            case Builtin::None:
                break;
        }
    }

    Expression& m_e;
    Resolver& m_resolver;
};

}  // namespace

std::string Resolver::UnknownCall(const Expression& expression, const Node& call) {
    return "unknown procedure or function " + Joined(expression.NameOf(call));
}

void Check(Expression& expression, Resolver& resolver, bool wantValue) {
    Checker(expression, resolver).Run(wantValue);
}

}  // namespace zemlo
