/*
 * Turns infix tokens into the postfix node list by moving between two states: ReadOperand appends
 * a value or stacks a prefix or an open group, and ReadOperator stacks an operator or closes a
 * group. What is stacked waits in m_pending until Reduce emits the operators that bind at least as
 * tightly as the next one, so operands land in m_out before their operators. ShortCircuit and
 * Argument nodes point forward, so their targets are filled in once the node they name exists. A
 * parser object serves one expression, because the result is moved out of it.
 */
#include "language/expression_parser.h"

#include <utility>

#include "language/words.h"

namespace zemlo {
namespace {

// Binding strength of the operators: a higher one binds tighter.
constexpr int kOr = 1;
constexpr int kAnd = 2;
// Looser than the comparisons, so `not a == b` negates the whole comparison; kNegate is tighter
// than the products, so `-a * b` negates only a.
constexpr int kNot = 3;
constexpr int kCompare = 4;
constexpr int kConcatenate = 5;
constexpr int kSum = 6;
constexpr int kProduct = 7;
constexpr int kNegate = 8;

struct BinaryInfo {
    const char* text;
    BinaryOp op;
    int strength;
};

constexpr BinaryInfo kBinary[] = {
    {"OR", BinaryOp::Or, kOr},
    {"AND", BinaryOp::And, kAnd},
    {"==", BinaryOp::Equal, kCompare},
    {"!=", BinaryOp::NotEqual, kCompare},
    {"<", BinaryOp::Less, kCompare},
    {"<=", BinaryOp::LessOrEqual, kCompare},
    {">", BinaryOp::Greater, kCompare},
    {">=", BinaryOp::GreaterOrEqual, kCompare},
    {"&", BinaryOp::Concatenate, kConcatenate},
    {"+", BinaryOp::Add, kSum},
    {"-", BinaryOp::Subtract, kSum},
    {"*", BinaryOp::Multiply, kProduct},
    {"/", BinaryOp::Divide, kProduct},
};

// AND and OR arrive as Name tokens and the rest as Symbol tokens. The type test keeps a quoted
// text such as "+" from being taken for an operator.
const BinaryInfo* BinaryOf(const Token& t) {
    if (t.type != TokenType::Symbol && t.type != TokenType::Name) return nullptr;
    for (const BinaryInfo& info : kBinary) {
        if (t.text == info.text) return &info;
    }
    return nullptr;
}

class ExpressionParser {
  public:
    explicit ExpressionParser(TokenCursor& cursor) : m_in(cursor) {}

    // The expression itself counts as the first level. ParseCall starts from 0 instead, because
    // OpenCall adds that level for the statement's own call.
    Expression Parse() {
        m_depth = 1;
        Run();
        return std::move(m_out);
    }

    // An empty list is finished here without Run, since Run would ask for an operand first.
    // Otherwise the call is stacked as the bottom group, and its closing ')' ends the parse.
    Expression ParseCall(Name name, Position start) {
        m_depth = 0;
        m_in.ExpectSymbol("(", "before the arguments");
        if (TokenCursor::IsSymbol(m_in.Peek(), ")")) {
            m_in.Next();
            m_out.AddCall(std::move(name), start, {});
            return std::move(m_out);
        }
        OpenCall(std::move(name), start);
        m_statementCall = true;
        Run();
        return std::move(m_out);
    }

  private:
    // An operator waiting for its right operand, or a group waiting for its ')'.
    struct Pending {
        enum class Form { Binary, Prefix, IsNull, Parenthesis, Call } form = Form::Binary;
        int strength = 0;
        BinaryOp binary = BinaryOp::Add;
        UnaryOp unary = UnaryOp::Negate;
        bool negated = false;
        Position position;
        uint32_t shortCircuit = 0;  // AND, OR: the node between their operands
        // Call:
        Name name;
        std::vector<uint32_t> roots;    // the arguments read
        std::vector<uint32_t> markers;  // their Argument nodes
    };

    // Groups keep strength 0 and are never emitted by strength: only their own ')' takes them off
    // the stack.
    bool IsGroup(const Pending& p) const {
        return p.form == Pending::Form::Parenthesis || p.form == Pending::Form::Call;
    }

    void Deeper(const Token& at) {
        if (++m_depth > kDeepestExpression) {
            TokenCursor::Fail(
                at, "the expression is nested more than " + std::to_string(kDeepestExpression) + " deep");
        }
    }

    // Emits the pending operators down to the first group or to one binding looser than `strength`.
    void Reduce(int strength) {
        // The >= makes equal strengths group to the left: at the second '-' of `a - b - c` the
        // first one (6 >= 6) is emitted, giving a b - c -. A plain > would compute a - (b - c).
        while (!m_pending.empty() && !IsGroup(m_pending.back()) && m_pending.back().strength >= strength) {
            Emit(m_pending.back());
            m_pending.pop_back();
        }
    }

    void Emit(const Pending& p) {
        Node node;
        node.position = p.position;
        switch (p.form) {
            case Pending::Form::Binary: {
                node.form = NodeForm::Binary;
                node.binary = p.binary;
                // In `a and b` the nodes are a (0), ShortCircuit (1), b (2), And (3). Only now is
                // 3 known, so node 1 gets its target here.
                const uint32_t at = m_out.AddNode(node);
                if (p.binary == BinaryOp::And || p.binary == BinaryOp::Or)
                    m_out.Nodes()[p.shortCircuit].target = at;
                return;
            }
            case Pending::Form::Prefix:
                node.form = NodeForm::Unary;
                node.unary = p.unary;
                m_out.AddNode(node);
                // Gives back the level that PushPrefix took. Binary operators take none, so a long
                // chain like a + b + c does not count as nesting.
                --m_depth;
                return;
            case Pending::Form::IsNull:
                node.form = NodeForm::IsNull;
                node.negated = p.negated;
                m_out.AddNode(node);
                return;
            default:
                return;
        }
    }

    // Searches from the top, past operators still waiting inside the group. Null means the
    // expression is at its outermost level, where an unknown token ends it instead of being a
    // fault.
    Pending* InnermostGroup() {
        for (auto p = m_pending.rbegin(); p != m_pending.rend(); ++p) {
            if (IsGroup(*p)) return &*p;
        }
        return nullptr;
    }

    // Expects '(' to be consumed and at least one argument to follow; both callers deal with `()`
    // themselves.
    void OpenCall(Name name, Position start) {
        Pending call;
        call.form = Pending::Form::Call;
        call.name = std::move(name);
        call.position = start;
        m_pending.push_back(std::move(call));
        Deeper(m_in.Peek());
        m_expectOperand = true;
        m_notAllowed = true;
    }

    // The argument just read ends: its Argument node follows it.
    void EndArgument(Pending& call) {
        // Needs Reduce(0) first, so that the last node is the argument's root. The root is
        // recorded before the marker is appended: `f(a, b + 1)` gives roots 0 and 4, markers 1 and
        // 5, and the Call at 6.
        Node marker;
        marker.form = NodeForm::Argument;
        marker.position = m_out.Root().position;
        marker.count = static_cast<uint32_t>(call.roots.size());
        call.roots.push_back(m_out.RootIndex());
        call.markers.push_back(m_out.AddNode(marker));
    }

    // Stacks without reducing, since a prefix has no left operand to complete. m_expectOperand
    // stays true, so the operand or another prefix comes next.
    void PushPrefix(UnaryOp op, const Token& t) {
        Deeper(t);
        Pending p;
        p.form = Pending::Form::Prefix;
        p.unary = op;
        p.strength = op == UnaryOp::Not ? kNot : kNegate;
        p.position = TokenCursor::PositionOf(t);
        m_pending.push_back(std::move(p));
        m_in.Next();
    }

    void OperandRead() {
        m_expectOperand = false;
        m_afterIsNull = false;
    }

    void ReadOperand() {
        const Token& t = m_in.Peek();
        const Position at = TokenCursor::PositionOf(t);
        switch (t.type) {
            case TokenType::Number:
                m_out.AddLiteral(LiteralForm::Number, m_in.Next().text, Kind::Number, at);
                OperandRead();
                return;
            case TokenType::Text:
                m_out.AddLiteral(LiteralForm::Text, m_in.Next().text, Kind::VarChar2, at);
                OperandRead();
                return;
            case TokenType::Symbol:
                if (TokenCursor::IsSymbol(t, "-")) {
                    PushPrefix(UnaryOp::Negate, t);
                    // NOT binds looser than '-', so `- not a` is refused, while `-(not a)` passes
                    // because '(' sets the flag again. The NOT branch leaves the flag true, which
                    // permits `not not a`.
                    m_notAllowed = false;
                    return;
                }
                if (TokenCursor::IsSymbol(t, "(")) {
                    m_in.Next();
                    Pending group;
                    group.form = Pending::Form::Parenthesis;
                    group.position = at;
                    m_pending.push_back(std::move(group));
                    Deeper(m_in.Peek());
                    m_notAllowed = true;
                    return;
                }
                break;
            case TokenType::Name: {
                if (t.text == "TRUE" || t.text == "FALSE") {
                    m_out.AddLiteral(t.text == "TRUE" ? LiteralForm::True : LiteralForm::False,
                                     m_in.Next().text, Kind::Boolean, at);
                    OperandRead();
                    return;
                }
                if (t.text == "NULL") {
                    m_in.Next();
                    m_out.AddNull(at);
                    OperandRead();
                    return;
                }
                if (t.text == "NOT" && m_notAllowed) {
                    PushPrefix(UnaryOp::Not, t);
                    return;
                }
                // Tested before qualified names, so a kind's name cannot start a variable or a
                // call: after DATE only a text is accepted. The text's content is not checked
                // here.
                if (const KindInfo* kind = FindKind(t.text)) {
                    m_in.Next();
                    if (m_in.Peek().type != TokenType::Text) {
                        TokenCursor::Fail(t, std::string("a literal of ") + kind->name +
                                                 " is the kind's name and a text, like " + kind->name +
                                                 " \"...\"");
                    }
                    m_out.AddLiteral(LiteralForm::Typed, m_in.Next().text, kind->kind, at);
                    OperandRead();
                    return;
                }
                if (IsReservedWord(t.text)) break;
                Name name = m_in.ParseQualifiedName("a name");
                if (TokenCursor::IsSymbol(m_in.Peek(), "(")) {
                    m_in.Next();
                    // Only a wholly empty list is taken here. In `f(a, )` the comma has already
                    // asked for an operand, so the ')' ends in the failure below.
                    if (TokenCursor::IsSymbol(m_in.Peek(), ")")) {
                        m_in.Next();
                        m_out.AddCall(std::move(name), at, {});
                        OperandRead();
                        return;
                    }
                    OpenCall(std::move(name), at);
                    return;
                }
                m_out.AddName(std::move(name), at);
                OperandRead();
                return;
            }
            default:
                break;
        }
        TokenCursor::Fail(t, "expected a value, found " + TokenCursor::Describe(t));
    }

    // After an operand: true while the expression goes on.
    bool ReadOperator() {
        const Token& t = m_in.Peek();
        const BinaryInfo* binary = BinaryOf(t);
        // After IS NULL a tighter operator is not taken as one: in `a is null + 1` the '+' falls
        // through and, outside any group, ends the expression. A comparison still enters, so that
        // ReduceToComparison can report the chain.
        if (binary && !(m_afterIsNull && binary->strength > kCompare)) {
            if (binary->strength == kCompare) {
                ReduceToComparison(t);
            } else {
                Reduce(binary->strength);
            }
            m_in.Next();
            Pending p;
            p.form = Pending::Form::Binary;
            p.binary = binary->op;
            p.strength = binary->strength;
            p.position = TokenCursor::PositionOf(t);
            // The left operand is complete after the reduction above, so the ShortCircuit node
            // lands right behind it and ahead of the right operand's nodes.
            if (binary->op == BinaryOp::And || binary->op == BinaryOp::Or) {
                Node shortCircuit;
                shortCircuit.form = NodeForm::ShortCircuit;
                shortCircuit.position = p.position;
                p.shortCircuit = m_out.AddNode(shortCircuit);
            }
            m_pending.push_back(std::move(p));
            m_expectOperand = true;
            m_notAllowed = binary->op == BinaryOp::And || binary->op == BinaryOp::Or;
            return true;
        }
        if (TokenCursor::IsWord(t, "IS")) {
            ReduceToComparison(t);
            m_in.Next();
            Pending p;
            p.form = Pending::Form::IsNull;
            p.strength = kCompare;
            p.position = TokenCursor::PositionOf(t);
            if (TokenCursor::IsWord(m_in.Peek(), "NOT")) {
                m_in.Next();
                p.negated = true;
            }
            if (!TokenCursor::IsWord(m_in.Peek(), "NULL")) {
                TokenCursor::Fail(m_in.Peek(), std::string("expected NULL after IS") +
                                                   (p.negated ? " NOT" : "") + ", found " +
                                                   TokenCursor::Describe(m_in.Peek()));
            }
            m_in.Next();
            // IS NULL is complete but is stacked like an operator, so that a following comparison
            // or IS meets it and is refused. m_expectOperand stays false because no right operand
            // comes.
            m_pending.push_back(std::move(p));
            m_afterIsNull = true;
            return true;
        }
        // Caught before the end-of-expression test, which would otherwise stop quietly at the '='
        // and leave it to the caller.
        if (TokenCursor::IsSymbol(t, "=")) TokenCursor::Fail(t, "'=' assigns; compare with '=='");
        Pending* group = InnermostGroup();
        if (!group) {
            Reduce(0);
            return false;
        }
        if (group->form == Pending::Form::Parenthesis) {
            if (!TokenCursor::IsSymbol(t, ")"))
                TokenCursor::Fail(t, "expected ')' to close the '(', found " + TokenCursor::Describe(t));
            // Every operator has a strength of at least 1, so Reduce(0) clears all of them above
            // the group and leaves the group on top. The parentheses add no node; the order of the
            // nodes already expresses them.
            Reduce(0);
            m_pending.pop_back();
            --m_depth;
            m_in.Next();
            // The closed group is a plain operand again, so `(a is null) & b` may go on with a
            // tighter operator.
            m_afterIsNull = false;
            return true;
        }
        const bool more = TokenCursor::IsSymbol(t, ",");
        if (!more && !TokenCursor::IsSymbol(t, ")"))
            TokenCursor::Fail(t, "expected ')' after the arguments, found " + TokenCursor::Describe(t));
        Reduce(0);
        Pending& call = m_pending.back();
        EndArgument(call);
        m_in.Next();
        if (more) {
            m_expectOperand = true;
            m_notAllowed = true;
            return true;
        }
        // `call` refers into m_pending, so its name, roots and markers must be used before the
        // pop. The Argument nodes receive their target here, as the Call's index did not exist
        // earlier.
        const uint32_t at = m_out.AddCall(std::move(call.name), call.position, call.roots);
        for (uint32_t marker : call.markers) m_out.Nodes()[marker].target = at;
        m_pending.pop_back();
        --m_depth;
        m_afterIsNull = false;
        // A call statement ends with its call.
        return !(m_statementCall && m_pending.empty());
    }

    // Before a comparison or IS: the operands of tighter operators are complete, and no comparison of the
    // same level waits.
    void ReduceToComparison(const Token& t) {
        // For `a + b == c` this emits the '+' and leaves looser NOT, AND and OR waiting. In `a < b
        // == c` the '<' stays on top with the same strength, and that is the fault reported.
        Reduce(kCompare + 1);
        if (!m_pending.empty() && !IsGroup(m_pending.back()) && m_pending.back().strength == kCompare)
            TokenCursor::Fail(t, "comparisons do not chain: join them with 'and'");
    }

    void Run() {
        while (true) {
            if (m_expectOperand) {
                ReadOperand();
            } else if (!ReadOperator()) {
                return;
            }
        }
    }

    TokenCursor& m_in;
    Expression m_out;
    std::vector<Pending> m_pending;
    int m_depth = 0;
    bool m_expectOperand = true;
    bool m_notAllowed = true;    // NOT may begin the operand: at the start, after '(', ',', AND, OR and NOT
    bool m_afterIsNull = false;  // only a looser operator or the end may follow IS NULL
    bool m_statementCall = false;
};

}  // namespace

Expression ParseExpression(TokenCursor& cursor) {
    return ExpressionParser(cursor).Parse();
}

Expression ParseCallArguments(TokenCursor& cursor, Name name, Position start) {
    return ExpressionParser(cursor).ParseCall(std::move(name), start);
}

}  // namespace zemlo
