// Gives every node of an expression its kind before it runs: literals are read and fitted to their
// kinds, names and calls are bound by a resolver, operators are checked against the kinds they take. One
// walk from the front with a stack, so no expression is too long or too deep for it.
#pragma once

#include <string>

#include "language/expression.h"

namespace zemlo {

// What the checker asks of the program (or the debugger) an expression belongs to. Faults are thrown as
// SourceError at the node's position.
class Resolver {
  public:
    virtual ~Resolver() = default;
    // Binds a Name node: sets its declared type, its kind, its binding and index, or throws.
    virtual void ResolveName(Expression& expression, uint32_t node) = 0;
    // A call whose arguments are checked: true when the resolver takes it (a routine, a built-in of its
    // own), has checked its arguments and set its kind, binding and index. False leaves it to the
    // built-in functions of the language. `wantValue` is false for a call statement.
    virtual bool ResolveCall(Expression& /*expression*/, uint32_t /*node*/, bool /*wantValue*/) {
        return false;
    }
    // The sentence for a call that is neither the resolver's nor a built-in function.
    virtual std::string UnknownCall(const Expression& expression, const Node& call);
};

// Checks the expression in place; `wantValue` is false when its root is the call of a call statement.
void Check(Expression& expression, Resolver& resolver, bool wantValue = true);

}  // namespace zemlo
