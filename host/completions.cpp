#include <zjdwp/host/completions.h>

#include <zjdwp/host/text.h>
#include <zjdwp/owners.h>

#include <set>

#include "language/builtins.h"
#include "language/words.h"

namespace zjdwp::host {
namespace {

bool InWord(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

class Offers {
  public:
    explicit Offers(std::string word) : m_word(Upper(std::move(word))) {}

    void Add(const std::string& label, Completion::Kind kind, const std::string& detail = "") {
        if (!StartsWith(Upper(label), m_word) || !m_seen.insert(Upper(label)).second) return;
        m_completions.push_back(Completion{label, kind, detail});
    }
    std::vector<Completion> Take() { return std::move(m_completions); }

  private:
    std::string m_word;
    std::set<std::string> m_seen;
    std::vector<Completion> m_completions;
};

}  // namespace

std::vector<Completion> Complete(UnitCatalog& units, const NameLookup& lookup, const std::string& text,
                                 size_t* start) {
    size_t from = text.size();
    while (from > 0 && InWord(text[from - 1])) --from;
    *start = from;
    Offers offers(text.substr(from));
    if (lookup.frame) {
        JLocalVariableList* visible = nullptr;
        if (lookup.frame->VisibleVariables(&visible) == JResult::SUCCESS && visible) {
            BorrowedList<JLocalVariable> held(visible);
            for (JLocalVariable* variable : *visible)
                offers.Add(Utf8(variable->m_name), Completion::Kind::Variable, DeclaredTypeName(variable));
        }
    }
    if (lookup.unit)
        for (const Unit* own : units.PackageUnitsOf(*lookup.unit))
            for (JField* field : PackageFields(*own))
                offers.Add(Utf8(field->m_name), Completion::Kind::Variable, DeclaredTypeName(field));
    for (const Unit* unit : units.Matching("")) {
        offers.Add(unit->displayName, Completion::Kind::Unit, unit->kind);
        for (JField* field : PackageFields(*unit))
            offers.Add(unit->displayName + "." + Utf8(field->m_name), Completion::Kind::Variable,
                       DeclaredTypeName(field));
    }
    for (const std::string& word : zemlo::ExpressionWords()) offers.Add(word, Completion::Kind::Keyword);
    size_t count = 0;
    const zemlo::BuiltinInfo* builtins = zemlo::AllBuiltins(&count);
    for (size_t i = 0; i < count; ++i) offers.Add(Lower(builtins[i].name), Completion::Kind::Function);
    return offers.Take();
}

}  // namespace zjdwp::host
