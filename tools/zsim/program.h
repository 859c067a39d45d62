// The program model of a model file, as a debugger needs it: units with their signatures, display names and
// source text; methods with line and variable tables; package variables as static fields; the pseudo-classes
// of the built-in kinds; stable numeric IDs for all of them. Built once by LoadModel and never changed, so
// any thread may read it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zsim/diagnostic.h"
#include "tools/zsim/exception_decl.h"
#include "tools/zsim/language.h"
#include "tools/zsim/pseudo_object.h"
#include "tools/zsim/unit_kind.h"

namespace zsim {

namespace ast {
struct Block;
struct ModelSyntax;
}  // namespace ast

class ModelBuilder;
class Unit;

// Modifier bits as a JVM reports them.
constexpr int32_t kPublic = 0x0001;
constexpr int32_t kPrivate = 0x0002;
constexpr int32_t kStatic = 0x0008;
constexpr int32_t kFinal = 0x0010;

// One entry of a line table: a code index and the line of the unit's source text it runs.
struct LineEntry {
    int64_t codeIndex = 0;
    int32_t line = 0;
};

// One entry of a variable table.
struct VariableEntry {
    std::string name;       // AMOUNT; "_return" for a function's result
    std::string signature;  // its kind's pseudo-class: L$Ruvano/Builtin/NUMBER;
    int64_t codeIndex = 0;  // the first code index of its scope
    int32_t length = 0;     // the number of code indexes of its scope
    int32_t slot = 0;
    bool argument = false;
    ParameterMode mode = ParameterMode::In;  // of an argument
    DeclaredType type;
};

// A procedure, function, trigger or block body, a routine of a package body, or a package's initialiser
// (named "<clinit>", it runs the package's var lines when a session first uses the package).
//
// Code indexes count the method's executable lines from 0: every statement line, each "else if" and
// "catch" line, and the '}' that ends the method's body (where a procedure that runs to its end stops
// last). An initialiser runs only its var lines.
class Method {
  public:
    uint64_t Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    // A JVM method descriptor: (L$Ruvano/Builtin/NUMBER;)L$Ruvano/Builtin/NUMBER;
    const std::string& Signature() const { return m_signature; }
    int32_t Modifiers() const { return m_modifiers; }
    const Unit& Owner() const { return *m_owner; }
    bool IsInitialiser() const { return m_initialiser; }

    // Ordered by code index, one entry per code index.
    const std::vector<LineEntry>& Lines() const { return m_lines; }
    int64_t StartIndex() const { return 0; }
    int64_t EndIndex() const { return static_cast<int64_t>(m_lines.size()) - 1; }
    // The line of a code index, -1 outside the method.
    int32_t LineOf(int64_t codeIndex) const;
    // The first code index on a line, -1 when the line runs nothing of this method.
    int64_t CodeIndexOf(int32_t line) const;

    // The arguments (slots 0 to ArgumentCount()-1) first, then a function's "_return" entry, then the
    // locals in the order of their declarations. Every entry has a slot of its own.
    const std::vector<VariableEntry>& Variables() const { return m_variables; }
    int32_t ArgumentCount() const { return m_argumentCount; }
    int32_t SlotCount() const { return static_cast<int32_t>(m_variables.size()); }
    bool IsFunction() const { return m_function; }
    // A function's declared result, not-null marker included; null for other methods.
    const DeclaredType* ReturnType() const { return m_function ? &m_returnType : nullptr; }
    // The "_return" entry of a function, null otherwise.
    const VariableEntry* Result() const {
        return m_function ? &m_variables[static_cast<size_t>(m_argumentCount)] : nullptr;
    }

    // The statements, for the interpreter.
    const ast::Block& Body() const { return *m_body; }
    // The method's place among the program's methods (Program::MethodAt).
    uint32_t Index() const { return m_index; }

  private:
    friend class ModelBuilder;

    uint64_t m_id = 0;
    uint32_t m_index = 0;
    std::string m_name;
    std::string m_signature;
    int32_t m_modifiers = kPublic | kStatic;
    const Unit* m_owner = nullptr;
    bool m_initialiser = false;
    bool m_function = false;
    DeclaredType m_returnType;
    std::vector<LineEntry> m_lines;
    std::vector<VariableEntry> m_variables;
    int32_t m_argumentCount = 0;
    const ast::Block* m_body = nullptr;
};

// A package variable: a static field of its package (public) or package body (private).
class Field {
  public:
    uint64_t Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    const std::string& Signature() const { return m_signature; }
    const DeclaredType& Type() const { return m_type; }
    int32_t Modifiers() const { return m_modifiers; }
    const Unit& Owner() const { return *m_owner; }
    // "APP.SHOP.TAX_RATE"
    const std::string& QualifiedName() const { return m_qualifiedName; }
    // The field's place among the program's package variables (Program::FieldAt).
    uint32_t Index() const { return m_index; }

  private:
    friend class ModelBuilder;

    uint64_t m_id = 0;
    uint32_t m_index = 0;
    std::string m_name;
    std::string m_qualifiedName;
    std::string m_signature;
    DeclaredType m_type;
    int32_t m_modifiers = kPublic | kStatic;
    const Unit* m_owner = nullptr;
};

class Unit {
  public:
    uint64_t Id() const { return m_id; }
    UnitKind Kind() const { return m_kind; }
    // The names from the schema down: {"APP", "CALC_TOTAL"}; a local unit adds its own: {"APP", "CALC_TOTAL",
    // "INNER"}. An unnamed block is ANONYMOUS.BLOCK_1, BLOCK_2, ... in the order of the file.
    const std::vector<std::string>& Path() const { return m_path; }
    const std::string& Schema() const { return m_path.front(); }
    const std::string& Name() const { return m_path.back(); }
    // L$Ruvano/Procedure/APP/CALC_TOTAL; (a local unit: L$Ruvano/Function/APP/CALC_TOTAL/INNER;)
    const std::string& Signature() const { return m_signature; }
    // APP.CALC_TOTAL; a local unit's own name alone, INNER.
    const std::string& DisplayName() const { return m_displayName; }
    int32_t Modifiers() const { return kPublic | kFinal; }

    // The unit's text exactly as the model file has it, from the start of its header line to the end of
    // its closing line. Line numbers of the unit count from 1 at its header line.
    const std::string& SourceText() const { return m_sourceText; }
    // The line of the model file where the unit's text begins.
    int32_t FirstFileLine() const { return m_firstFileLine; }

    // A procedure, function, trigger or block has one method (MainMethod); a package body one per routine,
    // and a package or package body an initialiser when it has var lines.
    const std::vector<std::unique_ptr<Method>>& Methods() const { return m_methods; }
    const Method* MainMethod() const { return m_main; }
    const Method* Initialiser() const { return m_initialiser; }
    const Method* FindMethod(std::string_view name) const;
    const std::vector<std::unique_ptr<Field>>& Fields() const { return m_fields; }
    const std::vector<const ExceptionDecl*>& Exceptions() const { return m_exceptions; }

    const Unit* Owner() const { return m_owner; }  // a local unit's enclosing unit
    const std::vector<const Unit*>& Nested() const { return m_nested; }
    const Unit* Package() const { return m_package; }        // a package body's package
    const Unit* PackageBody() const { return m_body; }       // a package's body
    const Field* WatchedField() const { return m_watched; }  // a trigger's package variable

  private:
    friend class ModelBuilder;

    uint64_t m_id = 0;
    UnitKind m_kind = UnitKind::Procedure;
    std::vector<std::string> m_path;
    std::string m_signature;
    std::string m_displayName;
    std::string m_sourceText;
    int32_t m_firstFileLine = 0;
    std::vector<std::unique_ptr<Method>> m_methods;
    const Method* m_main = nullptr;
    const Method* m_initialiser = nullptr;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<const ExceptionDecl*> m_exceptions;
    const Unit* m_owner = nullptr;
    std::vector<const Unit*> m_nested;
    const Unit* m_package = nullptr;
    const Unit* m_body = nullptr;
    const Field* m_watched = nullptr;
};

// A point in a method: where a frame stands, where an exception is caught.
struct Location {
    const Method* method = nullptr;
    int64_t codeIndex = -1;

    int32_t Line() const { return method ? method->LineOf(codeIndex) : -1; }
};

// A built-in kind's pseudo-class with the IDs of it and its fields.
struct PseudoClass {
    zsim::Kind kind = zsim::Kind::VarChar2;
    uint64_t id = 0;
    std::string signature;
    struct Field {
        uint64_t id = 0;
        PseudoFieldInfo info;
    };
    std::vector<Field> fields;
};

class Program : public FileStore {
  public:
    ~Program() override;

    const std::string& FileName() const { return m_fileName; }
    // Every unit, local units after their owners, in the order of the file.
    const std::vector<const Unit*>& Units() const { return m_unitList; }
    // What a session runs: the model's blocks in the order of the file.
    const std::vector<const Unit*>& Entry() const { return m_entry; }

    const Unit* FindUnit(uint64_t id) const;
    const Unit* FindUnitBySignature(std::string_view signature) const;
    const Method* FindMethod(uint64_t id) const;
    const Field* FindField(uint64_t id) const;
    // By the index an expression's checker bound them with.
    const Method& MethodAt(uint32_t index) const { return *m_methodList[index]; }
    const Field& FieldAt(uint32_t index) const { return *m_fieldList[index]; }

    // The pseudo-classes in kind order (IDs 1 to 26 are the kinds' numbers).
    const std::vector<PseudoClass>& PseudoClasses() const { return m_pseudoClasses; }
    const PseudoClass& PseudoClassOf(zsim::Kind kind) const {
        return m_pseudoClasses[static_cast<size_t>(kind) - 1];
    }

    const ExceptionDecl& PredefinedException(Predefined which) const {
        return *m_predefined[static_cast<size_t>(which)];
    }
    // Every exception: the predefined ones, then the declared ones in the order of the file.
    const std::vector<const ExceptionDecl*>& Exceptions() const { return m_exceptionList; }

    // The triggers that run after each write of a package variable, in the order of the file.
    const std::vector<const Unit*>& TriggersOf(const Field& field) const;

    // The server's files ("file" lines of the model).
    const std::string* FindFile(const std::string& path) const override;

    // The syntax tree the methods run.
    const ast::ModelSyntax& Syntax() const { return *m_syntax; }

  private:
    friend class ModelBuilder;
    Program();

    std::string m_fileName;
    std::unique_ptr<ast::ModelSyntax> m_syntax;
    std::vector<std::unique_ptr<Unit>> m_units;
    std::vector<const Unit*> m_unitList;
    std::vector<const Unit*> m_entry;
    std::map<uint64_t, const Unit*> m_unitsById;
    std::map<std::string, const Unit*, std::less<>> m_unitsBySignature;
    std::map<uint64_t, const Method*> m_methodsById;
    std::map<uint64_t, const Field*> m_fieldsById;
    std::vector<const Method*> m_methodList;
    std::vector<const Field*> m_fieldList;
    std::vector<PseudoClass> m_pseudoClasses;
    std::vector<std::unique_ptr<ExceptionDecl>> m_exceptions;
    std::vector<const ExceptionDecl*> m_predefined;
    std::vector<const ExceptionDecl*> m_exceptionList;
    std::map<const Field*, std::vector<const Unit*>> m_triggers;
    std::map<std::string, std::string> m_files;
};

struct LoadResult {
    std::unique_ptr<Program> program;  // null when the model has an error
    Diagnostic error;
};

// Reads, checks and models a model file. Any bytes are safe to pass: a fault is answered as a Diagnostic,
// never thrown. `fileName` names the file in messages.
LoadResult LoadModel(std::string_view bytes, const std::string& fileName);

// The largest model file read.
constexpr size_t kLargestModel = 16 * 1024 * 1024;

}  // namespace zsim
