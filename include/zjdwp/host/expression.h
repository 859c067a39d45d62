// Zemlo expressions evaluated over values read from the debuggee: the language's one parser and evaluator,
// fed with the names an expression uses, read in one StackFrame.GetValues for the frame's variables and one
// ReferenceType.GetValues for each unit's package variables. A bare name is a local, an argument or a
// package variable of the frame's own unit; UNIT.NAME a unit's package variable. A front end finds a text
// that is only a name with FindName, which gives the variable itself with its children and its place.
// An expression parsed once (a breakpoint's condition, the parts of a log message) is evaluated at each hit
// without being parsed again.
#pragma once

#include <zjdwp/host/scopes.h>
#include <zjdwp/host/unit_catalog.h>
#include <zjdwp/host/value_view.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zjdwp::host {

struct Evaluation {
    enum class Truth { NotBoolean, True, False, Null };
    bool ok = false;
    std::string text;      // as the library shows a value of its kind; a long text cut and marked
    std::string bare;      // the same without a text kind's quotes, as a message shows it
    std::string typeName;  // NUMBER, VARCHAR2, BOOLEAN: the result's kind
    Truth truth = Truth::NotBoolean;
    // Why not: a sentence, with the column it points at ("column 5: unknown variable TOTAL").
    std::string error;
    int column = 0;
};

class ParsedExpression {
  public:
    // The whole text as one expression; null with the fault's sentence and column in *fault when it is none.
    static std::unique_ptr<ParsedExpression> Parse(const std::string& text, Evaluation* fault);
    ~ParsedExpression();
    ParsedExpression(const ParsedExpression&) = delete;
    ParsedExpression& operator=(const ParsedExpression&) = delete;

    const std::string& Text() const;
    // The names it reads, in capitals, as written: NET, APP.SHOP.TAX_RATE.
    std::vector<std::string> Names() const;
    // Evaluates where the lookup stands (no frame: package variables only).
    Evaluation Evaluate(UnitCatalog& units, const NameLookup& lookup) const;
    // Evaluates the expressions side by side, the names they read read once for all of them.
    static std::vector<Evaluation> EvaluateAll(const std::vector<const ParsedExpression*>& expressions,
                                               UnitCatalog& units, const NameLookup& lookup);

  private:
    struct Parsed;
    explicit ParsedExpression(std::unique_ptr<Parsed> parsed);
    std::unique_ptr<Parsed> m_parsed;
};

// Parses and evaluates the expression where the lookup stands.
Evaluation Evaluate(UnitCatalog& units, const NameLookup& lookup, const std::string& expression);
// Whether the text is a name as FindName takes it (NAME, UNIT.NAME, NAME.FIELD).
bool IsName(const std::string& text);

}  // namespace zjdwp::host
