// The syntax tree of a model file. The parser builds it; the checker resolves every name in it and gives
// each executable line its code index; the interpreter walks it. After checking it never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/zsim/language.h"
#include "tools/zsim/unit_kind.h"

namespace zsim {

class Field;
class Method;
struct ExceptionDecl;

namespace ast {

using Position = zemlo::Position;
// A qualified name as written: APP.SHOP.TAX_RATE is {"APP", "SHOP", "TAX_RATE"}.
using Name = zemlo::Name;
using zemlo::Joined;
// An expression: the language's, flat in postfix order. The checker binds its names to a frame's slots
// (zemlo::Binding::Local) and to the program's package variables (zemlo::Binding::Global, the field's
// index), and its calls to the program's routines and zsim's own built-ins (zemlo::Binding::Environment).
using Expr = zemlo::Expression;

struct TypeSyntax {
    Kind kind = Kind::VarChar2;
    std::vector<int64_t> attributes;
    bool notNull = false;
    Position position;
};

struct Stmt;

struct Block {
    std::vector<std::unique_ptr<Stmt>> statements;
    Position close;  // the '}' that ends it
};

// One "if" or "else if" line with its block.
struct Branch {
    std::unique_ptr<Expr> condition;
    Block body;
    Position position;
    int64_t codeIndex = -1;
    int32_t line = 0;  // of the unit
};

// One "catch" line with its block.
struct Handler {
    std::vector<Name> names;
    bool any = false;
    Block body;
    Position position;
    int64_t codeIndex = -1;
    int32_t line = 0;
    std::vector<const ExceptionDecl*> caught;  // resolved
};

enum class StmtForm { Var, Assign, Call, If, While, For, Try, Raise, Return, Print };

struct Stmt {
    StmtForm form = StmtForm::Print;
    Position position;
    int64_t codeIndex = -1;  // every statement but Try runs as a line of its own
    int32_t line = 0;        // of the unit

    // Var, For: the variable
    std::string variable;
    TypeSyntax type;
    DeclaredType declared;         // resolved
    int32_t slot = -1;             // resolved: a local's slot
    const Field* field = nullptr;  // resolved: a package's var line sets this package variable

    std::unique_ptr<Expr> target;  // Assign: a Name
    // Var: the initial value; Assign: the value; Call: the call; While: the condition; Raise: the message;
    // Return: the result; Print: what is printed.
    std::unique_ptr<Expr> value;
    std::unique_ptr<Expr> from, to, step;  // For

    std::vector<Branch> branches;      // If: the "if" and each "else if"
    std::unique_ptr<Block> otherwise;  // If: the "else"
    Block body;                        // While, For, Try
    std::vector<Handler> handlers;     // Try

    Name exceptionName;                        // Raise; empty raises the handled exception again
    const ExceptionDecl* exception = nullptr;  // resolved
};

struct Parameter {
    std::string name;
    ParameterMode mode = ParameterMode::In;
    TypeSyntax type;
    Position position;
};

struct ExceptionSyntax {
    std::string name;
    Position position;
};

struct UnitSyntax;

// The source of one method: a procedure, function, trigger or block, or a routine of a package body.
struct RoutineSyntax {
    bool function = false;
    std::string name;
    Position position;
    std::vector<Parameter> parameters;
    std::optional<TypeSyntax> returns;
    Block body;
    std::vector<std::unique_ptr<UnitSyntax>> nested;  // local units declared in the body
    std::vector<ExceptionSyntax> exceptions;          // exceptions declared in the body
};

struct UnitSyntax {
    UnitKind kind = UnitKind::Procedure;
    Name name;  // SCHEMA, NAME; a nested unit's own name alone; empty for an unnamed block
    Position position;
    int firstLine = 0;       // of the file: the header line
    int lastLine = 0;        // the line of the closing '}'
    size_t beginOffset = 0;  // the unit's source text: from the header line's start
    size_t endOffset = 0;    // to the end of the closing line

    RoutineSyntax main;  // procedure, function, trigger, block
    Name watched;        // trigger: the package variable it watches
    Position watchedPosition;

    Block variables;                          // package, package body: "var" lines
    std::vector<ExceptionSyntax> exceptions;  // package, package body
    std::vector<RoutineSyntax> routines;      // package body
};

// A file of the simulated server: what a BFILE reads.
struct FileSyntax {
    std::string path;  // "DIR/name"
    std::string content;
    Position position;
};

struct ModelSyntax {
    std::vector<std::unique_ptr<UnitSyntax>> units;
    std::vector<FileSyntax> files;
};

}  // namespace ast
}  // namespace zsim
