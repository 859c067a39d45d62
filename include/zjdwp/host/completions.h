// What completes the word a person is writing in an expression: the names in scope where a frame stands
// (its locals and arguments, its unit's package variables by their bare names), the loaded units by name
// and each unit's package variables as UNIT.NAME, the language's words and its built-in functions.
#pragma once

#include <zjdwp/host/scopes.h>
#include <zjdwp/host/unit_catalog.h>

#include <string>
#include <vector>

namespace zjdwp::host {

struct Completion {
    enum class Kind { Variable, Unit, Keyword, Function };
    std::string label;  // as it is written: NET, APP.SHOP, APP.SHOP.TAX_RATE, AND, length
    Kind kind = Kind::Variable;
    std::string detail;  // a variable's declared type, a unit's kind; empty for the language's words
};

// The completions of the word that ends `text` (letters, digits, '_' and '.'), those that begin with it,
// letter case not looked at, in the order above, each once; *start is the byte where the word begins.
std::vector<Completion> Complete(UnitCatalog& units, const NameLookup& lookup, const std::string& text,
                                 size_t* start);

}  // namespace zjdwp::host
