/*
 * Turns a parsed model into a checked Program, in passes whose order matters: units and names,
 * then exceptions, package variables and routine signatures, and only then the bodies, so a body
 * may use what is declared further down. The results go into the syntax tree itself, as slots,
 * code indexes, bindings and caught exceptions, which the executor reads instead of looking names
 * up again. The walk over the statements also fills each method's line and variable tables. One ID
 * counter and the maps by name are shared by the passes, and the first error ends the build with a
 * ModelError.
 */
#include "tools/zsim/model_builder.h"

#include <utility>

#include "language/checker.h"

namespace zsim {

using ast::Joined;
using ast::Position;

namespace {

// Does not return, so the code after a failed check may rely on the condition without an else.
[[noreturn]] void Fail(Position position, const std::string& message) {
    throw ModelError(position.line, position.column, message);
}

std::string KindPhrase(Kind kind) {
    return WithArticle(kind);
}

// "a NUMBER(12, 2)"
std::string TypePhrase(const DeclaredType& type) {
    const std::string bare = WithArticle(type.kind);
    // Keeps the article up to and including the space, "a " of "a NUMBER", and puts the type's
    // full name with its attributes after it.
    return bare.substr(0, bare.find(' ') + 1) + type.Name();
}

// The start of a unit's class signature, in the JVM's form. NameUnit adds the path with slashes
// and the closing semicolon, such as APP/SHOP; for APP.SHOP.
const char* PrefixOf(UnitKind kind) {
    switch (kind) {
        case UnitKind::Procedure:
            return "L$Ruvano/Procedure/";
        case UnitKind::Function:
            return "L$Ruvano/Function/";
        case UnitKind::Package:
            return "L$Ruvano/Package/";
        case UnitKind::PackageBody:
            return "L$Ruvano/PackageBody/";
        case UnitKind::Trigger:
            return "L$Ruvano/Trigger/";
        case UnitKind::Block:
            return "L$Ruvano/Block/";
    }
    return "L$Ruvano/";
}

bool IsLargeObject(Kind kind) {
    return InfoOf(kind).largeObject;
}

}  // namespace

// What the statements of one method see while they are checked.
struct ModelBuilder::Context {
    Method* method = nullptr;
    const Unit* unit = nullptr;  // the method's owner
    bool initialiser = false;
    // Innermost scope last. The outermost one holds the parameters, so a body's own block starts
    // at the second.
    std::vector<std::map<std::string, Local>> scopes;
    // Pushed and popped in step with scopes. The closing block needs it to set how long each
    // variable is visible, as the variable table itself keeps entries after their scope has gone.
    std::vector<std::vector<size_t>> scopeEntries;  // the variable-table entries each scope declared
    // Above 0 while a catch block is being checked, where a raise without a name is allowed.
    int catchDepth = 0;
    std::set<const Field*> declaredFields;  // an initialiser sees the package variables declared before
};

ModelBuilder::ModelBuilder(std::unique_ptr<ast::ModelSyntax> syntax, std::string_view source,
                           std::string fileName)
    : m_program(new Program()), m_source(source) {
    // The program takes the syntax tree over, because its methods point to their bodies in it for
    // as long as the program runs.
    m_program->m_syntax = std::move(syntax);
    m_program->m_fileName = std::move(fileName);
}

ModelBuilder::~ModelBuilder() = default;

std::unique_ptr<Program> ModelBuilder::Build() {
    Program& program = *m_program;
    ast::ModelSyntax& syntax = *program.m_syntax;

    // The pseudo-classes take IDs 1 to 26, their kinds' numbers; their fields follow.
    m_nextId = kKindCount + 1;
    for (int k = 1; k <= kKindCount; ++k) {
        PseudoClass pseudo;
        pseudo.kind = static_cast<Kind>(k);
        pseudo.id = static_cast<uint64_t>(k);
        pseudo.signature = InfoOf(pseudo.kind).signature;
        for (const PseudoFieldInfo& declared : PseudoClassFields(pseudo.kind))
            pseudo.fields.push_back({m_nextId++, declared});
        program.m_pseudoClasses.push_back(std::move(pseudo));
    }
    // Pushed in the enum's order, so a place in m_predefined equals the Predefined value. They are
    // known by bare names, which cannot clash with declared exceptions, whose keys contain a dot.
    for (int p = 0; p < kPredefinedCount; ++p) {
        auto declaration = std::make_unique<ExceptionDecl>();
        declaration->id = m_nextId++;
        declaration->name = declaration->qualifiedName = PredefinedName(static_cast<Predefined>(p));
        m_exceptionsByName[declaration->name] = declaration.get();
        program.m_predefined.push_back(declaration.get());
        program.m_exceptionList.push_back(declaration.get());
        program.m_exceptions.push_back(std::move(declaration));
    }

    for (const ast::FileSyntax& file : syntax.files) {
        // The converted path is the key, so two spellings that convert to the same locator count
        // as one file declared twice.
        const Conversion locator = FromText(file.path, DeclaredType::Standard(Kind::BFile));
        if (!locator.Ok()) Fail(file.position, "a file's path is DIRECTORY/name, like \"DOCS/terms.txt\"");
        if (!program.m_files.emplace(locator.value.bytes, file.content).second) {
            Fail(file.position, "the file " + locator.value.bytes + " is declared twice");
        }
    }

    // NewUnit also adds the local units, each after its owner, so the passes below meet them in
    // the same list.
    for (auto& unitSyntax : syntax.units) NewUnit(*unitSyntax, nullptr);
    // Done once every unit has a name, so package and body may stand in either order. A body
    // without a package is allowed and keeps a null m_package.
    for (auto& [name, body] : m_bodies) {
        auto pkg = m_packages.find(name);
        if (pkg != m_packages.end()) {
            body->m_package = pkg->second;
            pkg->second->m_body = body;
        }
    }
    // Declarations before bodies, so that every body sees every unit, routine, variable and exception.
    for (auto& unit : program.m_units) {
        const ast::UnitSyntax& unitSyntax = *m_syntaxOf[unit.get()];
        // Packages and bodies hold exceptions at unit level; the other units hold them in their
        // main routine.
        if (unit->m_kind == UnitKind::Package || unit->m_kind == UnitKind::PackageBody) {
            DeclareExceptions(unit.get(), unitSyntax.exceptions);
        } else {
            DeclareExceptions(unit.get(), unitSyntax.main.exceptions);
        }
    }
    // Packages go first wherever they stand in the model: DeclareFields tests a body's names
    // against its package's fields, which must exist by then.
    for (auto& unit : program.m_units) {
        if (unit->m_kind == UnitKind::Package) DeclareFields(unit.get(), *m_syntaxOf[unit.get()]);
    }
    for (auto& unit : program.m_units) {
        if (unit->m_kind == UnitKind::PackageBody) {
            DeclareFields(unit.get(), *m_syntaxOf[unit.get()]);
        }
    }
    for (auto& unit : program.m_units) {
        ast::UnitSyntax& unitSyntax = *m_syntaxOf[unit.get()];
        switch (unit->m_kind) {
            case UnitKind::Package:
                DeclareInitialiser(unit.get(), unitSyntax);
                break;
            case UnitKind::PackageBody:
                DeclareInitialiser(unit.get(), unitSyntax);
                for (ast::RoutineSyntax& routine : unitSyntax.routines)
                    DeclareRoutine(unit.get(), routine, false);
                break;
            case UnitKind::Trigger:
                // The watched variable must be known before the routine is declared, since OLD and
                // NEW take its type.
                ResolveTrigger(unit.get(), unitSyntax);
                DeclareRoutine(unit.get(), unitSyntax.main, true);
                break;
            default:
                DeclareRoutine(unit.get(), unitSyntax.main, true);
        }
    }
    // By now all signatures and fields exist, so a call or a variable resolves whether its
    // declaration stands above or below.
    for (auto& unit : program.m_units) {
        for (auto& method : unit->m_methods) {
            if (method->m_initialiser) {
                CheckMethod(method.get(), m_syntaxOf[unit.get()]->variables, true);
            } else {
                CheckMethod(method.get(), m_routineOf[method.get()]->body, false);
            }
        }
    }

    // The lookup tables are filled only after all checks have passed. Blocks enter m_entry in the
    // order of the model, which is the order a session runs them.
    for (auto& unit : program.m_units) {
        program.m_unitList.push_back(unit.get());
        program.m_unitsById[unit->m_id] = unit.get();
        program.m_unitsBySignature[unit->m_signature] = unit.get();
        if (unit->m_kind == UnitKind::Block) program.m_entry.push_back(unit.get());
        for (auto& method : unit->m_methods) program.m_methodsById[method->m_id] = method.get();
        for (auto& field : unit->m_fields) program.m_fieldsById[field->m_id] = field.get();
    }
    if (program.m_entry.empty()) {
        throw ModelError(0, 0,
                         "the model has no block: a session runs the model's blocks, so write at least one");
    }
    // Gives the program away, so a builder can build only once.
    return std::move(m_program);
}

// --- units

Unit* ModelBuilder::NewUnit(ast::UnitSyntax& syntax, Unit* owner) {
    auto unit = std::make_unique<Unit>();
    Unit* u = unit.get();
    u->m_id = m_nextId++;
    u->m_kind = syntax.kind;
    u->m_owner = owner;
    // The base for the line numbers below, which count from the unit's own first line and not from
    // the model's.
    u->m_firstFileLine = syntax.firstLine;
    u->m_sourceText = std::string(m_source.substr(syntax.beginOffset, syntax.endOffset - syntax.beginOffset));
    m_syntaxOf[u] = &syntax;
    // The unit itself does not move when the list grows, so the plain pointer stays valid in the
    // maps and in other units.
    m_program->m_units.push_back(std::move(unit));
    NameUnit(u, syntax);
    // Joined to its owner only after NameUnit, which searches the owner's local units for the same
    // name and would otherwise find this one.
    if (owner) owner->m_nested.push_back(u);
    // Comes last because a local unit's path extends its owner's, which NameUnit has just set.
    for (auto& nested : syntax.main.nested) NewUnit(*nested, u);
    return u;
}

void ModelBuilder::NameUnit(Unit* unit, const ast::UnitSyntax& syntax) {
    if (unit->m_owner) {
        // Local units are compared only with those of the same owner; two procedures may each have
        // one of the same name.
        for (const Unit* sibling : unit->m_owner->m_nested) {
            if (sibling->Name() == syntax.name.back()) {
                Fail(syntax.position, "the local unit " + syntax.name.back() + " is declared twice in " +
                                          Joined(unit->m_owner->m_path));
            }
        }
        unit->m_path = unit->m_owner->m_path;
        unit->m_path.push_back(syntax.name.back());
    } else if (syntax.name.empty()) {
        // Unnamed blocks are numbered from 1 in source order. The made-up name goes through the
        // duplicate test below like a written one.
        unit->m_path = {"ANONYMOUS", "BLOCK_" + std::to_string(++m_unnamedBlocks)};
    } else {
        unit->m_path = syntax.name;
    }
    const std::string qualified = Joined(unit->m_path);
    std::string rest;
    // The path APP, SHOP gives "APP/SHOP": a slash goes before every part but the first.
    for (const std::string& part : unit->m_path) rest += (rest.empty() ? "" : "/") + part;
    unit->m_signature = std::string(PrefixOf(unit->m_kind)) + rest + ";";
    // A local unit shows its own name; every other unit its schema and name.
    unit->m_displayName = unit->m_path.size() > 2 ? unit->m_path.back() : qualified;

    // A local unit enters none of the maps by name; calls reach it only through its owner.
    if (unit->m_owner) return;
    const auto earlier = [&](const Unit* other) {
        Fail(syntax.position, qualified + " is declared already, as the " + UnitKindName(other->m_kind) +
                                  " on line " + std::to_string(other->m_firstFileLine));
    };
    auto callable = m_callables.find(qualified);
    auto package = m_packages.find(qualified);
    auto body = m_bodies.find(qualified);
    // One name may be used once over all kinds, with a single exception: a package and a package
    // body may share it.
    switch (unit->m_kind) {
        case UnitKind::Package:
            if (callable != m_callables.end()) earlier(callable->second);
            if (package != m_packages.end()) earlier(package->second);
            m_packages[qualified] = unit;
            break;
        case UnitKind::PackageBody:
            // No test against m_packages here: having the same name is what joins a body to its
            // package in Build.
            if (callable != m_callables.end()) earlier(callable->second);
            if (body != m_bodies.end()) earlier(body->second);
            m_bodies[qualified] = unit;
            break;
        // Procedures, functions, triggers and blocks share one map, so FindCallee has to look at
        // the kind of what it finds.
        default:
            if (callable != m_callables.end()) earlier(callable->second);
            if (package != m_packages.end()) earlier(package->second);
            if (body != m_bodies.end()) earlier(body->second);
            m_callables[qualified] = unit;
    }
}

void ModelBuilder::DeclareExceptions(Unit* unit, const std::vector<ast::ExceptionSyntax>& declarations) {
    // A package and its body declare their exceptions under the package's name.
    for (const ast::ExceptionSyntax& declaration : declarations) {
        // Package and body have the same path, so a name declared in both is found as a duplicate,
        // while the same name in two packages is not.
        const std::string qualified = Joined(unit->m_path) + "." + declaration.name;
        if (m_exceptionsByName.count(qualified))
            Fail(declaration.position, "the exception " + qualified + " is declared twice");
        auto exception = std::make_unique<ExceptionDecl>();
        exception->id = m_nextId++;
        exception->name = declaration.name;
        exception->qualifiedName = qualified;
        exception->owner = unit;
        exception->line = declaration.position.line - unit->m_firstFileLine + 1;
        m_exceptionsByName[qualified] = exception.get();
        unit->m_exceptions.push_back(exception.get());
        m_program->m_exceptionList.push_back(exception.get());
        // Moved last, since the plain pointers stored above are taken from it first; the program
        // owns the object.
        m_program->m_exceptions.push_back(std::move(exception));
    }
}

DeclaredType ModelBuilder::TypeOf(const ast::TypeSyntax& syntax) {
    DeclaredType type;
    std::string why;
    // Make either fills the type or says why the attributes are not possible, and that reason
    // becomes the error at the type's position.
    if (!DeclaredType::Make(syntax.kind, syntax.attributes, !syntax.notNull, &type, &why))
        Fail(syntax.position, why);
    return type;
}

void ModelBuilder::DeclareFields(Unit* unit, ast::UnitSyntax& syntax) {
    const Unit* pkg = unit->m_package;
    for (auto& statement : syntax.variables.statements) {
        const std::string& name = statement->variable;
        // A package body may not repeat a variable of its package either, because inside the body
        // both go by their bare names. For a package, or a body without one, pkg is null.
        for (const Unit* holder : {static_cast<const Unit*>(unit), pkg}) {
            if (!holder) continue;
            for (const auto& field : holder->m_fields) {
                if (field->m_name == name) {
                    Fail(statement->position, "the package variable " + name + " is declared already in " +
                                                  Joined(holder->m_path));
                }
            }
        }
        auto field = std::make_unique<Field>();
        field->m_id = m_nextId++;
        field->m_name = name;
        field->m_qualifiedName = Joined(unit->m_path) + "." + name;
        field->m_type = TypeOf(statement->type);
        field->m_signature = field->m_type.Signature();
        // A package's variables are public, a body's private; ResolveVariable keeps the same rule
        // for the model's code. All are static, as the sessions share one cell for each.
        field->m_modifiers = (unit->m_kind == UnitKind::Package ? kPublic : kPrivate) | kStatic;
        field->m_owner = unit;
        // A package variable is NULL until its var line runs, so a not-null one without a value
        // would have nothing valid to hold.
        if (!field->m_type.canBeNull && !statement->value) {
            Fail(statement->position, "the not-null package variable " + name + " needs an initial value");
        }
        statement->declared = field->m_type;
        // The link from the var line to its variable. The executor takes a var statement for a
        // package variable just because this is set.
        statement->field = field.get();
        // Taken before the push, so it is the field's place in m_fieldList. Expression nodes store
        // this number, so the list's order must not change afterwards.
        field->m_index = static_cast<uint32_t>(m_program->m_fieldList.size());
        m_program->m_fieldList.push_back(field.get());
        unit->m_fields.push_back(std::move(field));
    }
}

const Unit* ModelBuilder::FindPackage(const std::string& name) const {
    auto it = m_packages.find(name);
    if (it != m_packages.end()) return it->second;
    // A body that stands without a package still counts, so that a call of its bare name gets the
    // message about packages.
    auto body = m_bodies.find(name);
    return body != m_bodies.end() ? body->second : nullptr;
}

void ModelBuilder::ResolveTrigger(Unit* unit, const ast::UnitSyntax& syntax) {
    const std::string written = Joined(syntax.watched);
    if (syntax.watched.size() == 3) {
        const std::string package = syntax.watched[0] + "." + syntax.watched[1];
        // Both holders are searched, so a trigger may watch a private variable of a package body
        // as well.
        for (const Unit* holder :
             {static_cast<const Unit*>(m_packages.count(package) ? m_packages[package] : nullptr),
              static_cast<const Unit*>(m_bodies.count(package) ? m_bodies[package] : nullptr)}) {
            if (!holder) continue;
            for (const auto& field : holder->m_fields) {
                if (field->m_name == syntax.watched[2]) {
                    unit->m_watched = field.get();
                    // Appended in the order of the units, and the executor fires them in this
                    // order.
                    m_program->m_triggers[field.get()].push_back(unit);
                    return;
                }
            }
        }
    }
    // Reached for a name without three parts, an unknown package and an unknown variable alike.
    Fail(syntax.watchedPosition,
         "a trigger watches a package variable, SCHEMA.PACKAGE.NAME; " + written + " is none");
}

Method* ModelBuilder::NewMethod(Unit* unit, const std::string& name, Position position) {
    // Routines have no overloads: a name stands for one method in its unit, whatever its
    // parameters.
    for (const auto& method : unit->m_methods) {
        if (method->m_name == name)
            Fail(position, "the routine " + name + " is declared twice in " + Joined(unit->m_path));
    }
    auto method = std::make_unique<Method>();
    method->m_id = m_nextId++;
    method->m_name = name;
    method->m_owner = unit;
    // The method's place in m_methodList; call nodes store it and the executor finds the callee by
    // it.
    method->m_index = static_cast<uint32_t>(m_program->m_methodList.size());
    m_program->m_methodList.push_back(method.get());
    Method* m = method.get();
    unit->m_methods.push_back(std::move(method));
    return m;
}

void ModelBuilder::DeclareRoutine(Unit* unit, ast::RoutineSyntax& routine, bool main) {
    // The main routine of a unit goes by the unit's own name; the routines of a package body bring
    // theirs.
    Method* method = NewMethod(unit, main ? unit->Name() : routine.name, routine.position);
    if (main) unit->m_main = method;
    // Kept for the last pass, which needs the routine's syntax to check its body once all methods
    // are declared.
    m_routineOf[method] = &routine;
    method->m_body = &routine.body;
    method->m_function = routine.function;
    const auto add = [&](const std::string& name, const DeclaredType& type, ParameterMode mode,
                         Position position) {
        for (const VariableEntry& entry : method->m_variables) {
            if (entry.name == name) Fail(position, "the parameter " + name + " is declared twice");
        }
        VariableEntry entry;
        entry.name = name;
        entry.type = type;
        entry.signature = type.Signature();
        // A slot is the variable's index in the table, for parameters as for the locals that
        // Declare adds later. The executor stores argument i in slot i on the strength of this.
        entry.slot = static_cast<int32_t>(method->m_variables.size());
        entry.argument = true;
        entry.mode = mode;
        method->m_variables.push_back(std::move(entry));
    };
    if (unit->m_kind == UnitKind::Trigger) {
        DeclaredType type = unit->m_watched->Type();
        // NULL has to be possible for OLD and NEW even if the watched variable's type refuses it,
        // as the executor fits both to these types before it calls the trigger.
        type.canBeNull = true;
        add("OLD", type, ParameterMode::In, routine.position);
        add("NEW", type, ParameterMode::In, routine.position);
    }
    for (const ast::Parameter& parameter : routine.parameters) {
        add(parameter.name, TypeOf(parameter.type), parameter.mode, parameter.position);
    }
    // Taken before the result is added, which makes the result's slot equal to the argument count:
    // with slots 0 and 1 for two parameters, the result gets slot 2.
    method->m_argumentCount = static_cast<int32_t>(method->m_variables.size());
    if (routine.function) {
        VariableEntry result;
        result.name = "_return";
        // The return type keeps its not-null marker here; return statements are checked against
        // this one and not against the result's entry.
        method->m_returnType = TypeOf(*routine.returns);
        // NULL until the function returns; a return is fitted to the declared type, not-null marker included.
        result.type = method->m_returnType;
        result.type.canBeNull = true;
        result.signature = result.type.Signature();
        result.slot = method->m_argumentCount;
        method->m_variables.push_back(std::move(result));
    }
    FinishSignature(method);
}

void ModelBuilder::DeclareInitialiser(Unit* unit, ast::UnitSyntax& syntax) {
    // Without var lines there is nothing to run: m_initialiser stays null, and the unit gets no
    // extra method.
    if (syntax.variables.statements.empty()) return;
    // The name a JVM gives a class's static initialiser. FindCallee still leaves initialisers out,
    // so a model cannot call one.
    Method* method = NewMethod(unit, "<clinit>", syntax.position);
    method->m_initialiser = true;
    method->m_modifiers = kStatic;
    method->m_body = &syntax.variables;
    unit->m_initialiser = method;
    FinishSignature(method);
}

void ModelBuilder::FinishSignature(Method* method) {
    std::string signature = "(";
    // Stops at the argument count, which leaves out the result's entry behind the parameters. The
    // form is a JVM method descriptor, with V for a procedure.
    for (int32_t i = 0; i < method->m_argumentCount; ++i)
        signature += method->m_variables[static_cast<size_t>(i)].signature;
    signature += ")";
    signature += method->m_function ? method->Result()->signature : "V";
    method->m_signature = signature;
}

// --- bodies

int64_t ModelBuilder::NewLine(Context& context, Position position, int32_t* line) {
    // A code index is the place in the method's line table, from 0 in the order of these calls.
    // The order in which CheckStatement calls NewLine is therefore the layout of the method that
    // breakpoints and handlers refer to.
    const int64_t index = static_cast<int64_t>(context.method->m_lines.size());
    *line = position.line - context.unit->m_firstFileLine + 1;
    context.method->m_lines.push_back(LineEntry{index, *line});
    return index;
}

void ModelBuilder::CheckMethod(Method* method, const ast::Block& body, bool initialiser) {
    Context context;
    context.method = method;
    context.unit = method->m_owner;
    context.initialiser = initialiser;
    context.scopes.emplace_back();
    context.scopeEntries.emplace_back();
    for (const VariableEntry& entry : method->m_variables) {
        // Left out of the scopes so that no expression can name the result's slot.
        if (entry.name == "_return") continue;
        context.scopes.back()[entry.name] = Local{entry.slot, entry.type, false, Position{}};
    }
    if (initialiser) {
        // The var lines of a package declare no locals, so they go through a check of their own,
        // without a block and without a closing line.
        for (auto& statement : body.statements) CheckInitialiserVar(context, *statement);
    } else {
        CheckBlock(context, body, true);
    }
    // Arguments and the result are in scope over the whole method.
    for (VariableEntry& entry : method->m_variables) {
        if (entry.argument || entry.name == "_return") {
            entry.codeIndex = 0;
            // Set at the end, when the number of lines is known.
            entry.length = static_cast<int32_t>(method->m_lines.size());
        }
    }
}

void ModelBuilder::CheckBlock(Context& context, const ast::Block& block, bool methodBody) {
    context.scopes.emplace_back();
    context.scopeEntries.emplace_back();
    for (auto& statement : block.statements) CheckStatement(context, *statement);
    // Only the method's own block gets a line for its closing brace, the one Call moves to when
    // the body ends without a return. It is added before the lengths below, so the outermost
    // locals can still be seen there.
    if (methodBody) {
        int32_t line = 0;
        NewLine(context, block.close, &line);
    }
    // A local's scope runs from its declaration to the last code index of its block.
    const auto last = static_cast<int64_t>(context.method->m_lines.size()) - 1;
    for (size_t entry : context.scopeEntries.back()) {
        VariableEntry& variable = context.method->m_variables[entry];
        // Both ends count: a variable declared at code index 3 in a block whose last index is 7
        // has length 5.
        variable.length = static_cast<int32_t>(last - variable.codeIndex + 1);
    }
    context.scopes.pop_back();
    context.scopeEntries.pop_back();
}

void ModelBuilder::Declare(Context& context, const std::string& name, const DeclaredType& type, bool loop,
                           Position position, int64_t codeIndex, int32_t* slot) {
    // All open scopes are searched, so a local cannot hide an outer one or a parameter. A name is
    // free again once its block has been closed.
    for (const auto& scope : context.scopes) {
        auto found = scope.find(name);
        if (found != scope.end()) {
            const Position earlier = found->second.position;
            Fail(position, name + " is declared already" +
                               (earlier.line ? " on line " + std::to_string(earlier.line)
                                             : std::string(" as a parameter")));
        }
    }
    VariableEntry entry;
    entry.name = name;
    entry.type = type;
    entry.signature = type.Signature();
    entry.codeIndex = codeIndex;
    // Slots are not reused after a block ends: two variables of the same name in separate blocks
    // have a slot and a table entry each.
    entry.slot = static_cast<int32_t>(context.method->m_variables.size());
    *slot = entry.slot;
    // Noted before the push, while the table's size is still the new entry's index.
    context.scopeEntries.back().push_back(context.method->m_variables.size());
    context.method->m_variables.push_back(std::move(entry));
    context.scopes.back()[name] = Local{*slot, type, loop, position};
}

void ModelBuilder::CheckVar(Context& context, ast::Stmt& statement) {
    statement.declared = TypeOf(statement.type);
    if (statement.value) {
        // The initial value is checked before the variable is declared, so it cannot refer to the
        // variable itself.
        CheckExpression(context, *statement.value);
        CheckAssignable(*statement.value, statement.value->RootIndex(), statement.declared,
                        statement.variable);
    } else if (!statement.declared.canBeNull) {
        Fail(statement.position, "the not-null variable " + statement.variable + " needs an initial value");
    }
    // The line comes before Declare, which uses its index as the start of the variable's scope.
    statement.codeIndex = NewLine(context, statement.position, &statement.line);
    Declare(context, statement.variable, statement.declared, false, statement.position, statement.codeIndex,
            &statement.slot);
}

void ModelBuilder::CheckInitialiserVar(Context& context, ast::Stmt& statement) {
    if (statement.value) {
        // The declared type was set by DeclareFields, which has also refused a not-null variable
        // without a value.
        CheckExpression(context, *statement.value);
        CheckAssignable(*statement.value, statement.value->RootIndex(), statement.declared,
                        statement.variable);
    }
    statement.codeIndex = NewLine(context, statement.position, &statement.line);
    // Added only after its value was checked, so a var line can use neither its own variable nor a
    // later one of the same unit.
    context.declaredFields.insert(statement.field);
}

void ModelBuilder::CheckStatement(Context& context, ast::Stmt& statement) {
    switch (statement.form) {
        case ast::StmtForm::Var:
            CheckVar(context, statement);
            return;
        case ast::StmtForm::Assign:
            CheckExpression(context, *statement.value);
            // Binding the target sets its declared type, which the two checks below need.
            ResolveVariable(context, *statement.target, 0);
            CheckWritable(context, *statement.target, 0);
            CheckAssignable(*statement.value, statement.value->RootIndex(), statement.target->Root().declared,
                            Joined(statement.target->NameOf(statement.target->Root())));
            break;
        case ast::StmtForm::Call:
            // A call as a statement wants no value, so CheckCall accepts procedures and refuses
            // functions here.
            CheckExpression(context, *statement.value, false);
            break;
        case ast::StmtForm::If:
            for (ast::Branch& branch : statement.branches) {
                CheckCondition(context, *branch.condition, "an if");
                // Every condition gets its line ahead of its own branch's lines. The statement
                // itself has none and takes the first branch's below.
                branch.codeIndex = NewLine(context, branch.position, &branch.line);
                CheckBlock(context, branch.body, false);
            }
            statement.codeIndex = statement.branches.front().codeIndex;
            statement.line = statement.branches.front().line;
            if (statement.otherwise) CheckBlock(context, *statement.otherwise, false);
            return;
        case ast::StmtForm::While:
            CheckCondition(context, *statement.value, "a while");
            // The line is entered before the body's, so it has a single index, to which the loop
            // comes back for each test.
            statement.codeIndex = NewLine(context, statement.position, &statement.line);
            CheckBlock(context, statement.body, false);
            return;
        case ast::StmtForm::For: {
            // Checked before the loop variable is declared, so the bounds and the step cannot use
            // it. The step is optional and may be null in this list.
            for (ast::Expr* bound : {statement.from.get(), statement.to.get(), statement.step.get()}) {
                if (!bound) continue;
                CheckExpression(context, *bound);
                const zemlo::Node& root = bound->Root();
                if (root.form != zemlo::NodeForm::Null && !IsNumeric(root.kind))
                    Fail(root.position, "a for loop counts with numbers, not with " + KindPhrase(root.kind));
                // Only a NULL written out is caught here; one that comes from a variable is
                // refused when the loop starts, by the not-null type set below.
                if (root.form == zemlo::NodeForm::Null)
                    Fail(root.position, "a for loop cannot count from or to NULL");
            }
            statement.codeIndex = NewLine(context, statement.position, &statement.line);
            statement.declared = DeclaredType::Standard(Kind::KivInteger);
            statement.declared.canBeNull = false;
            // The loop variable lives in a scope of its own around the loop's block.
            context.scopes.emplace_back();
            context.scopeEntries.emplace_back();
            // The flag marks the name as a loop variable, which CheckWritable then protects from
            // assignment.
            Declare(context, statement.variable, statement.declared, true, statement.position,
                    statement.codeIndex, &statement.slot);
            CheckBlock(context, statement.body, false);
            const auto last = static_cast<int64_t>(context.method->m_lines.size()) - 1;
            // The slot is also the index in the variable table, so it finds the entry just
            // declared. Its length is set here because this scope was opened by hand and
            // CheckBlock closes only its own.
            VariableEntry& variable = context.method->m_variables[static_cast<size_t>(statement.slot)];
            variable.length = static_cast<int32_t>(last - variable.codeIndex + 1);
            context.scopes.pop_back();
            context.scopeEntries.pop_back();
            return;
        }
        case ast::StmtForm::Try:
            // The try statement has no line of its own: the first line reached is the first of its
            // body.
            CheckBlock(context, statement.body, false);
            for (ast::Handler& handler : statement.handlers) {
                for (const ast::Name& name : handler.names) {
                    // Names become declarations once, here, so that at run time a handler matches
                    // by comparing pointers.
                    handler.caught.push_back(FindException(context, name, handler.position));
                }
                handler.codeIndex = NewLine(context, handler.position, &handler.line);
                // A counter and not a flag, since a catch block may contain another try statement
                // with catch blocks.
                ++context.catchDepth;
                CheckBlock(context, handler.body, false);
                --context.catchDepth;
            }
            return;
        case ast::StmtForm::Raise:
            if (statement.exceptionName.empty()) {
                // The executor takes the last handled exception without asking whether there is
                // one, and relies on this test.
                if (context.catchDepth == 0) {
                    Fail(statement.position,
                         "raise without a name raises the handled exception again: it belongs in a catch "
                         "block");
                }
            } else {
                statement.exception = FindException(context, statement.exceptionName, statement.position);
            }
            if (statement.value) CheckExpression(context, *statement.value);
            break;
        case ast::StmtForm::Return: {
            // Null for whatever is not a function, so one test serves procedures, triggers and
            // blocks.
            const VariableEntry* result = context.method->Result();
            if (result && !statement.value)
                Fail(statement.position, "the function " + context.method->m_name + " returns a value");
            if (!result && statement.value) {
                Fail(statement.position,
                     std::string("a ") + UnitKindName(context.unit->m_kind) + " returns no value");
            }
            if (statement.value) {
                CheckExpression(context, *statement.value);
                // Checked against the declared return type: the result's own entry may be NULL and
                // would let a NULL literal through for a not-null function.
                CheckAssignable(*statement.value, statement.value->RootIndex(), context.method->m_returnType,
                                "the result of " + context.method->m_name);
            }
            break;
        }
        case ast::StmtForm::Print:
            CheckExpression(context, *statement.value);
            break;
    }
    // Simple statements get their line here, after their expressions passed. The forms that
    // contain blocks, and var, have taken theirs earlier and returned.
    statement.codeIndex = NewLine(context, statement.position, &statement.line);
}

// --- expressions

// Binds the names and calls of one method's expressions as the checker meets them.
class ModelBuilder::Names : public zemlo::Resolver {
  public:
    Names(ModelBuilder& builder, Context& context) : m_builder(builder), m_context(context) {}
    void ResolveName(ast::Expr& e, uint32_t node) override { m_builder.ResolveVariable(m_context, e, node); }
    // False tells the language's checker that the name is no routine or session built-in, so it
    // can try its own functions.
    bool ResolveCall(ast::Expr& e, uint32_t node, bool wantValue) override {
        return m_builder.CheckCall(m_context, e, node, wantValue);
    }

  private:
    ModelBuilder& m_builder;
    Context& m_context;
};

void ModelBuilder::CheckExpression(Context& context, ast::Expr& expression, bool wantValue) {
    Names names(*this, context);
    zemlo::Check(expression, names, wantValue);
}

void ModelBuilder::CheckCondition(Context& context, ast::Expr& expression, const char* what) {
    CheckExpression(context, expression);
    const zemlo::Node& root = expression.Root();
    // A NULL literal is tested by its form, because its kind is only settled where it is given to
    // something, in CheckAssignable.
    if (root.form == zemlo::NodeForm::Null || root.kind != Kind::Boolean) {
        Fail(root.position, std::string("the condition of ") + what + " is a BOOLEAN, not " +
                                (root.form == zemlo::NodeForm::Null ? "NULL" : KindPhrase(root.kind)));
    }
}

void ModelBuilder::CheckAssignable(ast::Expr& expression, uint32_t node, const DeclaredType& type,
                                   const std::string& what) {
    zemlo::Node& e = expression.Nodes()[node];
    if (e.form == zemlo::NodeForm::Null) {
        if (!type.canBeNull) Fail(e.position, what + " is not null and cannot take NULL");
        // A NULL literal takes the kind of what receives it, and the value stored in the
        // expression is replaced to match, so the run yields a NULL of the right kind.
        e.kind = type.kind;
        expression.ValueOf(e) = Value::Null(type.kind);
        return;
    }
    // Only the kinds are compared. Whether the value itself fits, in digits or length, is known at
    // run time, when the executor converts it.
    if (!Converts(e.kind, type.kind)) {
        Fail(e.position, "cannot give " + KindPhrase(e.kind) + " to " + what + ", " + TypePhrase(type));
    }
}

void ModelBuilder::ResolveVariable(Context& context, ast::Expr& expression, uint32_t node) {
    zemlo::Node& e = expression.Nodes()[node];
    const ast::Name& name = expression.NameOf(e);
    const std::string written = Joined(name);
    // Binds the node to a package variable by its place in the program's field list, the number
    // the executor passes to FieldAt.
    const auto package = [&](const Field* field) {
        e.binding = zemlo::Binding::Global;
        e.index = static_cast<int32_t>(field->m_index);
        e.declared = field->m_type;
        e.kind = e.declared.kind;
    };
    if (name.size() == 1) {
        // Locals and parameters come first, so they hide a package variable of the same name.
        if (const Local* local = FindLocal(context, name[0])) {
            e.binding = zemlo::Binding::Local;
            e.index = local->slot;
            e.declared = local->type;
            e.kind = e.declared.kind;
            return;
        }
        // Inside a package or its body, the package's own variables go by their names alone.
        const Unit* unit = context.unit;
        if (unit->m_kind == UnitKind::Package || unit->m_kind == UnitKind::PackageBody) {
            // The unit's own variables, then those of its package when the unit is a body.
            for (const Unit* holder : {unit, unit->m_package}) {
                if (!holder) continue;
                for (const auto& field : holder->m_fields) {
                    if (field->m_name != name[0]) continue;
                    // Only the unit's own variables have to stand above. A body may use all of its
                    // package's, because the executor readies the package before the body.
                    if (context.initialiser && holder == unit && !context.declaredFields.count(field.get())) {
                        Fail(e.position, name[0] +
                                             " is declared further down the package; an initial value uses "
                                             "only the variables above it");
                    }
                    package(field.get());
                    return;
                }
            }
        }
        Fail(e.position, "unknown variable " + written);
    }
    if (name.size() == 3) {
        const std::string packageName = name[0] + "." + name[1];
        const Unit* pkg = m_packages.count(packageName) ? m_packages[packageName] : nullptr;
        const Unit* body = m_bodies.count(packageName) ? m_bodies[packageName] : nullptr;
        if (!pkg && !body) Fail(e.position, "unknown package " + packageName + " in " + written);
        // True for the methods of the body and for the package's own initialiser, the two places
        // that may use a body's private variables.
        const bool inside = context.unit == body || context.unit == pkg;
        for (const Unit* holder : {pkg, body}) {
            if (!holder) continue;
            for (const auto& field : holder->m_fields) {
                if (field->m_name != name[2]) continue;
                // The package is searched first, so this concerns only names that the package
                // itself does not have.
                if (holder == body && !inside) {
                    Fail(e.position, written + " is a variable of the package body, private to it");
                }
                // A full name does not get round the order of the var lines: the rule is the one
                // for bare names.
                if (context.initialiser && holder == context.unit &&
                    !context.declaredFields.count(field.get())) {
                    Fail(e.position, written +
                                         " is declared further down the package; an initial value uses only "
                                         "the variables above it");
                }
                package(field.get());
                return;
            }
        }
        Fail(e.position, packageName + " has no package variable " + name[2]);
    }
    // Reached for two parts, or more than three; a name of two parts can be a routine but not a
    // variable.
    Fail(e.position, "unknown variable " + written + " (a package variable is SCHEMA.PACKAGE.NAME)");
}

const ModelBuilder::Local* ModelBuilder::FindLocal(const Context& context, const std::string& name) const {
    // Goes from the innermost scope outward. Declare refuses a name that is already visible, so at
    // most one scope has it.
    for (auto scope = context.scopes.rbegin(); scope != context.scopes.rend(); ++scope) {
        auto found = scope->find(name);
        if (found != scope->end()) return &found->second;
    }
    return nullptr;
}

void ModelBuilder::CheckWritable(const Context& context, const ast::Expr& expression, uint32_t node) const {
    const zemlo::Node& target = expression.Nodes()[node];
    // Package variables may be assigned wherever they can be named, and those were checked when
    // the name was bound.
    if (target.binding != zemlo::Binding::Local) return;
    const Local* local = FindLocal(context, expression.NameOf(target)[0]);
    // A loop's counter is advanced by RunFor alone; an assignment in the body would change how
    // often the loop runs.
    if (local && local->loop)
        Fail(target.position, Joined(expression.NameOf(target)) + " counts its loop and cannot be assigned");
}

// Gives the routine, or null with builtin set for a session built-in, or null for both when the
// name is neither. Names with two or three parts either resolve to a routine or fail here.
const Method* ModelBuilder::FindCallee(Context& context, const ast::Expr& expression, const zemlo::Node& call,
                                       const SessionBuiltinInfo** builtin) {
    *builtin = nullptr;
    const ast::Name& name = expression.NameOf(call);
    const std::string written = Joined(name);
    if (name.size() == 1) {
        // Local units of this unit and of its owners, then the routines of a package body, then the
        // built-ins.
        for (const Unit* unit = context.unit; unit; unit = unit->m_owner) {
            // Starts with the unit's own local units and goes out through its owners, so a nearer
            // unit hides one of the same name further out.
            for (const Unit* nested : unit->m_nested) {
                if (nested->Name() == name[0]) return nested->m_main;
            }
            // For a package's initialiser the search goes on in the body, so a var line can call
            // the body's routines by their bare names.
            if (unit->m_kind == UnitKind::Package && unit->m_body) unit = unit->m_body;
            if (unit->m_kind == UnitKind::PackageBody) {
                // An initialiser is a method too and is skipped, as it runs only when its unit is
                // made ready.
                if (const Method* routine = unit->FindMethod(name[0]); routine && !routine->m_initialiser)
                    return routine;
            }
        }
        *builtin = FindSessionBuiltin(name[0]);
        return nullptr;
    }
    if (name.size() == 2) {
        auto callable = m_callables.find(written);
        if (callable != m_callables.end()) {
            const Unit* unit = callable->second;
            // Triggers and blocks share the map with procedures and functions, so each gets its
            // own explanation instead of an unknown name.
            if (unit->m_kind == UnitKind::Trigger) {
                Fail(call.position, written + " is a trigger: it runs when its package variable is written");
            }
            if (unit->m_kind == UnitKind::Block)
                Fail(call.position, written + " is a block: blocks run as a session's program");
            return unit->m_main;
        }
        if (FindPackage(written))
            Fail(call.position, written + " is a package: call a routine of its body, " + written + ".NAME");
        Fail(call.position, "unknown procedure or function " + written);
    }
    if (name.size() == 3) {
        const std::string package = name[0] + "." + name[1];
        // Routines live in package bodies, so only a body is searched. Unlike the body's
        // variables, its routines can be called from anywhere by their full names.
        auto body = m_bodies.find(package);
        if (body == m_bodies.end()) {
            if (m_packages.count(package))
                Fail(call.position, "the package " + package + " has no body with routines");
            Fail(call.position, "unknown package " + package + " in " + written);
        }
        const Method* routine = body->second->FindMethod(name[2]);
        if (!routine || routine->m_initialiser) Fail(call.position, package + " has no routine " + name[2]);
        return routine;
    }
    Fail(call.position, "unknown procedure or function " + written);
}

bool ModelBuilder::CheckCall(Context& context, ast::Expr& expression, uint32_t node, bool wantValue) {
    const SessionBuiltinInfo* builtin = nullptr;
    const Method* callee = FindCallee(context, expression, expression.Nodes()[node], &builtin);
    if (!callee) {
        // Nothing has been changed in the node yet, so the language's checker can still treat the
        // call as its own.
        if (!builtin) return false;  // a built-in function of the language, or nothing
        CheckSessionBuiltin(context, expression, node, *builtin, wantValue);
        return true;
    }
    zemlo::Node& call = expression.Nodes()[node];
    const std::string written = Joined(expression.NameOf(call));
    // Both mismatches are errors: a procedure has no value to give, and a function's value may not
    // be dropped.
    if (wantValue && !callee->m_function) Fail(call.position, written + " is a procedure and gives no value");
    if (!wantValue && callee->m_function) {
        Fail(call.position, "the value of the function " + written + " is not used: assign or print it");
    }
    const auto count = static_cast<uint32_t>(callee->m_argumentCount);
    // The same number is given as least and most: a routine takes exactly its declared parameters,
    // without defaults.
    const std::string fault = zemlo::ArgumentCountFault(
        written, static_cast<int>(count), static_cast<int>(count), static_cast<int>(call.count));
    if (!fault.empty()) Fail(call.position, fault);
    for (uint32_t i = 0; i < count; ++i) {
        const VariableEntry& parameter = callee->m_variables[i];
        const uint32_t root = expression.ArgumentRoot(call, i);
        zemlo::Node& argument = expression.Nodes()[root];
        const std::string what = "the parameter " + parameter.name + " of " + written;
        if (parameter.mode == ParameterMode::In) {
            // An in parameter takes any expression that an assignment to its type would take, NULL
            // included if it may be null.
            CheckAssignable(expression, root, parameter.type, what);
            continue;
        }
        // A Name node is a whole argument: it has no operands.
        if (argument.form != zemlo::NodeForm::Name) {
            Fail(argument.position, what + " is " + (parameter.mode == ParameterMode::Out ? "out" : "inout") +
                                        ": pass a variable");
        }
        // A loop's counter cannot be an out or inout argument, since CopyOut would assign to it.
        CheckWritable(context, expression, root);
        // The directions differ: an out value goes from the parameter back to the variable, so
        // that way must convert; an inout one also goes in, so both must. Whether the value fits
        // is tested at run time.
        if (!Converts(parameter.type.kind, argument.kind) ||
            (parameter.mode == ParameterMode::InOut && !Converts(argument.kind, parameter.type.kind))) {
            Fail(argument.position, "cannot pass " + KindPhrase(argument.kind) + " as " + what + ", " +
                                        TypePhrase(parameter.type));
        }
        // An inout argument is not marked, because the callee starts from the variable's present
        // value.
        if (parameter.mode == ParameterMode::Out) argument.outArgument = true;
    }
    call.binding = zemlo::Binding::Environment;
    // The number the executor turns back into the method with MethodAt.
    call.index = static_cast<int32_t>(callee->m_index);
    // A procedure's node needs some kind although its value is refused wherever one is wanted.
    call.kind = callee->m_function ? callee->Result()->type.kind : Kind::VarChar2;
    return true;
}

void ModelBuilder::CheckSessionBuiltin(Context& context, ast::Expr& expression, uint32_t node,
                                       const SessionBuiltinInfo& info, bool wantValue) {
    zemlo::Node& call = expression.Nodes()[node];
    const std::string name = info.name;
    if (wantValue && info.procedure) Fail(call.position, name + " is a procedure and gives no value");
    if (!wantValue && !info.procedure)
        Fail(call.position, "the value of the function " + name + " is not used: assign or print it");
    // Session built-ins may have optional arguments, so a least and a most number apply, unlike
    // for routines.
    const std::string fault = zemlo::ArgumentCountFault(name, info.leastArguments, info.mostArguments,
                                                        static_cast<int>(call.count));
    if (!fault.empty()) Fail(call.position, fault);
    const auto argument = [&](uint32_t i) -> zemlo::Node& {
        return expression.Nodes()[expression.ArgumentRoot(call, i)];
    };
    const auto need = [&](uint32_t i, bool ok, const std::string& what) {
        if (!ok)
            Fail(argument(i).position, name + " takes " + what + ", not " + KindPhrase(argument(i).kind));
    };
    call.binding = zemlo::Binding::Environment;
    // Shares the index field with routines; the executor tells the two apart with IsSessionBuiltin
    // before it looks for a method.
    call.index = IndexOf(info.builtin);
    call.kind = Kind::VarChar2;
    switch (info.builtin) {
        case SessionBuiltin::ErrorName:
        case SessionBuiltin::ErrorText:
            return;
        case SessionBuiltin::Session:
            call.kind = Kind::Number;
            return;
        case SessionBuiltin::Open:
        case SessionBuiltin::Close:
        case SessionBuiltin::Append: {
            zemlo::Node& target = argument(0);
            // The changed object is written back to where it came from, so the first argument must
            // be a variable and not an expression.
            if (target.form != zemlo::NodeForm::Name)
                Fail(target.position, name + " changes a large object: pass its variable");
            CheckWritable(context, expression, expression.ArgumentRoot(call, 0));
            if (info.builtin == SessionBuiltin::Append) {
                // Named one by one, as these are the kinds whose content the executor extends in
                // the variable; open and close change only the object's state.
                need(0, target.kind == Kind::Clob || target.kind == Kind::NClob || target.kind == Kind::Blob,
                     "a CLOB, NCLOB or BLOB");
                need(1, Converts(argument(1).kind, target.kind),
                     std::string("what converts to ") + InfoOf(target.kind).name);
            } else {
                need(0, IsLargeObject(target.kind), "a large object");
            }
            return;
        }
    }
}

const ExceptionDecl* ModelBuilder::FindException(Context& context, const ast::Name& name, Position position) {
    const std::string written = Joined(name);
    if (name.size() == 1) {
        // The exceptions of this unit and its owners, of a package and its body, then the predefined ones.
        for (const Unit* unit = context.unit; unit; unit = unit->m_owner) {
            // A package's methods see the body's exceptions and the other way round, then the
            // search goes on with the owner. As this comes before the predefined names, a unit's
            // own TOO_LARGE hides the predefined one.
            for (const Unit* holder : {unit, unit->m_package, unit->m_body}) {
                if (!holder) continue;
                for (const ExceptionDecl* exception : holder->m_exceptions) {
                    if (exception->name == name[0]) return exception;
                }
            }
        }
    }
    // Serves full names such as APP.SHOP.OUT_OF_STOCK and the predefined ones, which are stored
    // under their bare names.
    auto found = m_exceptionsByName.find(written);
    if (found != m_exceptionsByName.end()) return found->second;
    Fail(position, "unknown exception " + written);
}

}  // namespace zsim
