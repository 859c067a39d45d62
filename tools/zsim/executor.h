// Runs one session: its blocks, their calls and statements, on the session's own thread, reporting each
// event to the observer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "language/evaluator.h"
#include "tools/zsim/ast.h"
#include "tools/zsim/interpreter.h"

namespace zsim {

class Executor {
  public:
    Executor(Interpreter& interpreter, Session& session);
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Runs the program's blocks in order until they end or an exception ends the session.
    void Run();

  private:
    // Thrown from a raise to the handler that takes it.
    struct Unwinding {
        RaisedPtr raised;
    };
    // Thrown when the interpreter halts: no handler takes it.
    struct Halted {};
    // One call on this thread's stack, beside the session's frame: what only this thread needs.
    struct Activation {
        std::shared_ptr<Frame> frame;
        std::vector<const ast::Stmt*> tries;  // the try statements whose blocks run, innermost last
        std::vector<RaisedPtr> handled;       // the exceptions whose catch blocks run, innermost last
    };
    enum class Flow { Next, Return };

    // Calls
    std::shared_ptr<Frame> Call(const Method& method, const std::vector<Value>& arguments);
    // A call of an expression: a routine's, or a session built-in's.
    Value CallFrom(const ast::Expr& expression, const zemlo::Node& call, std::vector<Value>& arguments);
    // An argument's value as the call takes it, right after it is evaluated.
    void Argument(const ast::Expr& expression, const zemlo::Node& call, uint32_t index, Value& value);
    void CopyOut(const ast::Expr& expression, const zemlo::Node& call, const Frame& frame);
    void Ready(const Unit& unit);
    void ReadyUnitOf(const Method& method);
    void Initialise(const Unit& unit);

    // Statements
    Flow RunBlock(const ast::Block& block);
    Flow RunStatement(const ast::Stmt& statement);
    Flow RunFor(const ast::Stmt& statement);
    Flow RunTry(const ast::Stmt& statement);
    void Line(int64_t codeIndex);

    // Values
    class Names;
    Value Evaluate(const ast::Expr& expression);
    Value SessionBuiltin(const ast::Expr& expression, const zemlo::Node& call, std::vector<Value>& arguments);
    Value ReadVariable(const ast::Expr& expression, const zemlo::Node& name);
    void WriteVariable(const ast::Expr& expression, const zemlo::Node& name, const Value& value);
    void WritePackageVariable(const Field& field, const Value& value, bool fireTriggers);
    Value Checked(Conversion conversion, const std::string& what);

    // Exceptions
    [[noreturn]] void Raise(const ExceptionDecl& declaration, std::string message);
    [[noreturn]] void Raise(Predefined which, std::string message);
    [[noreturn]] void Throw(RaisedPtr raised);
    std::optional<CatchSite> FindHandler(const ExceptionDecl& declaration) const;
    static const ast::Handler* HandlerOf(const ast::Stmt& tryStatement, const ExceptionDecl& declaration);

    Activation& Top() { return m_stack.back(); }
    Frame& TopFrame() { return *m_stack.back().frame; }

    Interpreter& m_interpreter;
    const Program& m_program;
    Observer& m_observer;
    Session& m_session;
    std::vector<Activation> m_stack;
    zemlo::Evaluator m_evaluator;
};

}  // namespace zsim
