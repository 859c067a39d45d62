// Zemlo expressions evaluated over values read from the debuggee: the language's one parser and evaluator,
// fed with the names an expression uses, read in one StackFrame.GetValues for the frame's variables and one
// ReferenceType.GetValues for each unit's package variables. A bare name is a local, an argument or a
// package variable of the frame's own unit; UNIT.NAME a unit's package variable. A front end finds a text
// that is only a name with FindName, which gives the variable itself with its children and its place.
#pragma once

#include <zjdwp/host/scopes.h>
#include <zjdwp/host/unit_catalog.h>
#include <zjdwp/host/value_view.h>

#include <memory>
#include <optional>
#include <string>

namespace zjdwp::host {

struct Evaluation {
    bool ok = false;
    std::string text;      // as the library shows a value of its kind; a long text cut and marked
    std::string typeName;  // NUMBER, VARCHAR2, BOOLEAN: the result's kind
    // Why not: a sentence, with the column it points at ("column 5: unknown variable TOTAL").
    std::string error;
    int column = 0;
};

// Evaluates the expression where the lookup stands (no frame: package variables only).
Evaluation Evaluate(UnitCatalog& units, const NameLookup& lookup, const std::string& expression);
// Whether the text is a name as FindName takes it (NAME, UNIT.NAME, NAME.FIELD).
bool IsName(const std::string& text);

}  // namespace zjdwp::host
