// Checks a parsed model and builds its program model: resolves every name, fits literals to their kinds,
// checks kinds across assignments, calls and operators, and gives each method its line and variable tables.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zsim/ast.h"
#include "tools/zsim/program.h"
#include "tools/zsim/session_builtins.h"

namespace zsim {

// Holds the working state of one build, from syntax tree to finished Program, and gives the result
// to the caller of Build. The private methods fall into two groups: some create units, methods and
// signatures and enter them under their names, the others check bodies and expressions, passing
// along a Context with what the current method's statements see. The lookup maps are shared by
// both groups, so a name has to be entered before a check can find it. They hold plain pointers
// and own nothing.
class ModelBuilder {
  public:
    // Takes ownership of the tree but only views the text: whatever `source` points into has to
    // outlive the builder, as m_source keeps the view and no copy.
    ModelBuilder(std::unique_ptr<ast::ModelSyntax> syntax, std::string_view source, std::string fileName);
    ~ModelBuilder();

    // Throws ModelError at the first fault.
    std::unique_ptr<Program> Build();

  private:
    struct Local {
        int32_t slot = 0;
        DeclaredType type;
        bool loop = false;
        ast::Position position;
    };
    // What the statements of one method see while they are checked.
    struct Context;

    // Units and their names
    Unit* NewUnit(ast::UnitSyntax& syntax, Unit* owner);
    void NameUnit(Unit* unit, const ast::UnitSyntax& syntax);
    void DeclareExceptions(Unit* unit, const std::vector<ast::ExceptionSyntax>& declarations);
    void DeclareFields(Unit* unit, ast::UnitSyntax& syntax);
    void ResolveTrigger(Unit* unit, const ast::UnitSyntax& syntax);
    Method* NewMethod(Unit* unit, const std::string& name, ast::Position position);
    void DeclareRoutine(Unit* unit, ast::RoutineSyntax& routine, bool main);
    void DeclareInitialiser(Unit* unit, ast::UnitSyntax& syntax);
    void FinishSignature(Method* method);
    DeclaredType TypeOf(const ast::TypeSyntax& syntax);

    // Bodies
    void CheckMethod(Method* method, const ast::Block& body, bool initialiser);
    void CheckBlock(Context& context, const ast::Block& block, bool methodBody);
    void CheckStatement(Context& context, ast::Stmt& statement);
    void CheckVar(Context& context, ast::Stmt& statement);
    void CheckInitialiserVar(Context& context, ast::Stmt& statement);
    int64_t NewLine(Context& context, ast::Position position, int32_t* line);
    void Declare(Context& context, const std::string& name, const DeclaredType& type, bool loop,
                 ast::Position position, int64_t codeIndex, int32_t* slot);

    // Expressions and names
    class Names;
    void CheckExpression(Context& context, ast::Expr& expression, bool wantValue = true);
    void CheckCondition(Context& context, ast::Expr& expression, const char* what);
    void CheckAssignable(ast::Expr& expression, uint32_t node, const DeclaredType& type,
                         const std::string& what);
    void ResolveVariable(Context& context, ast::Expr& expression, uint32_t node);
    const Local* FindLocal(const Context& context, const std::string& name) const;
    void CheckWritable(const Context& context, const ast::Expr& expression, uint32_t node) const;
    bool CheckCall(Context& context, ast::Expr& expression, uint32_t node, bool wantValue);
    void CheckSessionBuiltin(Context& context, ast::Expr& expression, uint32_t node,
                             const SessionBuiltinInfo& info, bool wantValue);
    // A callee can be reported in two ways, as the Method returned or as a SessionBuiltinInfo
    // through `builtin`, so a caller has to look at both.
    const Method* FindCallee(Context& context, const ast::Expr& expression, const zemlo::Node& call,
                             const SessionBuiltinInfo** builtin);
    const ExceptionDecl* FindException(Context& context, const ast::Name& name, ast::Position position);
    const Unit* FindPackage(const std::string& name) const;

    std::unique_ptr<Program> m_program;
    std::string_view m_source;
    uint64_t m_nextId = 1;
    std::map<std::string, const Unit*> m_callables;  // procedures, functions, triggers, blocks by SCHEMA.NAME
    // Kept apart from m_bodies because a package and its body carry the same SCHEMA.NAME: in one
    // map, the key APP.BILLING could hold only one of the two.
    std::map<std::string, Unit*> m_packages;         // by SCHEMA.NAME
    std::map<std::string, Unit*> m_bodies;
    std::map<std::string, const ExceptionDecl*> m_exceptionsByName;  // by qualified name
    // This map and the next are keyed by address, so iterating them gives an order that can differ
    // from run to run. Use them for lookup, not to number or list anything.
    std::map<const Unit*, ast::UnitSyntax*> m_syntaxOf;
    std::map<const Method*, const ast::RoutineSyntax*> m_routineOf;
    int m_unnamedBlocks = 0;
};

}  // namespace zsim
