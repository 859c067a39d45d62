/*
 * Turns the tokens of one lexed file into a ModelSyntax by recursive descent: Run reads file
 * declarations and units, units lead to routines, blocks and statements, and zemlo's expression
 * parser reads expressions from the same cursor. Line ends are tokens here, and a statement or
 * declaration consumes its own. A block stops right after its '}' instead, because else, catch or
 * the line end may follow, and the caller decides which. The line of that '}' travels through
 * m_closingLine to SetSpan, which records the unit's stretch of source text. Names are stored
 * unresolved.
 */
#include "tools/zsim/parser.h"

#include <utility>

#include "language/expression_parser.h"
#include "language/token_cursor.h"
#include "language/words.h"
#include "tools/zsim/diagnostic.h"
#include "tools/zsim/language.h"

namespace zsim {
namespace {

using ast::Position;
using zemlo::TokenCursor;

// The cursor is a private base so that `*this` can be passed to zemlo's parse functions, which
// then advance this parser's own position, while code outside sees just the constructor and Run.
// An object serves one run.
class Parser : private TokenCursor {
  public:
    // `source` must be the very text that was lexed, since SetSpan uses the line starts of `lexed`
    // as offsets into it. Both are kept by reference or view and have to outlive the parser.
    Parser(const LexedFile& lexed, std::string_view source)
        : TokenCursor(lexed.tokens), m_lexed(lexed), m_source(source) {}

    std::unique_ptr<ast::ModelSyntax> Run() {
        auto model = std::make_unique<ast::ModelSyntax>();
        // No branch skips an EndOfLine token, here or in the block and package loops, so blank
        // lines must not reach the parser as tokens of their own.
        while (Peek().type != TokenType::EndOfFile) {
            const Token& t = Peek();
            if (IsWord(t, "FILE")) {
                model->files.push_back(ParseFileDeclaration());
            } else if (IsWord(t, "PROCEDURE") || IsWord(t, "FUNCTION") || IsWord(t, "PACKAGE") ||
                       IsWord(t, "TRIGGER") || IsWord(t, "BLOCK")) {
                model->units.push_back(ParseUnit());
            } else {
                // Nothing is consumed on this path: the loop depends on Fail not returning, as do
                // the other checks in this class.
                Fail(
                    t,
                    "expected a unit (procedure, function, package, package body, trigger or block), found " +
                        Describe(t));
            }
        }
        return model;
    }

  private:
    // --- tokens

    static Position At(const Token& t) { return PositionOf(t); }

    // `word` is given in upper case, the form tokens are compared in, and shown in lower case.
    // `where` completes the sentence: ExpectWord("IN", "after the loop variable") fails with
    // "expected 'in' after the loop variable, found ...".
    void ExpectWord(const char* word, const std::string& where) {
        if (!IsWord(Peek(), word))
            Fail(Peek(), "expected '" + AsciiLowerWord(word) + "' " + where + ", found " + Describe(Peek()));
        Next();
    }
    void ExpectEndOfLine() {
        // The end of the file counts as a line end, so the last line of a model needs no line
        // break.
        if (Peek().type != TokenType::EndOfLine && Peek().type != TokenType::EndOfFile) {
            Fail(Peek(),
                 "expected the end of the line, found " + Describe(Peek()) + " (one statement a line)");
        }
        Next();
    }
    // '{' closing a header line.
    void ExpectOpening(const std::string& what) {
        if (!IsSymbol(Peek(), "{"))
            Fail(Peek(), "expected '{' to open " + what + ", found " + Describe(Peek()));
        Next();
        // The end of the file is refused here too, unlike in ExpectEndOfLine. Success therefore
        // means that exactly '{' and a line end were read last, which ParseBlock depends on when
        // it looks two tokens back for the brace. It also rules out a block written on one line,
        // such as `{ }`.
        if (Peek().type != TokenType::EndOfLine) {
            Fail(Peek(), "'{' ends its line: put " + Describe(Peek()) + " on the next line");
        }
        Next();
    }

    static std::string AsciiLowerWord(const char* word) {
        std::string out(word);
        // Shifts only A to Z, independent of the locale; any other character, such as an
        // underscore, stays as it is.
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }

    // Leaves the cursor at the first token after the expression. What may stand there differs by
    // caller ('{', TO, STEP, ')' or a line end), so each checks it itself.
    std::unique_ptr<zemlo::Expression> ParseExpression() {
        return std::make_unique<zemlo::Expression>(zemlo::ParseExpression(*this));
    }

    // --- units

    ast::FileSyntax ParseFileDeclaration() {
        ast::FileSyntax file;
        // Run has already recognised the word FILE, so it is consumed unchecked, and its position
        // stands for the whole declaration.
        file.position = At(Next());
        if (Peek().type != TokenType::Text)
            Fail(Peek(), "expected the file's path as a text, found " + Describe(Peek()));
        file.path = Next().text;
        ExpectSymbol("=", "after the file's path");
        if (Peek().type != TokenType::Text)
            Fail(Peek(), "expected the file's content as a text, found " + Describe(Peek()));
        file.content = Next().text;
        ExpectEndOfLine();
        return file;
    }

    // The unit's source text runs from the start of its header line to the end of its closing line.
    void SetSpan(ast::UnitSyntax* unit, int firstLine, int lastLine) {
        // Lines count from 1 but lineStarts is indexed from 0, so the start of line n is
        // lineStarts[n - 1], and lineStarts[lastLine] is the start of the line after the last.
        unit->firstLine = firstLine;
        unit->lastLine = lastLine;
        unit->beginOffset = m_lexed.lineStarts[static_cast<size_t>(firstLine - 1)];
        // Stepping back one from the next line's start drops the '\n'. For "A\r\nB" the starts are
        // 0 and 3: with lastLine 1 the end is 3 - 1 = 2, and the '\r' at index 1 then brings it
        // down to 1, leaving "A". A unit on the file's last line has no next start and runs to the
        // end of the text.
        size_t end = static_cast<size_t>(lastLine) < m_lexed.lineStarts.size()
                         ? m_lexed.lineStarts[static_cast<size_t>(lastLine)] - 1
                         : m_source.size();
        // The comparison comes first so that `end - 1` is read only when it lies inside the unit.
        if (end > unit->beginOffset && m_source[end - 1] == '\r') --end;
        unit->endOffset = end;
    }

    ast::Name ParseUnitName(const Token& header, const char* what) {
        const ast::Name name = ParseQualifiedName(std::string("the name of the ") + what);
        // Exactly two parts are needed: CALC_TOTAL has one and A.B.C three, and both fail. The
        // error is placed at the unit's first word, not at the name.
        if (name.size() != 2)
            Fail(header, std::string("a ") + what + "'s name is SCHEMA.NAME, like APP.CALC_TOTAL");
        return name;
    }

    std::unique_ptr<ast::UnitSyntax> ParseUnit() {
        // The reference is used again after the whole unit has been read, for its line number, so
        // tokens already passed must stay in place while the cursor moves on.
        const Token& header = Next();
        auto unit = std::make_unique<ast::UnitSyntax>();
        unit->position = At(header);
        if (header.text == "PROCEDURE" || header.text == "FUNCTION") {
            unit->kind = header.text == "FUNCTION" ? UnitKind::Function : UnitKind::Procedure;
            const char* what = header.text == "FUNCTION" ? "function" : "procedure";
            unit->name = ParseUnitName(header, what);
            // The routine carries just the last part of the name, so APP.CALC_TOTAL gives a main
            // routine called CALC_TOTAL.
            unit->main = ParseRoutine(header, unit->name.back(), unit->kind == UnitKind::Function, true);
        } else if (header.text == "TRIGGER") {
            unit->kind = UnitKind::Trigger;
            unit->name = ParseUnitName(header, "trigger");
            ExpectWord("ON", "and the package variable the trigger watches");
            // Taken before the name is read, because afterwards Peek would give the token behind
            // it. The number of parts in the watched name is not checked here.
            unit->watchedPosition = At(Peek());
            unit->watched = ParseQualifiedName("the package variable the trigger watches");
            unit->main = ParseBody(header, unit->name.back(), true);
        } else if (header.text == "BLOCK") {
            unit->kind = UnitKind::Block;
            // A block may go without a name. Both the unit's name and its routine's name are then
            // empty, so later code must not call back() on the unit's name untested.
            if (!IsSymbol(Peek(), "{")) unit->name = ParseUnitName(header, "block");
            unit->main = ParseBody(header, unit->name.empty() ? std::string() : unit->name.back(), true);
        } else {
            // Of the words Run lets through, only PACKAGE is left here. BODY directly after it
            // makes the unit a package body.
            const bool body = IsWord(Peek(), "BODY");
            if (body) Next();
            unit->kind = body ? UnitKind::PackageBody : UnitKind::Package;
            unit->name = ParseUnitName(header, body ? "package body" : "package");
            ParsePackage(unit.get());
        }
        // Has to follow the parsing of the body: inner blocks set m_closingLine as well, and the
        // unit's own '}' is the last to do so.
        SetSpan(unit.get(), header.line, m_closingLine);
        ExpectEndOfLine();
        return unit;
    }

    // A procedure or function from its name on: parameters, return kind and body.
    ast::RoutineSyntax ParseRoutine(const Token& header, const std::string& name, bool function,
                                    bool unitsAllowed) {
        ast::RoutineSyntax routine;
        routine.function = function;
        routine.name = name;
        routine.position = At(header);
        ExpectSymbol("(", "before the parameters (write () for none)");
        if (!IsSymbol(Peek(), ")")) {
            // A comma commits to another parameter, so in `(A: NUMBER,)` the ')' is read as the
            // start of a parameter and refused.
            while (true) {
                routine.parameters.push_back(ParseParameter());
                if (!IsSymbol(Peek(), ",")) break;
                Next();
            }
        }
        ExpectSymbol(")", "after the parameters");
        if (function) {
            ExpectSymbol("->", "and the kind the function returns");
            routine.returns = ParseType();
        } else if (IsSymbol(Peek(), "->")) {
            // ExpectOpening would refuse the '->' as well; catching it here gives a message that
            // says what to do instead.
            Fail(Peek(), "a procedure returns nothing: declare a function to return a value");
        }
        ExpectOpening("the body");
        // The body counts as depth 1. The routine is passed down so that exceptions and local
        // units met while reading blocks are collected on it, not on the block they stand in.
        routine.body = ParseBlock(&routine, unitsAllowed, 1);
        return routine;
    }

    // A trigger's or block's body, which takes no parameters.
    ast::RoutineSyntax ParseBody(const Token& header, const std::string& name, bool unitsAllowed) {
        // `function` and the parameters keep their defaults, so later code can treat this like any
        // other routine.
        ast::RoutineSyntax routine;
        routine.name = name;
        routine.position = At(header);
        ExpectOpening("the body");
        routine.body = ParseBlock(&routine, unitsAllowed, 1);
        return routine;
    }

    ast::Parameter ParseParameter() {
        ast::Parameter parameter;
        // Points at OUT or INOUT when one is written, otherwise at the name.
        parameter.position = At(Peek());
        if (IsWord(Peek(), "OUT") || IsWord(Peek(), "INOUT")) {
            parameter.mode = Next().text == "OUT" ? ParameterMode::Out : ParameterMode::InOut;
        }
        parameter.name = ExpectName("a parameter's name");
        ExpectSymbol(":", "and the parameter's kind");
        parameter.type = ParseType();
        return parameter;
    }

    ast::TypeSyntax ParseType() {
        ast::TypeSyntax type;
        const Token& t = Peek();
        type.position = At(t);
        // The cursor moves on only after the kind has been found, so both errors point at the kind
        // itself. Whether the attributes suit the kind in number or range is not checked:
        // `NUMBER(10, 2)!` simply yields 10 and 2 with notNull set.
        if (t.type != TokenType::Name) Fail(t, "expected a kind like NUMBER(10, 2), found " + Describe(t));
        const KindInfo* info = FindKind(t.text);
        if (!info) Fail(t, "unknown kind " + t.text);
        Next();
        type.kind = info->kind;
        if (IsSymbol(Peek(), "(")) {
            Next();
            while (true) {
                type.attributes.push_back(ParseWholeNumber());
                if (!IsSymbol(Peek(), ",")) break;
                Next();
            }
            ExpectSymbol(")", "after the kind's attributes");
        }
        if (IsSymbol(Peek(), "!")) {
            Next();
            type.notNull = true;
        }
        return type;
    }

    int64_t ParseWholeNumber() {
        bool negative = false;
        if (IsSymbol(Peek(), "-")) {
            Next();
            negative = true;
        }
        const Token& t = Peek();
        // A Number token may hold more than digits, so 1.5 is turned away by its point. A minus
        // sign is a token of its own and was read above.
        if (t.type != TokenType::Number || t.text.find_first_not_of("0123456789") != std::string::npos) {
            Fail(t, "expected a whole number as the kind's attribute, found " + Describe(t));
        }
        Next();
        int64_t value = 0;
        // Caps the value at 2^40 after each digit. The next step then computes at most 2^40 * 10 +
        // 9, far inside int64_t, so a number of any length cannot overflow. Twenty nines give
        // 1099511627776, and once at the cap the value stays there.
        for (char c : t.text) value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
        return negative ? -value : value;
    }

    void ParsePackage(ast::UnitSyntax* unit) {
        const bool body = unit->kind == UnitKind::PackageBody;
        ExpectOpening(body ? "the package body" : "the package");
        while (true) {
            const Token& t = Peek();
            // Reported at the package's header, since the end of the file would not tell which
            // package was left open.
            if (t.type == TokenType::EndOfFile) Fail(unit->position, "the package is not closed with '}'");
            if (IsSymbol(t, "}")) {
                // A package's variables are kept as a block of Var statements, so this block gets
                // a closing position like a routine's body does.
                unit->variables.close = At(t);
                m_closingLine = t.line;
                Next();
                return;
            }
            if (IsWord(t, "VAR")) {
                // Variables, exceptions and routines go into separate lists. Each keeps its own
                // source order, but how the kinds were interleaved is lost.
                unit->variables.statements.push_back(ParseVar());
            } else if (IsWord(t, "EXCEPTION")) {
                unit->exceptions.push_back(ParseException());
            } else if (body && (IsWord(t, "PROCEDURE") || IsWord(t, "FUNCTION"))) {
                const Token& header = Next();
                const std::string name = ExpectName("the routine's name");
                // The false refuses local units inside the routine. ParseRoutine stops after the
                // '}', so the line end is still to be read, whereas ParseVar and ParseException
                // consume theirs.
                unit->routines.push_back(ParseRoutine(header, name, header.text == "FUNCTION", false));
                ExpectEndOfLine();
            } else {
                Fail(t, std::string(
                            body ? "a package body holds var, exception, procedure and function lines"
                                 : "a package holds var and exception lines (its routines go in its body)") +
                            ", found " + Describe(t));
            }
        }
    }

    ast::ExceptionSyntax ParseException() {
        ast::ExceptionSyntax declaration;
        declaration.position = At(Next());
        declaration.name = ExpectName("the exception's name");
        ExpectEndOfLine();
        return declaration;
    }

    // --- blocks and statements

    // After the line that opens the block; ends after its '}', the rest of that line left to the caller.
    ast::Block ParseBlock(ast::RoutineSyntax* routine, bool unitsAllowed, int depth) {
        // The '{' and the line end that opened the block are the last two tokens read.
        const Token& opening = Behind(2);
        // Tested before anything in the block is read, which bounds how deep the parser can
        // recurse. A depth equal to kDeepestBlock still passes. For a local unit m_depthBase adds
        // the owner's blocks: its body has depth 1 but counts as 1 + 1 = 2, and an if inside it as
        // 3.
        if (m_depthBase + depth > kDeepestBlock) {
            Fail(opening, "blocks are nested more than " + std::to_string(kDeepestBlock) + " deep");
        }
        ast::Block block;
        while (true) {
            const Token& t = Peek();
            if (t.type == TokenType::EndOfFile) {
                // Points back at the brace that was left open, as the end of the file says nothing
                // about where the mistake is.
                Fail(opening,
                     "the block opened on line " + std::to_string(opening.line) + " is not closed with '}'");
            }
            if (IsSymbol(t, "}")) {
                block.close = At(t);
                // Every block that closes overwrites this, inner ones included, so it has to be
                // read before another block is parsed.
                m_closingLine = t.line;
                Next();
                return block;
            }
            if (IsWord(t, "EXCEPTION")) {
                // An exception may be declared at any depth, but it is stored on the routine, so
                // the tree does not tell which block it stood in.
                routine->exceptions.push_back(ParseException());
            } else if (IsWord(t, "PROCEDURE") || IsWord(t, "FUNCTION")) {
                // Comes before the depth test, so a package body's routine gets this message even
                // for a unit declared inside one of its inner blocks.
                if (!unitsAllowed)
                    Fail(
                        t,
                        "a package body's routine holds no local units: make it another routine of the body");
                // `depth` starts again at 1 in each routine, so a local unit may itself hold local
                // units at the top of its own body.
                if (depth != 1) Fail(t, "a local unit is declared at the top level of its unit's body");
                routine->nested.push_back(ParseNestedUnit(depth));
            } else {
                block.statements.push_back(ParseStatement(routine, unitsAllowed, depth));
            }
        }
    }

    std::unique_ptr<ast::UnitSyntax> ParseNestedUnit(int depth) {
        const Token& header = Next();
        auto unit = std::make_unique<ast::UnitSyntax>();
        unit->position = At(header);
        unit->kind = header.text == "FUNCTION" ? UnitKind::Function : UnitKind::Procedure;
        unit->name = {ExpectName("the local unit's name")};
        // Without this test the '.' would be reported as a missing '(' before the parameters.
        if (IsSymbol(Peek(), ".")) Fail(Peek(), "a local unit has a name of its own, without a schema");
        // The local unit's blocks count towards the depth of its owner's.
        const int saved = m_depthBase;
        // Added to, not replaced, so that local units within local units keep counting: a third
        // level starts with a base of 2. The saved value goes back once the unit is read, or the
        // owner's remaining blocks would be counted too deep.
        m_depthBase += depth;
        unit->main = ParseRoutine(header, unit->name.back(), unit->kind == UnitKind::Function, true);
        m_depthBase = saved;
        SetSpan(unit.get(), header.line, m_closingLine);
        ExpectEndOfLine();
        return unit;
    }

    std::unique_ptr<ast::Stmt> NewStatement(ast::StmtForm form, const Token& t) {
        auto statement = std::make_unique<ast::Stmt>();
        statement->form = form;
        statement->position = At(t);
        return statement;
    }

    // Serves both packages and routine bodies. Without '=' the value stays null, and what the
    // variable then starts with is left to later stages.
    std::unique_ptr<ast::Stmt> ParseVar() {
        auto statement = NewStatement(ast::StmtForm::Var, Next());
        statement->variable = ExpectName("the variable's name");
        ExpectSymbol(":", "and the variable's kind");
        statement->type = ParseType();
        if (IsSymbol(Peek(), "=")) {
            Next();
            statement->value = ParseExpression();
        }
        ExpectEndOfLine();
        return statement;
    }

    // The block of a compound statement; `depth` is the depth of the statement's own block.
    ast::Block ParseInner(ast::RoutineSyntax* routine, bool unitsAllowed, int depth,
                          const std::string& what) {
        ExpectOpening(what);
        // Siblings get the same depth + 1: a chain of many else ifs is no deeper than a single if,
        // since only real nesting adds to the count.
        return ParseBlock(routine, unitsAllowed, depth + 1);
    }

    // Tells statements apart by their first word. A line that begins with none of the statement
    // words has to be an assignment or a call, decided by the token after its name. Each form
    // consumes its line end before it returns.
    std::unique_ptr<ast::Stmt> ParseStatement(ast::RoutineSyntax* routine, bool unitsAllowed, int depth) {
        const Token& t = Peek();
        if (t.type != TokenType::Name) Fail(t, "expected a statement, found " + Describe(t));
        if (IsWord(t, "VAR")) return ParseVar();
        if (IsWord(t, "IF")) {
            auto statement = NewStatement(ast::StmtForm::If, Next());
            ast::Branch first;
            first.position = statement->position;
            first.condition = ParseExpression();
            first.body = ParseInner(routine, unitsAllowed, depth, "the if's block");
            statement->branches.push_back(std::move(first));
            // Works because ParseBlock stops behind the '}': an else on the same line is the next
            // token, while a line end there finishes the if.
            while (IsWord(Peek(), "ELSE")) {
                Next();
                if (IsWord(Peek(), "IF")) {
                    ast::Branch branch;
                    branch.position = At(Next());
                    branch.condition = ParseExpression();
                    branch.body = ParseInner(routine, unitsAllowed, depth, "the else if's block");
                    statement->branches.push_back(std::move(branch));
                    continue;
                }
                // Stays null when there is no plain else. Leaving the loop afterwards means that a
                // further else runs into ExpectEndOfLine and is refused.
                statement->otherwise =
                    std::make_unique<ast::Block>(ParseInner(routine, unitsAllowed, depth, "the else block"));
                break;
            }
            ExpectEndOfLine();
            return statement;
        }
        if (IsWord(t, "WHILE")) {
            auto statement = NewStatement(ast::StmtForm::While, Next());
            statement->value = ParseExpression();
            statement->body = ParseInner(routine, unitsAllowed, depth, "the loop's block");
            ExpectEndOfLine();
            return statement;
        }
        if (IsWord(t, "FOR")) {
            auto statement = NewStatement(ast::StmtForm::For, Next());
            statement->variable = ExpectName("the loop variable's name");
            ExpectWord("IN", "after the loop variable");
            statement->from = ParseExpression();
            ExpectWord("TO", "and the last value of the loop");
            statement->to = ParseExpression();
            // Without STEP the field stays null, so a later stage can tell a missing step from a
            // written one.
            if (IsWord(Peek(), "STEP")) {
                Next();
                statement->step = ParseExpression();
            }
            statement->body = ParseInner(routine, unitsAllowed, depth, "the loop's block");
            ExpectEndOfLine();
            return statement;
        }
        if (IsWord(t, "TRY")) {
            auto statement = NewStatement(ast::StmtForm::Try, Next());
            statement->body = ParseInner(routine, unitsAllowed, depth, "the try's block");
            while (IsWord(Peek(), "CATCH")) {
                ast::Handler handler;
                handler.position = At(Next());
                // With `any` the list of names stays empty, so code that uses a handler has to
                // look at the flag first.
                if (IsWord(Peek(), "ANY")) {
                    Next();
                    handler.any = true;
                } else {
                    while (true) {
                        handler.names.push_back(
                            ParseQualifiedName("the name of an exception to catch, or any"));
                        if (!IsSymbol(Peek(), ",")) break;
                        Next();
                    }
                }
                handler.body = ParseInner(routine, unitsAllowed, depth, "the catch's block");
                statement->handlers.push_back(std::move(handler));
            }
            // A try without a handler is refused here, so later stages can count on at least one.
            if (statement->handlers.empty())
                Fail(Peek(), "a try needs a catch after its '}', found " + Describe(Peek()));
            ExpectEndOfLine();
            return statement;
        }
        if (IsWord(t, "RAISE")) {
            auto statement = NewStatement(ast::StmtForm::Raise, Next());
            // A bare raise leaves the exception name empty and the value null. Only a line end
            // counts as bare: at the end of the file the enclosing block would be unclosed anyway.
            if (Peek().type != TokenType::EndOfLine) {
                statement->exceptionName = ParseQualifiedName("the name of the exception to raise");
                if (IsSymbol(Peek(), "(")) {
                    Next();
                    statement->value = ParseExpression();
                    ExpectSymbol(")", "after the exception's message");
                }
            }
            ExpectEndOfLine();
            return statement;
        }
        if (IsWord(t, "RETURN")) {
            auto statement = NewStatement(ast::StmtForm::Return, Next());
            // A return without a value leaves it null. Whether the routine is a function that
            // needs one is not checked here.
            if (Peek().type != TokenType::EndOfLine) statement->value = ParseExpression();
            ExpectEndOfLine();
            return statement;
        }
        if (IsWord(t, "PRINT")) {
            auto statement = NewStatement(ast::StmtForm::Print, Next());
            statement->value = ParseExpression();
            ExpectEndOfLine();
            return statement;
        }
        // These words are consumed by the if and try loops when they stand in their place, so
        // meeting one here means it began a line. Testing for them before the general checks gives
        // the more helpful message.
        if (IsWord(t, "ELSE") || IsWord(t, "CATCH")) {
            Fail(t, "'" + AsciiLowerWord(t.text.c_str()) + "' follows the '}' of its block on the same line");
        }
        // Stops a reserved word from being taken as the name of a variable or routine.
        if (zemlo::IsReservedWord(t.text)) Fail(t, "expected a statement, found " + Describe(t));
        // An assignment or a call, both beginning with a name.
        const Position start = At(t);
        ast::Name name = ParseQualifiedName("a name");
        if (IsSymbol(Peek(), "=")) {
            auto statement = NewStatement(ast::StmtForm::Assign, t);
            statement->position = start;
            statement->target = std::make_unique<zemlo::Expression>();
            // The target becomes an expression holding just this name, so later stages can treat
            // it like a name in any other expression.
            statement->target->AddName(std::move(name), start);
            Next();
            statement->value = ParseExpression();
            ExpectEndOfLine();
            return statement;
        }
        // The '(' is left for ParseCallArguments to read. Only the call itself may fill the line:
        // `F(1) + 2` fails at the '+'.
        if (IsSymbol(Peek(), "(")) {
            auto statement = NewStatement(ast::StmtForm::Call, t);
            statement->position = start;
            statement->value =
                std::make_unique<zemlo::Expression>(zemlo::ParseCallArguments(*this, std::move(name), start));
            ExpectEndOfLine();
            return statement;
        }
        // The name is still intact here, because both branches that move from it return.
        Fail(Peek(), "expected '=' or '(' after " + zemlo::Joined(name) + ", found " + Describe(Peek()));
    }

    const LexedFile& m_lexed;
    std::string_view m_source;
    int m_closingLine = 0;  // the line of the last '}' that closed a unit's or routine's block
    int m_depthBase = 0;    // blocks of the owners of the local unit being read
};

}  // namespace

// Each call gets a fresh Parser, so the depth count and closing line of one file cannot leak into
// the next. The units record their text as offsets, which mean something only together with this
// same `source`.
std::unique_ptr<ast::ModelSyntax> Parse(const LexedFile& lexed, std::string_view source) {
    return Parser(lexed, source).Run();
}

}  // namespace zsim
