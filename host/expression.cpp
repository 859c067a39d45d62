/*
 * Evaluates expressions of the language over the debuggee's variables. A parsed expression lists
 * the names it reads; each is looked for among the frame's visible variables or the units' package
 * variables, the values found are fetched in batches and converted to the language's types, and
 * the expression then runs over them. Expressions evaluated together share one set of values.
 * Failures come back as text in an Evaluation, and a name that cannot be read fails only the
 * expressions that use it.
 */
#include <zjdwp/host/expression.h>

#include <zjdwp/host/result_text.h>
#include <zjdwp/host/signatures.h>
#include <zjdwp/host/text.h>
#include <zjdwp/owners.h>

#include <algorithm>
#include <map>

#include "language/debuggee_expression.h"
#include "language/kind.h"

namespace zjdwp::host {
namespace {

// Where an expression's name was found: a frame's slot or a unit's package variable.
struct Found {
    // Either variable is set, or unit and field are, but not both; readers test variable first to
    // tell the two cases apart.
    JLocalVariable* variable = nullptr;
    const Unit* unit = nullptr;
    JField* field = nullptr;
};

// The kind, attributes and nullability of a Zemlo value, as its attributes tell them: only those its kind
// declares (the text's exchange brought them), and whether it may be null only for a NULL, the one value the
// answer can change anything for, so that a condition at a hit costs no exchange more than its text.
zemlo::DeclaredType TypeOfZemlo(const Value& value, JZemloValue& zemlo, bool null) {
    const auto kind = static_cast<zemlo::Kind>(zemlo.ValueKind());
    const zemlo::KindInfo& info = zemlo::InfoOf(kind);
    std::vector<int64_t> written;
    for (int i = 0; i < info.attributeCount; ++i) {
        const std::optional<std::string> found = value.Attribute(info.attributes[i].field);
        // Attributes are passed on by position, so reading stops at the first one missing;
        // skipping it would move a later attribute into its place.
        if (!found) break;
        written.push_back(std::stoll(*found));
    }
    const bool canBeNull = !null || value.Attribute("_canBeNull") != "false";
    zemlo::DeclaredType type;
    std::string why;
    // Attributes that make no valid type are not an error here: the kind's widest type stands in,
    // so the value can still be converted. The reason in why is dropped.
    if (!zemlo::DeclaredType::Make(kind, written, canBeNull, &type, &why))
        type = zemlo::DeclaredType::Widest(kind);
    return type;
}

// The language's type and value of a value read from the debuggee; false for one it has no kind for.
bool ToLanguage(const Value& value, zemlo::DeclaredType* type, zemlo::Value* out, zemlo::FileFacts* file) {
    // A Zemlo value is recognised by the class of the raw object, not by GetKind, because the type
    // is needed even when the value is null.
    auto* zemlo = dynamic_cast<JZemloValue*>(value.Raw());
    if (zemlo) {
        // Two cases count as null: a Zemlo object whose wrapper reports another kind, and one
        // whose text is NULL.
        const bool null = value.GetKind() != Value::Kind::Zemlo || value.Text() == "NULL";
        *type = TypeOfZemlo(value, *zemlo, null);
        if (null) {
            *out = zemlo::Value::Null(type->kind);
            return true;
        }
        int32_t result = JResult::SUCCESS;
        // A cut text would convert to a shortened value, so the whole text is fetched first.
        // Without a fetch, result stays SUCCESS and the test below depends on the conversion
        // alone.
        const std::string shown = value.IsCut() ? value.WholeText(&result) : value.Text();
        const zemlo::Conversion converted = zemlo::FromShownText(shown, *type);
        if (result != JResult::SUCCESS || !converted.Ok()) return false;
        *out = converted.value;
        // The file facts are replaced only when both calls succeed. Otherwise the caller's struct
        // keeps what it held, which is how the caller knows that there are no facts.
        if (auto* lob = dynamic_cast<JZemloLob*>(zemlo); lob && type->kind == zemlo::Kind::BFile) {
            bool exists = false;
            int64_t length = 0;
            if (lob->Exists(&exists) == JResult::SUCCESS && lob->Length(&length) == JResult::SUCCESS)
                *file = zemlo::FileFacts{exists, length};
        }
        return true;
    }
    // Values that reach this point are not Zemlo objects, so their type has to come from the
    // wrapper's kind.
    switch (value.GetKind()) {
        case Value::Kind::Null:
            // A null of a Zemlo kind the declaration names, else of no kind the language has.
            if (const zemlo::KindInfo* kind =
                    zemlo::FindKind(ShortTypeName(value.DeclaredSignature().c_str()))) {
                *type = zemlo::DeclaredType::Standard(kind->kind);
                *out = zemlo::Value::Null(kind->kind);
                return true;
            }
            return false;
        case Value::Kind::String: {
            *type = zemlo::DeclaredType::Widest(zemlo::Kind::Long);
            const zemlo::Conversion converted = zemlo::FromShownText(value.Text(), *type);
            *out = converted.value;
            return converted.Ok();
        }
        case Value::Kind::Primitive: {
            zemlo::Kind kind = zemlo::Kind::KivInteger;
            switch (value.PrimitiveLetter()) {
                case L'Z':
                    kind = zemlo::Kind::Boolean;
                    break;
                case L'J':
                    kind = zemlo::Kind::Number;
                    break;
                case L'F':
                    kind = zemlo::Kind::BinaryFloat;
                    break;
                case L'D':
                    kind = zemlo::Kind::BinaryDouble;
                    break;
                case L'C':
                    kind = zemlo::Kind::Char;
                    break;
                default:
                    break;
            }
            *type = zemlo::DeclaredType::Standard(kind);
            std::string text = value.Text();
            // The conversion reads text in the form the language shows it, so a char x is passed
            // on as "x" and a boolean true as TRUE.
            if (kind == zemlo::Kind::Char) text = "\"" + text + "\"";
            if (kind == zemlo::Kind::Boolean) text = Upper(text);
            const zemlo::Conversion converted = zemlo::FromShownText(text, *type);
            *out = converted.value;
            return converted.Ok();
        }
        default:
            return false;
    }
}

using zemlo::Joined;

// A package variable of one of the units (a package's own before its body's for UNIT.NAME).
bool FindPackageVariable(const std::vector<const Unit*>& units, const std::string& name, Found* found) {
    // The first match wins, so the order of the units decides which variable is taken when two
    // units declare the same name.
    for (const Unit* unit : units)
        for (JField* field : PackageFields(*unit))
            if (EqualsFolded(Utf8(field->m_name), name)) {
                *found = Found{nullptr, unit, field};
                return true;
            }
    return false;
}

// Finds the variable behind a name; on false, found is left alone. A name of one part tries the
// frame first and the package variables of the current unit second, so a frame variable hides a
// package variable of the same name. A longer name skips the frame.
bool Locate(UnitCatalog& units, const NameLookup& lookup, const zemlo::Name& name, Found* found) {
    if (name.size() == 1) {
        // The language keeps names in capitals; the debuggee spells them its own way.
        JLocalVariableList* visible = nullptr;
        if (lookup.frame && lookup.frame->VisibleVariables(&visible) == JResult::SUCCESS && visible) {
            BorrowedList<JLocalVariable> held(visible);
            for (JLocalVariable* variable : *visible)
                if (EqualsFolded(Utf8(variable->m_name), name[0])) {
                    *found = Found{variable, nullptr, nullptr};
                    return true;
                }
        }
        return lookup.unit && FindPackageVariable(units.PackageUnitsOf(*lookup.unit), name[0], found);
    }
    // UNIT.NAME: the unit is everything before the last part.
    std::string unit = name[0];
    // For A.B.C the loop adds only B, giving the unit A.B, and C is left as the variable's name.
    for (size_t i = 1; i + 1 < name.size(); ++i) unit += "." + name[i];
    std::vector<const Unit*> named = units.Named(unit);
    // The comparison holds only when a is a package and b is not, so packages move to the front,
    // and the stable sort keeps the catalog's order within each group.
    std::stable_sort(named.begin(), named.end(), [](const Unit* a, const Unit* b) {
        return (a->kind == "package") > (b->kind == "package");
    });
    return FindPackageVariable(named, name.back(), found);
}

}  // namespace

// Accepts ASCII letters, digits, underscores and single dots between parts. The digit rule looks
// at the first character of the whole text, so 1A is refused and A.1 passes.
bool IsName(const std::string& text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '.'))
            return false;
    return !(text.front() >= '0' && text.front() <= '9') && text.find("..") == std::string::npos;
}

struct ParsedExpression::Parsed {
    std::unique_ptr<zemlo::DebuggeeExpression> expression;
};

ParsedExpression::ParsedExpression(std::unique_ptr<Parsed> parsed) : m_parsed(std::move(parsed)) {}

// Defined after Parsed is complete, because destroying the held pointer needs the full type.
ParsedExpression::~ParsedExpression() = default;

// Returns null and fills fault when the text does not parse; on success fault is not touched.
std::unique_ptr<ParsedExpression> ParsedExpression::Parse(const std::string& given, Evaluation* fault) {
    zemlo::ExpressionError error;
    auto parsed = std::make_unique<Parsed>();
    parsed->expression = zemlo::DebuggeeExpression::Parse(Trim(given), &error);
    if (!parsed->expression) {
        *fault = Evaluation();
        fault->error = error.Text();
        fault->column = error.column;
        // The column of the text as given, blanks before it included.
        if (fault->column > 0) {
            const size_t lead = given.find_first_not_of(" \t");
            // The parser saw the trimmed text, so its column misses the leading blanks. With two
            // blanks in front, column 3 becomes 5, and the sentence is built anew so that it names
            // the same column. The shift counts characters, as columns do, not bytes.
            const int shift =
                static_cast<int>(CharacterCount(given.substr(0, lead == std::string::npos ? 0 : lead)));
            if (shift > 0) {
                fault->column += shift;
                fault->error = "column " + std::to_string(fault->column) + ": " + error.message;
            }
        }
        return nullptr;
    }
    return std::unique_ptr<ParsedExpression>(new ParsedExpression(std::move(parsed)));
}

const std::string& ParsedExpression::Text() const {
    return m_parsed->expression->Text();
}

std::vector<std::string> ParsedExpression::Names() const {
    std::vector<std::string> names;
    for (const zemlo::Name& name : m_parsed->expression->Names()) names.push_back(Joined(name));
    return names;
}

Evaluation ParsedExpression::Evaluate(UnitCatalog& units, const NameLookup& lookup) const {
    // EvaluateAll answers with one evaluation for each expression, so front always exists here.
    return EvaluateAll({this}, units, lookup).front();
}

namespace {

// The values of the names that expressions read, each read once: the frame's in one request, each unit's
// in one request. A name that no variable has is left out: the language says which is unknown.
class NameValues {
  public:
    // Works in three passes: locate every name, read the values, convert them. Locating has to
    // finish first, because a request can cover all the variables of a frame or unit only once
    // they are known.
    NameValues(UnitCatalog& units, const NameLookup& lookup, const std::vector<zemlo::Name>& names) {
        std::vector<std::pair<zemlo::Name, Found>> located;
        JLocalVariableList slots(false);
        // Grouped by unit because the values of package variables are asked of the unit's own
        // type.
        std::map<const Unit*, std::vector<JField*>> fields;
        for (const zemlo::Name& name : names) {
            Found found;
            if (!Locate(units, lookup, name, &found)) continue;
            if (found.variable)
                slots.push_back(found.variable);
            else
                fields[found.unit].push_back(found.field);
            located.emplace_back(name, found);
        }
        // Keyed by the address of the variable or field, so that two names for one variable, such
        // as X and P.X, arrive at the same value.
        std::map<const void*, std::shared_ptr<Value>> read;
        if (!slots.empty()) {
            JValueList* list = nullptr;
            // The frame cannot be null here: slots gains an entry only when Locate found a
            // variable through that frame.
            const int32_t result = lookup.frame->GetValues(&slots, &list);
            std::vector<Owned<JValue>> values = TakeValues(list);
            for (size_t i = 0; i < slots.size(); ++i) {
                const std::wstring declared = slots[i]->m_signature ? slots[i]->m_signature : L"";
                // A failed request or an answer that is too short still stores an entry, marked
                // unreadable. The last pass looks up every located name in this map and uses the
                // pointer without a test, so no slot may be left out.
                read[slots[i]] = result == JResult::SUCCESS && i < values.size()
                                     ? Value::Of(std::move(values[i]), declared)
                                     : Value::Unreadable(result, declared);
            }
        }
        for (const auto& [unit, wanted] : fields) {
            JFieldList list(false);
            for (JField* field : wanted) list.push_back(field);
            JValueList* values = nullptr;
            const int32_t result = unit->type->GetValues(&list, &values);
            std::vector<Owned<JValue>> taken = TakeValues(values);
            for (size_t i = 0; i < wanted.size(); ++i) {
                const std::wstring declared = wanted[i]->m_signature ? wanted[i]->m_signature : L"";
                read[wanted[i]] = result == JResult::SUCCESS && i < taken.size()
                                      ? Value::Of(std::move(taken[i]), declared)
                                      : Value::Unreadable(result, declared);
            }
        }
        for (const auto& [name, found] : located) {
            const std::shared_ptr<Value>& value =
                read[found.variable ? static_cast<const void*>(found.variable)
                                    : static_cast<const void*>(found.field)];
            // The failure is kept under the name rather than raised, so that expressions which do
            // not read this name still get their value.
            if (value->GetKind() == Value::Kind::Unreadable) {
                m_failures[name] =
                    Joined(name) + " cannot be read: the debuggee answered " + ResultText(value->Result());
                continue;
            }
            zemlo::DeclaredType type;
            zemlo::Value converted;
            zemlo::FileFacts file;
            // A length of -1 marks facts that were not read. Zero would not do, since an empty
            // file has that length.
            file.length = -1;
            if (!ToLanguage(*value, &type, &converted, &file)) {
                m_failures[name] = Joined(name) + " holds no value of a Zemlo kind";
                continue;
            }
            m_values.Set(name, type, converted);
            // File facts are stored under the value's bytes, not under the variable's name.
            if (file.length >= 0) m_values.SetFile(converted.bytes, file);
        }
    }

    // The expression's value over the names read.
    Evaluation Evaluate(const zemlo::DebuggeeExpression& expression) const {
        Evaluation evaluation;
        // Failures are looked up before evaluating. A failed name has no entry in m_values, so the
        // language would report it as unknown and the real reason would be lost. With several
        // failures, the first in the order of Names is reported.
        for (const zemlo::Name& name : expression.Names()) {
            const auto failed = m_failures.find(name);
            if (failed != m_failures.end()) {
                evaluation.error = failed->second;
                return evaluation;
            }
        }
        zemlo::Value result;
        zemlo::ExpressionError error;
        if (!expression.Evaluate(m_values, &result, &error)) {
            evaluation.error = error.Text();
            evaluation.column = error.column;
            return evaluation;
        }
        evaluation.ok = true;
        evaluation.typeName = zemlo::InfoOf(result.kind).name;
        evaluation.text = zemlo::ShownText(result);
        // Null is tested before the boolean, so a null condition is reported as neither true nor
        // false. Results of other kinds leave truth at its default.
        if (result.kind == zemlo::Kind::Boolean)
            evaluation.truth = result.null      ? Evaluation::Truth::Null
                               : result.boolean ? Evaluation::Truth::True
                                                : Evaluation::Truth::False;
        const bool quoted = zemlo::IsQuotedKind(result.kind) && !result.null;
        // The bare form is for use inside other text: a quoted kind gives its content without the
        // quotes, anything else the same text as shown.
        evaluation.bare = quoted ? result.bytes : evaluation.text;
        // Shown as the library shows a value of its kind: a long text cut where the library cuts it.
        const int32_t most = JZemloValue::MaxShownLength();
        // A negative limit means no cut. Lengths are counted in characters, so a character of
        // several bytes is not split. With a limit of 3, abcd keeps abc in both forms, each marked
        // with the full length of 4.
        if (quoted && most >= 0) {
            const size_t length = CharacterCount(result.bytes);
            if (length > static_cast<size_t>(most)) {
                const std::string first = FirstCharacters(result.bytes, static_cast<size_t>(most));
                evaluation.text = MarkCut("\"" + first + "\"", static_cast<int64_t>(length));
                evaluation.bare =
                    first + "\xE2\x80\xA6 (" + WithThousands(static_cast<int64_t>(length)) + " characters)";
            }
        }
        return evaluation;
    }

  private:
    zemlo::DebuggeeValues m_values;
    std::map<zemlo::Name, std::string> m_failures;
};

}  // namespace

// Evaluates the expressions together and returns one evaluation for each, in the order given;
// LogMessage::Fill relies on that order. The names are gathered without repeats first, so a name
// used by several expressions is read once and has the same value in all of them.
std::vector<Evaluation> ParsedExpression::EvaluateAll(const std::vector<const ParsedExpression*>& expressions,
                                                      UnitCatalog& units, const NameLookup& lookup) {
    std::vector<zemlo::Name> names;
    for (const ParsedExpression* expression : expressions)
        for (const zemlo::Name& name : expression->m_parsed->expression->Names())
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    const NameValues values(units, lookup, names);
    std::vector<Evaluation> evaluations;
    for (const ParsedExpression* expression : expressions)
        evaluations.push_back(values.Evaluate(*expression->m_parsed->expression));
    return evaluations;
}

// Parses and evaluates in one call; a text that does not parse returns its fault without any
// lookup in the units or the frame.
Evaluation Evaluate(UnitCatalog& units, const NameLookup& lookup, const std::string& given) {
    Evaluation fault;
    const std::unique_ptr<ParsedExpression> expression = ParsedExpression::Parse(given, &fault);
    if (!expression) return fault;
    return expression->Evaluate(units, lookup);
}

}  // namespace zjdwp::host
