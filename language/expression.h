// An expression of the language, kept flat in postfix order: every node stands after the nodes of its
// operands, so that the parser, the checker, the evaluator and the destructor each walk it once from the
// front with a stack of their own, and nothing recurses however long or deep the expression is.
//
// AND and OR keep their right operand from running when the left decides: `a and b` is the nodes of a,
// a ShortCircuit node, the nodes of b and the And node; the ShortCircuit node names the And node.
// A call is its arguments, each followed by an Argument node, then the Call node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language/builtins.h"
#include "language/declared_type.h"
#include "language/kind.h"
#include "language/operators.h"
#include "language/value.h"

namespace zemlo {

struct Position {
    int line = 0;  // 1-based
    int column = 0;
};

// A qualified name as written, in capitals: APP.SHOP.TAX_RATE is {"APP", "SHOP", "TAX_RATE"}.
using Name = std::vector<std::string>;
std::string Joined(const Name& name);

enum class NodeForm : uint8_t {
    Literal,       // a number, a text, TRUE, FALSE or a typed literal (DATE "2024-02-29")
    Null,          // NULL
    Name,          // a variable, read
    Unary,         // '-' or NOT of the operand before
    Binary,        // an operator of the two operands before
    IsNull,        // IS NULL, IS NOT NULL of the operand before
    ShortCircuit,  // between the operands of AND or OR
    Argument,      // after each argument of a call
    Call,          // a built-in function or a routine of the program
};

enum class LiteralForm : uint8_t { Number, Text, True, False, Typed };

// What the checker bound a name or a call to, for the environment that evaluates it.
enum class Binding : uint8_t {
    None,
    Local,        // Name: a variable of the frame; `index` is its slot
    Global,       // Name: a package variable; `index` is the environment's number for it
    Builtin,      // Call: a built-in function of the language (`builtin`)
    Environment,  // Call: taken by the environment (a routine, a built-in of its own); `index` is its number
};

struct Node {
    NodeForm form = NodeForm::Literal;
    LiteralForm literal = LiteralForm::Number;
    Kind typedKind = Kind::VarChar2;  // Literal of LiteralForm::Typed
    BinaryOp binary = BinaryOp::Add;
    UnaryOp unary = UnaryOp::Negate;
    bool negated = false;  // IsNull: IS NOT NULL
    Position position;     // of the operator, the literal, the name's first part

    // ShortCircuit: the index of its And or Or node. Argument: the index of its Call node.
    uint32_t target = 0;
    // Argument: which argument it ends, from 0. Call: how many arguments it takes.
    uint32_t count = 0;
    // Literal, Null: the index of its text and value; Name, Call: of its name; Call: then of its arguments'
    // last nodes too (Expression::ArgumentRoot).
    uint32_t data = 0;
    uint32_t firstArgument = 0;

    // Set by the checker:
    Kind kind = Kind::VarChar2;  // of the result
    DeclaredType declared;       // Name: the variable's declared type
    Binding binding = Binding::None;
    bool outArgument = false;  // Name: passed to an out parameter, so the call writes it and nothing reads it
    Builtin builtin = Builtin::None;
    int32_t index = -1;
};

class Expression {
  public:
    const std::vector<Node>& Nodes() const { return m_nodes; }
    std::vector<Node>& Nodes() { return m_nodes; }
    uint32_t RootIndex() const { return static_cast<uint32_t>(m_nodes.size() - 1); }
    const Node& Root() const { return m_nodes.back(); }
    Node& Root() { return m_nodes.back(); }

    // Name and Call nodes.
    const Name& NameOf(const Node& node) const { return m_names[node.data]; }
    // Literal nodes: the literal as written, a text's escapes resolved.
    const std::string& TextOf(const Node& node) const { return m_texts[node.data]; }
    // Literal and Null nodes, once checked.
    const Value& ValueOf(const Node& node) const { return m_values[node.data]; }
    Value& ValueOf(const Node& node) { return m_values[node.data]; }
    // The last node of a call's argument: the root of the argument's own expression.
    uint32_t ArgumentRoot(const Node& call, uint32_t argument) const {
        return m_arguments[call.firstArgument + argument];
    }

    // The distinct names the expression reads, in the order they first appear.
    std::vector<Name> NamesRead() const;

    // Building, for the parser: each returns the new node's index.
    uint32_t AddLiteral(LiteralForm form, std::string text, Kind typedKind, Position position);
    uint32_t AddNull(Position position);
    uint32_t AddName(Name name, Position position);
    uint32_t AddNode(const Node& node);
    uint32_t AddCall(Name name, Position position, const std::vector<uint32_t>& argumentRoots);

  private:
    std::vector<Node> m_nodes;
    std::vector<Name> m_names;
    std::vector<std::string> m_texts;  // of Literal and Null nodes, beside their values
    std::vector<Value> m_values;
    std::vector<uint32_t> m_arguments;
};

}  // namespace zemlo
