#include "language/evaluator.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>

#include "language/utf8_text.h"

namespace zemlo {
namespace {

Value NumberOf(int64_t value) {
    return Value::OfNumber(Kind::Number, Decimal::FromInteger(value));
}

// A large object made by the session: temporary, closed.
Value Temporary(Value value) {
    value.lob = LobState{false, true, LobState().chunkSize};
    return value;
}

Outcome Failure(Conversion conversion, const std::string& what) {
    Outcome out;
    out.refusal = conversion.refusal;
    out.reason = what.empty() ? std::move(conversion.reason) : what + ": " + conversion.reason;
    return out;
}

Outcome Result(Value value) {
    Outcome out;
    out.value = std::move(value);
    return out;
}

Outcome Fitted(Conversion conversion, const std::string& what) {
    if (!conversion.Ok()) return Failure(std::move(conversion), what);
    return Result(std::move(conversion.value));
}

}  // namespace

Value Environment::Call(const Expression& /*expression*/, const Node& call,
                        std::vector<Value>& /*arguments*/) {
    return Value::Null(call.kind);
}

// The walk does little for each node; the rest is kept in these, each written once.

bool Evaluator::Settle(Conversion&& result, size_t operands) {
    if (!result.Ok()) {
        m_failure = std::move(result);
        return false;
    }
    if (operands == 2) m_stack.pop_back();
    m_stack.back() = std::move(result.value);
    return true;
}

void Evaluator::PushOperand(const Expression& e, const Node& n, Environment& environment) {
    if (n.form != NodeForm::Name) {
        m_stack.push_back(e.ValueOf(n));
    } else if (n.outArgument) {
        // An out argument is the call's to write; nothing reads it.
        m_stack.push_back(Value::Null(n.declared.kind));
    } else {
        m_stack.push_back(environment.Read(e, n));
    }
}

bool Evaluator::ApplyWithOperand(const Expression& e, const Node& n, BinaryOp op, Environment& environment) {
    if (n.form != NodeForm::Name) return Settle(Apply(op, m_stack.back(), e.ValueOf(n)), 1);
    // Read first: a read may run other expressions (a package's initialiser) on this stack.
    const Value read = environment.Read(e, n);
    return Settle(Apply(op, m_stack.back(), read), 1);
}

Outcome Evaluator::Failed(uint32_t at) {
    Outcome out;
    out.refusal = m_failure.refusal;
    out.reason = std::move(m_failure.reason);
    out.failedAt = at;
    return out;
}

void Evaluator::Argument(const Expression& e, const Node& call, const Node& argument,
                         Environment& environment) {
    Value value = std::move(m_stack.back());
    environment.Argument(e, call, argument.count, value);
    m_stack.back() = std::move(value);
}

bool Evaluator::Call(const Expression& e, const Node& call, Environment& environment) {
    const size_t first = m_stack.size() - call.count;
    Value result;
    if (call.binding == Binding::Builtin) {
        Outcome outcome = Builtin(e, call, environment, first);
        if (!outcome.Ok()) {
            m_failure = Refused(outcome.refusal, std::move(outcome.reason));
            return false;
        }
        result = std::move(outcome.value);
    } else {
        std::vector<Value> arguments(
            std::make_move_iterator(m_stack.begin() + static_cast<std::ptrdiff_t>(first)),
            std::make_move_iterator(m_stack.end()));
        m_stack.resize(first);
        result = environment.Call(e, call, arguments);
    }
    m_stack.resize(first);
    m_stack.push_back(std::move(result));
    return true;
}

Outcome Evaluator::Run(const Expression& e, Environment& environment) {
    // A run inside another (an environment's call) uses the stack above the outer run's values.
    const size_t base = m_stack.size();
    struct Restore {
        std::vector<Value>& stack;
        size_t base;
        ~Restore() { stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end()); }
    } restore{m_stack, base};

    const std::vector<Node>& nodes = e.Nodes();
    Outcome out;
    // The most common expressions, a literal or a name alone, need no stack.
    if (nodes.size() == 1 && nodes[0].form != NodeForm::Call) {
        const Node& only = nodes[0];
        if (only.form != NodeForm::Name) {
            out.value = e.ValueOf(only);
        } else {
            out.value = only.outArgument ? Value::Null(only.declared.kind) : environment.Read(e, only);
        }
        return out;
    }
    for (uint32_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        switch (n.form) {
            case NodeForm::Literal:
            case NodeForm::Null:
            case NodeForm::Name: {
                const Node& next = i + 1 < nodes.size() ? nodes[i + 1] : n;
                if (next.form == NodeForm::Binary && next.binary != BinaryOp::And &&
                    next.binary != BinaryOp::Or && !n.outArgument) {
                    // The right operand of the operator that follows: applied at once, with no place on the
                    // stack.
                    if (!ApplyWithOperand(e, n, next.binary, environment)) return Failed(i + 1);
                    ++i;
                } else {
                    PushOperand(e, n, environment);
                }
                break;
            }
            case NodeForm::Unary:
                if (!Settle(Apply(n.unary, m_stack.back()), 1)) return Failed(i);
                break;
            case NodeForm::Binary:
                if (n.binary == BinaryOp::And || n.binary == BinaryOp::Or) {
                    // The left operand did not decide: the right one does.
                    Settle(Accepted(Value::OfBoolean(Holds(m_stack.back()))), 1);
                } else if (!Settle(Apply(n.binary, m_stack[m_stack.size() - 2], m_stack.back()), 2)) {
                    return Failed(i);
                }
                break;
            case NodeForm::IsNull:
                Settle(Accepted(Value::OfBoolean(m_stack.back().null != n.negated)), 1);
                break;
            case NodeForm::ShortCircuit: {
                const bool left = Holds(m_stack.back());
                if (left == (nodes[n.target].binary == BinaryOp::Or)) {
                    Settle(Accepted(Value::OfBoolean(left)), 1);
                    i = n.target;
                } else {
                    m_stack.pop_back();
                }
                break;
            }
            case NodeForm::Argument:
                if (nodes[n.target].binding == Binding::Environment)
                    Argument(e, nodes[n.target], n, environment);
                break;
            case NodeForm::Call:
                if (!Call(e, n, environment)) return Failed(i);
                break;
        }
    }
    out.value = std::move(m_stack.back());
    return out;
}

Outcome Evaluator::Builtin(const Expression& /*e*/, const Node& call, Environment& environment,
                           size_t first) {
    const Value* arguments = m_stack.data() + first;
    const size_t count = call.count;
    const auto integer = [&](size_t i, const char* what, int64_t* out) {
        Conversion c = Convert(arguments[i], DeclaredType::Standard(Kind::KivInteger));
        if (!c.Ok()) return Failure(std::move(c), what);
        *out = c.value.integer;
        return Outcome();
    };
    const auto anyNull = [&] {
        return std::any_of(arguments, arguments + count, [](const Value& v) { return v.null; });
    };
    const Value empty;
    const Value& x = count == 0 ? empty : arguments[0];
    switch (call.builtin) {
        case Builtin::Length: {
            if (x.null) return Result(Value::Null(Kind::Number));
            if (FamilyOf(x.kind) == Family::Text)
                return Result(NumberOf(static_cast<int64_t>(CharacterCount(x.bytes))));
            if (x.kind == Kind::BFile) {
                FileFacts facts;
                if (!environment.File(x.bytes, &facts))
                    return Failure(Refused(Refusal::BadValue, "the file " + x.bytes + " is not known here"),
                                   "LENGTH");
                return Result(NumberOf(facts.exists ? facts.length : 0));
            }
            return Result(NumberOf(static_cast<int64_t>(x.bytes.size())));
        }
        case Builtin::Upper:
        case Builtin::Lower:
        case Builtin::Text: {
            if (x.null) return Result(Value::Null(Kind::VarChar2));
            const std::string text = ToText(x);
            if (call.builtin == Builtin::Text) return Result(Value::OfBytes(Kind::VarChar2, text));
            return Result(Value::OfBytes(
                Kind::VarChar2, call.builtin == Builtin::Upper ? AsciiUpper(text) : AsciiLower(text)));
        }
        case Builtin::Substr: {
            if (anyNull()) return Result(Value::Null(Kind::VarChar2));
            int64_t start = 0, length = INT_MAX;
            if (Outcome o = integer(1, "the start of SUBSTR", &start); !o.Ok()) return o;
            if (count > 2) {
                if (Outcome o = integer(2, "the length of SUBSTR", &length); !o.Ok()) return o;
            }
            start = std::max<int64_t>(1, start);
            if (length <= 0) return Result(Value::OfBytes(Kind::VarChar2, ""));
            return Result(Value::OfBytes(
                Kind::VarChar2,
                CharacterSlice(ToText(x), static_cast<size_t>(start - 1), static_cast<size_t>(length))));
        }
        case Builtin::Round: {
            if (anyNull()) return Result(Value::Null(Kind::Number));
            Conversion number = Convert(x, DeclaredType::Widest(Kind::Number));
            if (!number.Ok()) return Failure(std::move(number), "ROUND");
            int64_t digits = 0;
            if (count > 1) {
                if (Outcome o = integer(1, "the digits of ROUND", &digits); !o.Ok()) return o;
            }
            const int64_t scale = std::max<int64_t>(-130, std::min<int64_t>(130, digits));
            return Fitted(Fit(Value::OfNumber(Kind::Number, number.value.number.RoundedToScale(scale)),
                              DeclaredType::Widest(Kind::Number)),
                          "ROUND");
        }
        case Builtin::NewClob:
        case Builtin::NewNClob: {
            const Kind kind = call.builtin == Builtin::NewClob ? Kind::Clob : Kind::NClob;
            if (x.null) return Result(Value::Null(kind));
            const std::string text = FamilyOf(x.kind) == Family::Text ? x.bytes : ToText(x);
            Conversion fitted = Fit(Value::OfBytes(kind, text), DeclaredType::Standard(kind));
            if (!fitted.Ok()) return Failure(std::move(fitted), InfoOf(kind).name);
            return Result(Temporary(std::move(fitted.value)));
        }
        case Builtin::NewBlob: {
            if (x.null) return Result(Value::Null(Kind::Blob));
            Conversion bytes = Convert(x, DeclaredType::Standard(Kind::Blob));
            if (!bytes.Ok()) return Failure(std::move(bytes), "NEW_BLOB");
            return Result(Temporary(std::move(bytes.value)));
        }
        case Builtin::IsOpen:
            if (x.null) return Result(Value::Null(Kind::Boolean));
            return Result(Value::OfBoolean(x.lob.open));
        case Builtin::FileExists: {
            if (x.null) return Result(Value::Null(Kind::Boolean));
            FileFacts facts;
            if (!environment.File(x.bytes, &facts))
                return Failure(Refused(Refusal::BadValue, "the file " + x.bytes + " is not known here"),
                               "FILE_EXISTS");
            return Result(Value::OfBoolean(facts.exists));
        }
        case Builtin::None:
            break;
    }
    return Result(Value::Null(call.kind));
}

}  // namespace zemlo
