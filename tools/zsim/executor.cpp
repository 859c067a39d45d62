/*
 * Runs a session's blocks by walking their checked syntax trees: Run calls each entry block, Call
 * pushes a frame and runs the body, and RunStatement evaluates expressions through Names, which
 * comes back here for variables and calls. Before a unit's method or package variable is used,
 * Ready has the unit loaded and initialised, with the interpreter deciding which session does the
 * work. A program's exception travels as a C++ throw of Unwinding that RunTry may stop; Halted
 * travels the same way, but no handler takes it. m_stack and the session's own frame stack are
 * pushed and popped together in Call.
 */
#include "tools/zsim/executor.h"

#include <climits>
#include <utility>

#include "tools/zsim/language.h"
#include "tools/zsim/session_builtins.h"

namespace zsim {
namespace {

// The name a message gives a method: APP.TAX_ON, APP.SHOP.BOOK, LINE.
std::string CalleeName(const Method& method) {
    const Unit& unit = method.Owner();
    // A body's display name is its package's, so the routine's name is added to tell its methods
    // apart. The main method of another unit carries the unit's own name, and adding it would only
    // repeat it.
    if (unit.Kind() == UnitKind::PackageBody) return unit.DisplayName() + "." + method.Name();
    return unit.DisplayName();
}

// Called only after a conversion or evaluation was refused. A refusal without a case of its own
// surfaces as BAD_VALUE, so a new Refusal that needs another exception must be added here.
Predefined PredefinedOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::TooLarge:
            return Predefined::TooLarge;
        case Refusal::NullRefused:
            return Predefined::NullRefused;
        case Refusal::DivisionByZero:
            return Predefined::DivisionByZero;
        default:
            return Predefined::BadValue;
    }
}

Value NumberOf(int64_t value) {
    return Value::OfNumber(Kind::Number, Decimal::FromInteger(value));
}

}  // namespace

// Keeps references only: the interpreter and the session must outlive the executor.
Executor::Executor(Interpreter& interpreter, Session& session)
    : m_interpreter(interpreter),
      m_program(interpreter.GetProgram()),
      m_observer(interpreter.GetObserver()),
      m_session(session) {}

void Executor::Run() {
    m_session.SetState(SessionState::Running);
    m_observer.SessionStarted(m_session);
    RaisedPtr uncaught;
    try {
        // An exception that leaves one block also skips the blocks after it. On a halt, uncaught
        // stays null, so the session ends without an exception.
        for (const Unit* block : m_program.Entry()) Call(*block->MainMethod(), {});
    } catch (const Unwinding& unwinding) {
        uncaught = unwinding.raised;
    } catch (const Halted&) {
    }
    // The session is given the uncaught exception before the observer hears of the end, and it
    // becomes Ended only once that callback has returned.
    m_session.SetState(SessionState::Running, uncaught);
    m_observer.SessionEnded(m_session, uncaught);
    m_session.SetState(SessionState::Ended);
    m_interpreter.SessionFinished();
}

// --- units

void Executor::Ready(const Unit& unit) {
    // A package body comes after its package, as a class after its superclass.
    if (unit.Kind() == UnitKind::PackageBody && unit.Package()) Ready(*unit.Package());
    // Each claim names the next step for this session. After Load the loop asks again, since the
    // unit may still need its initialiser; while another session works on the unit, ClaimUnit
    // waits.
    while (true) {
        switch (m_interpreter.ClaimUnit(unit, m_session)) {
            case Interpreter::Claim::Ready:
                return;
            case Interpreter::Claim::Load:
                // The observer hears of the unit before FinishLoading lets other sessions go on
                // with it, so none of them runs its code before the report has returned.
                m_observer.UnitLoaded(m_session, unit);
                m_interpreter.FinishLoading(unit);
                break;
            case Interpreter::Claim::Initialise:
                Initialise(unit);
                return;
            case Interpreter::Claim::Halted:
                // A halt also ends a session that was only waiting for a unit.
                throw Halted{};
        }
    }
}

// Needs a unit that has an initialiser; a package without var lines has none. The outcome is
// reported on failure and on halt too, because other sessions may be waiting in ClaimUnit for it.
// The exception then goes on to the statement that needed the unit.
void Executor::Initialise(const Unit& unit) {
    try {
        Call(*unit.Initialiser(), {});
    } catch (...) {
        m_interpreter.FinishInitialising(unit, false);
        throw;
    }
    m_interpreter.FinishInitialising(unit, true);
}

// --- calls

std::shared_ptr<Frame> Executor::Call(const Method& method, const std::vector<Value>& arguments) {
    // Tested before a frame is made, so the exception is raised at the caller's line. With 64
    // activations on the stack, the 65th call is refused; initialisers and triggers count as well,
    // as they run through Call.
    if (m_stack.size() >= Interpreter::kDeepestCall) {
        Raise(Predefined::CallTooDeep, "calls are nested deeper than " +
                                           std::to_string(Interpreter::kDeepestCall) + ", calling " +
                                           CalleeName(method));
    }
    // An initialiser is itself run from Ready, while its unit is still being initialised, so it
    // must not ask for the unit again. For other methods this comes before the push: an
    // initialiser then runs above the caller's frame, not above a method that has not started.
    if (!method.IsInitialiser()) Ready(method.Owner());
    auto frame = std::make_shared<Frame>(m_interpreter.NextFrameSerial(), method);
    // Parameters own the first slots in order, so an argument's index is its slot. Store does no
    // conversion here: Argument and WritePackageVariable have already fitted the values.
    for (size_t i = 0; i < arguments.size(); ++i) frame->Slot(static_cast<int32_t>(i))->Store(arguments[i]);
    m_stack.push_back(Activation{frame, {}, {}});
    m_session.Push(frame);
    // The frame goes however the call ends, also when the interpreter halts.
    struct Leave {
        Executor& executor;
        ~Leave() {
            executor.m_session.Pop();
            executor.m_stack.pop_back();
        }
    } leave{*this};
    try {
        m_observer.MethodEntered(m_session, *frame);
        const Flow flow = RunBlock(method.Body());
        // Flow::Next means the body ran off its end without a return. An initialiser has no entry
        // for a closing line in its line table, so it is left out.
        if (flow == Flow::Next && !method.IsInitialiser()) {
            // The '}' that ends the body is the last line a method runs to.
            Line(method.EndIndex());
            if (method.IsFunction()) {
                Raise(Predefined::NoResult,
                      "the function " + CalleeName(method) + " ended without returning a value");
            }
        }
    } catch (const Unwinding& unwinding) {
        // Reported from inside the catch, while Leave has not run yet, so the observer still finds
        // the frame on the session's stack. Halted is not caught here, and a halted call reports
        // no exit.
        m_observer.MethodExited(m_session, *frame, nullptr, unwinding.raised);
        throw;
    }
    // A function's result sits in the slot after its arguments: with two parameters, slots 0 and
    // 1, the result is in slot 2. A procedure has no such slot and reports null.
    m_observer.MethodExited(m_session, *frame,
                            method.IsFunction() ? frame->Slot(method.ArgumentCount()) : nullptr, nullptr);
    return frame;
}

void Executor::Argument(const ast::Expr& expression, const zemlo::Node& call, uint32_t index, Value& value) {
    // A session built-in gets its arguments unconverted; SessionBuiltin does what conversion they
    // need.
    if (IsSessionBuiltin(call.index)) {
        // The large object a procedure changes, before its other arguments run.
        if (index == 0 && value.null) {
            Raise(Predefined::BadValue,
                  zemlo::Joined(expression.NameOf(expression.Nodes()[expression.ArgumentRoot(call, 0)])) +
                      " is NULL: there is no large object to change");
        }
        return;
    }
    const Method& callee = m_program.MethodAt(static_cast<uint32_t>(call.index));
    const VariableEntry& parameter = callee.Variables()[index];
    // An out parameter starts as NULL of its own kind, whatever the caller's variable holds.
    if (parameter.mode == ParameterMode::Out) {
        value = Value::Null(parameter.type.kind);
        return;
    }
    // Converting here means a value that does not fit raises in the caller's frame, before the
    // callee has one.
    value = Checked(Convert(value, parameter.type),
                    "the parameter " + parameter.name + " of " + CalleeName(callee));
}

// Runs only after a normal return, so a call that ends in an exception leaves the caller's out and
// inout variables as they were. Writes go in argument order: a variable passed for two out
// parameters keeps the later one. Each write converts to the variable's own type and can fire
// triggers.
void Executor::CopyOut(const ast::Expr& expression, const zemlo::Node& call, const Frame& frame) {
    const Method& callee = m_program.MethodAt(static_cast<uint32_t>(call.index));
    for (uint32_t i = 0; i < call.count; ++i) {
        if (callee.Variables()[i].mode == ParameterMode::In) continue;
        WriteVariable(expression, expression.Nodes()[expression.ArgumentRoot(call, i)],
                      frame.Slot(static_cast<int32_t>(i))->Read());
    }
}

Value Executor::CallFrom(const ast::Expr& expression, const zemlo::Node& call,
                         std::vector<Value>& arguments) {
    if (IsSessionBuiltin(call.index)) return SessionBuiltin(expression, call, arguments);
    const Method& callee = m_program.MethodAt(static_cast<uint32_t>(call.index));
    const std::shared_ptr<Frame> frame = Call(callee, arguments);
    CopyOut(expression, call, *frame);
    // A procedure gives an empty Value, which the checker keeps out of any expression that needs
    // one.
    return callee.IsFunction() ? frame->Slot(callee.ArgumentCount())->Read() : Value();
}

// --- statements

void Executor::Line(int64_t codeIndex) {
    // Tested before the frame moves and before any callback, so the observer hears no further line
    // of a halted session.
    if (m_interpreter.Halting()) throw Halted{};
    Frame& frame = TopFrame();
    // The frame moves first: the callbacks below, and an exception raised by the statement, take
    // their place from it.
    frame.MoveTo(codeIndex);
    if (m_session.TakeSuspendRequest()) m_observer.SuspendRequested(m_session, frame);
    m_observer.LineReached(m_session, frame);
}

Executor::Flow Executor::RunBlock(const ast::Block& block) {
    for (const auto& statement : block.statements) {
        // A return leaves nested blocks, loops and try statements by this value, not by a throw,
        // until Call sees it.
        if (RunStatement(*statement) == Flow::Return) return Flow::Return;
    }
    return Flow::Next;
}

Executor::Flow Executor::RunStatement(const ast::Stmt& statement) {
    switch (statement.form) {
        case ast::StmtForm::Var: {
            Line(statement.codeIndex);
            const Value value =
                statement.value ? Evaluate(*statement.value) : Value::Null(statement.declared.kind);
            // DeclareFields sets field for package variables only; a local var line has a slot
            // instead. Initial values fire no triggers.
            if (statement.field) {
                // A package's var line: the initial value of a package variable.
                WritePackageVariable(*statement.field, value, false);
            } else {
                // The store happens each time the line runs, so a var without a value inside a
                // loop body is NULL again on every pass.
                TopFrame()
                    .Slot(statement.slot)
                    ->Store(Checked(Convert(value, statement.declared), statement.variable));
            }
            return Flow::Next;
        }
        case ast::StmtForm::Assign:
            Line(statement.codeIndex);
            // The right side runs to its end before the target is written. If a function in it
            // writes the same variable, the assignment overwrites that.
            WriteVariable(*statement.target, statement.target->Root(), Evaluate(*statement.value));
            return Flow::Next;
        case ast::StmtForm::Call:
            Line(statement.codeIndex);
            Evaluate(*statement.value);
            return Flow::Next;
        case ast::StmtForm::If:
            for (const ast::Branch& branch : statement.branches) {
                // Each condition is a line of its own, reached only when those before it did not
                // hold. The else part has no line.
                Line(branch.codeIndex);
                if (Holds(Evaluate(*branch.condition))) return RunBlock(branch.body);
            }
            return statement.otherwise ? RunBlock(*statement.otherwise) : Flow::Next;
        case ast::StmtForm::While:
            while (true) {
                // The line is reached before every test, the failing one included: a body that
                // runs three times shows its while line four times.
                Line(statement.codeIndex);
                if (!Holds(Evaluate(*statement.value))) return Flow::Next;
                if (RunBlock(statement.body) == Flow::Return) return Flow::Return;
            }
        case ast::StmtForm::For:
            return RunFor(statement);
        case ast::StmtForm::Try:
            return RunTry(statement);
        case ast::StmtForm::Raise: {
            Line(statement.codeIndex);
            if (!statement.exception) {
                // Raised again from its catch block, from here.
                auto again = std::make_shared<RaisedException>(*Top().handled.back());
                again->method = &TopFrame().GetMethod();
                again->codeIndex = TopFrame().CodeIndex();
                Throw(std::move(again));
            }
            const Value message = statement.value ? Evaluate(*statement.value) : Value::Null(Kind::VarChar2);
            Raise(*statement.exception, message.null ? std::string() : ToText(message));
        }
        case ast::StmtForm::Return: {
            Line(statement.codeIndex);
            if (statement.value) {
                const Method& method = TopFrame().GetMethod();
                // Fitted to the declared return type with its not-null marker, though the result's
                // slot itself may hold NULL.
                const Value result = Checked(Convert(Evaluate(*statement.value), *method.ReturnType()),
                                             "the result of " + CalleeName(method));
                TopFrame().Slot(method.ArgumentCount())->Store(result);
            }
            return Flow::Return;
        }
        case ast::StmtForm::Print:
            Line(statement.codeIndex);
            m_interpreter.Print(ToText(Evaluate(*statement.value)));
            return Flow::Next;
    }
    return Flow::Next;
}

Executor::Flow Executor::RunFor(const ast::Stmt& statement) {
    Line(statement.codeIndex);
    // The three numbers are evaluated once, before the first pass, and fitted to the loop's
    // not-null integer type, so a NULL or a number out of range raises here with the name of the
    // part at fault.
    const auto bound = [&](const ast::Expr& expression, const char* what) {
        return Checked(Convert(Evaluate(expression), statement.declared), what).integer;
    };
    const int64_t first = bound(*statement.from, "the first value of the loop");
    const int64_t last = bound(*statement.to, "the last value of the loop");
    const int64_t step = statement.step ? bound(*statement.step, "the step of the loop") : 1;
    if (step == 0) Raise(Predefined::BadValue, "the step of the loop is 0");
    // The counter lives in its cell, where a debugger may change it between lines.
    const std::shared_ptr<Cell> counter = TopFrame().Slot(statement.slot);
    counter->Store(Value::OfInteger(first));
    while (true) {
        // From 1 to 10 with step 4 the body runs for 1, 5 and 9; 13 is past 10 and ends the loop.
        // A negative step tests the other way, and a range already passed runs no body.
        const int64_t current = counter->Read().integer;
        if (step > 0 ? current > last : current < last) return Flow::Next;
        if (RunBlock(statement.body) == Flow::Return) return Flow::Return;
        const int64_t next = counter->Read().integer + step;
        // The sum is made in 64 bits, so it can be compared before it is stored. A loop up to
        // 2147483647 would go on to 2147483648, which the counter cannot hold, and ends here
        // instead.
        if (next < INT_MIN || next > INT_MAX) return Flow::Next;
        counter->Store(Value::OfInteger(next));
        // The for line is reached again with the counter already advanced; the test above then
        // reads the cell anew.
        Line(statement.codeIndex);
    }
}

Executor::Flow Executor::RunTry(const ast::Stmt& statement) {
    Top().tries.push_back(&statement);
    try {
        const Flow flow = RunBlock(statement.body);
        // Taken off before a handler is sought or run, so FindHandler offers this statement
        // nothing that its own catch blocks raise.
        Top().tries.pop_back();
        return flow;
    } catch (const Unwinding& unwinding) {
        // The frames the exception passed are gone: this statement's frame is on top again.
        Top().tries.pop_back();
        const ast::Handler* handler = HandlerOf(statement, *unwinding.raised->declaration);
        // Passes the same exception on to the next try statement outward.
        if (!handler) throw;
        Line(handler->codeIndex);
        // While the catch block runs, this entry is what a bare raise and the error built-ins
        // read; it must go on every way out, halts included.
        Top().handled.push_back(unwinding.raised);
        try {
            const Flow flow = RunBlock(handler->body);
            Top().handled.pop_back();
            return flow;
        } catch (...) {
            Top().handled.pop_back();
            throw;
        }
    }
}

// --- values

Value Executor::Checked(Conversion conversion, const std::string& what) {
    // Unwraps a conversion, or raises its refusal with the reason after the name of what refused
    // it. An empty name leaves the reason alone.
    if (conversion.Ok()) return std::move(conversion.value);
    Raise(PredefinedOf(conversion.refusal),
          what.empty() ? conversion.reason : what + ": " + conversion.reason);
}

// The program's side of an expression: frames, package variables, calls.
class Executor::Names : public zemlo::Environment {
  public:
    explicit Names(Executor& executor) : m_executor(executor) {}
    Value Read(const ast::Expr& e, const zemlo::Node& name) override {
        return m_executor.ReadVariable(e, name);
    }
    void Argument(const ast::Expr& e, const zemlo::Node& call, uint32_t index, Value& value) override {
        m_executor.Argument(e, call, index, value);
    }
    Value Call(const ast::Expr& e, const zemlo::Node& call, std::vector<Value>& arguments) override {
        return m_executor.CallFrom(e, call, arguments);
    }
    bool File(const std::string& path, zemlo::FileFacts* facts) override {
        const std::string* file = m_executor.m_program.FindFile(path);
        // A missing file is not an error here: facts->exists carries the answer, and the return
        // value is true either way. The length counts bytes.
        facts->exists = file != nullptr;
        facts->length = file ? static_cast<int64_t>(file->size()) : 0;
        return true;
    }

  private:
    Executor& m_executor;
};

Value Executor::Evaluate(const ast::Expr& expression) {
    Names names(*this);
    // Runs nested: a call inside an expression comes back to this method, with the same
    // m_evaluator, before the outer Run has returned.
    zemlo::Outcome outcome = m_evaluator.Run(expression, names);
    if (!outcome.Ok()) Raise(PredefinedOf(outcome.refusal), std::move(outcome.reason));
    return std::move(outcome.value);
}

Value Executor::ReadVariable(const ast::Expr& /*expression*/, const zemlo::Node& name) {
    if (name.binding == zemlo::Binding::Local) return TopFrame().Slot(name.index)->Read();
    const Field& field = m_program.FieldAt(static_cast<uint32_t>(name.index));
    // The first use of a package variable may run the package's initialiser, so it must come
    // before the cell is read.
    Ready(field.Owner());
    const std::shared_ptr<Cell> cell = m_interpreter.PackageVariable(field);
    m_observer.PackageVariableRead(m_session, TopFrame(), field, cell->Read());
    // Read again after the callback, so a value changed while the observer held the session is the
    // one the program gets.
    return cell->Read();
}

void Executor::WriteVariable(const ast::Expr& expression, const zemlo::Node& name, const Value& value) {
    if (name.binding == zemlo::Binding::Local) {
        Checked(TopFrame().Slot(name.index)->Assign(value), zemlo::Joined(expression.NameOf(name)));
        return;
    }
    WritePackageVariable(m_program.FieldAt(static_cast<uint32_t>(name.index)), value, true);
}

void Executor::WritePackageVariable(const Field& field, const Value& value, bool fireTriggers) {
    Ready(field.Owner());
    const std::shared_ptr<Cell> cell = m_interpreter.PackageVariable(field);
    // Converted before the event and the store: a refused value changes nothing and is not
    // reported.
    const Value next = Checked(Convert(value, field.Type()), field.QualifiedName());
    const Value old = cell->Read();
    // The observer hears of the write while the cell still holds the old value.
    m_observer.PackageVariableWritten(m_session, TopFrame(), field, old, next);
    cell->Store(next);
    if (!fireTriggers) return;
    // Triggers run after the store, in the order the model declares them, so an exception in one
    // does not undo the write. A trigger that writes its own variable calls itself, up to the call
    // depth limit.
    for (const Unit* trigger : m_program.TriggersOf(field)) {
        const Method& method = *trigger->MainMethod();
        Call(method, {Checked(Convert(old, method.Variables()[0].type), "OLD"),
                      Checked(Convert(next, method.Variables()[1].type), "NEW")});
    }
}

Value Executor::SessionBuiltin(const ast::Expr& expression, const zemlo::Node& call,
                               std::vector<Value>& arguments) {
    switch (SessionBuiltinOf(call.index)) {
        case SessionBuiltin::ErrorName:
        case SessionBuiltin::ErrorText: {
            // Only this call's catch blocks count: a procedure called from a catch block gets
            // NULL.
            if (Top().handled.empty()) return Value::Null(Kind::VarChar2);
            const RaisedException& handled = *Top().handled.back();
            return Value::OfBytes(Kind::VarChar2, SessionBuiltinOf(call.index) == SessionBuiltin::ErrorName
                                                      ? handled.declaration->qualifiedName
                                                      : handled.message);
        }
        case SessionBuiltin::Session:
            return NumberOf(m_session.Number());
        default:
            break;
    }
    // open, close, append: a large object changed in its variable.
    const zemlo::Node& target = expression.Nodes()[expression.ArgumentRoot(call, 0)];
    // The change is made on the evaluated copy and written back at the end, so the variable's type
    // and its triggers apply as in an assignment.
    Value object = std::move(arguments[0]);
    const std::string name = zemlo::Joined(expression.NameOf(target));
    switch (SessionBuiltinOf(call.index)) {
        case SessionBuiltin::Open:
            if (object.kind == Kind::BFile && !m_program.FindFile(object.bytes)) {
                Raise(Predefined::FileNotFound,
                      "the file " + object.bytes + " of " + name + " does not exist");
            }
            object.lob.open = true;
            break;
        case SessionBuiltin::Close:
            object.lob.open = false;
            break;
        default: {
            const Value& more = arguments[1];
            // Appending NULL adds nothing, yet the variable is still written below and its
            // triggers run.
            if (more.null) break;
            if (object.kind == Kind::Blob) {
                object.bytes += Checked(Convert(more, DeclaredType::Widest(Kind::Raw)), "APPEND").bytes;
            } else {
                object.bytes += FamilyOf(more.kind) == Family::Text ? more.bytes : ToText(more);
            }
        }
    }
    WriteVariable(expression, target, object);
    return Value();
}

// --- exceptions

void Executor::Raise(Predefined which, std::string message) {
    Raise(m_program.PredefinedException(which), std::move(message));
}

void Executor::Raise(const ExceptionDecl& declaration, std::string message) {
    auto raised = std::make_shared<RaisedException>();
    raised->declaration = &declaration;
    raised->message = std::move(message);
    // Without a call on the stack the exception keeps a null method and code index -1, and Throw
    // reports no event.
    if (!m_stack.empty()) {
        raised->method = &TopFrame().GetMethod();
        raised->codeIndex = TopFrame().CodeIndex();
    }
    Throw(std::move(raised));
}

void Executor::Throw(RaisedPtr raised) {
    // The handler is looked up while the stack is still whole, so the observer learns at the raise
    // whether and where it will be caught. RunTry decides with the same HandlerOf; the two must
    // agree.
    if (!m_stack.empty())
        m_observer.ExceptionRaised(m_session, TopFrame(), raised, FindHandler(*raised->declaration));
    throw Unwinding{std::move(raised)};
}

const ast::Handler* Executor::HandlerOf(const ast::Stmt& tryStatement, const ExceptionDecl& declaration) {
    // The first match in source order wins, so a catch of any exception hides those after it.
    // Declarations are compared by address, since each exception has exactly one.
    for (const ast::Handler& handler : tryStatement.handlers) {
        if (handler.any) return &handler;
        for (const ExceptionDecl* caught : handler.caught) {
            if (caught == &declaration) return &handler;
        }
    }
    return nullptr;
}

std::optional<CatchSite> Executor::FindHandler(const ExceptionDecl& declaration) const {
    // Searches from the innermost call outward, and in each call from the innermost try.
    for (auto activation = m_stack.rbegin(); activation != m_stack.rend(); ++activation) {
        for (auto tried = activation->tries.rbegin(); tried != activation->tries.rend(); ++tried) {
            if (const ast::Handler* handler = HandlerOf(**tried, declaration)) {
                // The frame's serial tells apart several calls of one recursive method.
                return CatchSite{Location{&activation->frame->GetMethod(), handler->codeIndex},
                                 activation->frame->Serial()};
            }
        }
    }
    return std::nullopt;
}

}  // namespace zsim
