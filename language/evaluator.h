// Runs a checked expression: one walk from the front over its nodes with a stack of values, so that no
// expression is too long or too deep for it. What a name holds and what a routine does are the
// environment's: a program's frames and calls in zsim, the values a debugger read from its debuggee.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language/expression.h"
#include "language/value_text.h"

namespace zemlo {

// What the server knows of a BFILE's file.
struct FileFacts {
    bool exists = false;
    int64_t length = 0;  // bytes
};

class Environment {
  public:
    virtual ~Environment() = default;
    // The value of a Name node that the checker bound. May throw; the evaluator lets it pass.
    virtual Value Read(const Expression& expression, const Node& name) = 0;
    // Right after the value of an argument of a call bound to the environment: a chance to convert it to
    // its parameter, in the order the arguments run. It runs no expression on the same evaluator.
    virtual void Argument(const Expression& /*expression*/, const Node& /*call*/, uint32_t /*index*/,
                          Value& /*value*/) {}
    // A call bound to the environment, with its arguments' values; its result (ignored for a procedure).
    virtual Value Call(const Expression& expression, const Node& call, std::vector<Value>& arguments);
    // The file a BFILE names; false when the environment cannot tell. It runs no expression either.
    virtual bool File(const std::string& /*path*/, FileFacts* /*facts*/) { return false; }
};

// The value of an expression, or why it has none: the refusal (each has a predefined exception of the same
// meaning), its sentence and the node whose operation failed.
struct Outcome {
    Value value;
    Refusal refusal = Refusal::None;
    std::string reason;
    uint32_t failedAt = 0;

    bool Ok() const { return refusal == Refusal::None; }
};

// Keeps its stack between runs. A run may start another (an environment's call evaluates the routine's
// own expressions); a thread keeps an evaluator of its own.
class Evaluator {
  public:
    Outcome Run(const Expression& expression, Environment& environment);

  private:
    Outcome Builtin(const Expression& expression, const Node& call, Environment& environment, size_t first);
    // The result of an operation on the top `operands` values put in their place; false, with the refusal
    // kept, when it failed.
    bool Settle(Conversion&& result, size_t operands);
    void PushOperand(const Expression& expression, const Node& operand, Environment& environment);
    bool ApplyWithOperand(const Expression& expression, const Node& operand, BinaryOp op,
                          Environment& environment);
    Outcome Failed(uint32_t at);
    void Argument(const Expression& expression, const Node& call, const Node& argument,
                  Environment& environment);
    bool Call(const Expression& expression, const Node& call, Environment& environment);

    std::vector<Value> m_stack;
    Conversion m_failure;
};

}  // namespace zemlo
