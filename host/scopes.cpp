/*
 * Gathers the variables to show for a stopped frame and for packages, whose variables are the
 * static fields of their units' types, and finds a variable by a dotted name. The two listing
 * functions ask for all values in one call and fall back to single reads, so a value that cannot
 * be read is shown as such beside the others. FindName works the other way round: it settles which
 * variable is meant, reads it through its place, and then follows the remaining parts of the name
 * as fields. Each variable carries its place, through which it can later be read again or written.
 */
#include <zjdwp/host/scopes.h>

#include <zjdwp/host/signatures.h>
#include <zjdwp/host/text.h>
#include <zjdwp/owners.h>

#include <algorithm>

namespace zjdwp::host {
namespace {

std::wstring SignatureOf(const wchar_t* signature) {
    return signature ? signature : L"";
}

// The value may be null: the name lookups leave it out, and ReadValue fills it in once the
// variable is chosen.
Variable MakeVariable(const std::string& name, std::shared_ptr<Value> value, std::shared_ptr<Place> place,
                      const std::string& declaredType, const wchar_t* signature) {
    Variable variable;
    variable.named = NamedValue{name, std::move(value), std::move(place)};
    variable.declaredType = declaredType;
    variable.declaredSignature = SignatureOf(signature);
    return variable;
}

// Empty parts are kept, so "a..b" gives a, an empty part and b. The result has at least one part
// even for an empty name, which FindName relies on when it takes the first part and counts down
// from the size.
std::vector<std::string> Parts(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// A package variable of one of the units by its name (letter case not looked at).
std::optional<Variable> PackageVariableOf(const std::vector<const Unit*>& units, const std::string& name) {
    // The first unit with a fitting field wins, so the caller's order decides; a unit whose lookup
    // fails is passed over.
    for (const Unit* unit : units) {
        JField* field = nullptr;
        if (unit->type->FieldByName(Wide(name).c_str(), false, &field) != JResult::SUCCESS || !field)
            continue;
        bool isStatic = false;
        // A field that is not static has no value without an object, so it is no package variable.
        if (field->IsStatic(&isStatic) != JResult::SUCCESS || !isStatic) continue;
        auto place = std::make_shared<PackageVariable>(unit->type, field);
        return MakeVariable(Utf8(field->m_name), nullptr, place, DeclaredTypeName(field), field->m_signature);
    }
    return std::nullopt;
}

// Reads the variable's value from its place; false with the failure when it cannot be had.
bool ReadValue(Variable* variable, NameFailure* failure) {
    JValue* read = nullptr;
    if (const int32_t result = variable->named.place->Read(&read)) {
        failure->why = NameFailure::Why::Unreadable;
        failure->result = result;
        failure->name = variable->named.name;
        return false;
    }
    // The declared signature goes along with the value, which may itself be null.
    variable->named.value = Value::Of(Owned<JValue>(read), variable->declaredSignature);
    return true;
}

}  // namespace

// The library is asked only for zemlo types; for others, and when it gives no answer, the name is
// made from the signature.
std::string DeclaredTypeName(JLocalVariable* variable) {
    wchar_t* name = nullptr;
    if (IsZemloSignature(variable->m_signature) && variable->TypeName(&name) == JResult::SUCCESS)
        return TakeText(name);
    return QualifiedTypeName(variable->m_signature);
}

std::string DeclaredTypeName(JField* field) {
    wchar_t* name = nullptr;
    if (IsZemloSignature(field->m_signature) && field->TypeName(&name) == JResult::SUCCESS)
        return TakeText(name);
    return QualifiedTypeName(field->m_signature);
}

// Counts without reading a value, which spares the debuggee the work of ReadFrameVariables. Both
// counts are zero when it fails.
int32_t CountFrameVariables(JStackFrame* frame, size_t* arguments, size_t* locals) {
    *arguments = *locals = 0;
    JLocalVariableList* visible = nullptr;
    if (const int32_t result = frame->VisibleVariables(&visible)) return result;
    BorrowedList<JLocalVariable> held(visible);
    if (visible)
        for (JLocalVariable* variable : *visible) ++(variable->m_isArgument ? *arguments : *locals);
    return JResult::SUCCESS;
}

// Fails only when the variables cannot be listed. A value that cannot be read is no failure here:
// its entry carries the code instead. A frame without visible variables succeeds with empty
// scopes.
int32_t ReadFrameVariables(JStackFrame* frame, FrameScopes* scopes) {
    *scopes = FrameScopes();
    JLocalVariableList* visible = nullptr;
    if (const int32_t result = frame->VisibleVariables(&visible)) return result;
    BorrowedList<JLocalVariable> held(visible);
    if (!visible || visible->empty()) return JResult::SUCCESS;
    // Arguments first, in their order; then the others.
    JLocalVariableList ordered(false);
    // Two passes over the list keep the order within each group.
    for (JLocalVariable* variable : *visible)
        if (variable->m_isArgument) ordered.push_back(variable);
    for (JLocalVariable* variable : *visible)
        if (!variable->m_isArgument) ordered.push_back(variable);
    JValueList* list = nullptr;
    const int32_t result = frame->GetValues(&ordered, &list);
    std::vector<Owned<JValue>> values = TakeValues(list);
    for (size_t i = 0; i < ordered.size(); ++i) {
        JLocalVariable* variable = ordered[i];
        const std::wstring declared = SignatureOf(variable->m_signature);
        std::shared_ptr<Value> value;
        // Values are matched to variables by position. With three variables and two values
        // returned, the third is read alone; when the joint call fails, each one is.
        if (result == JResult::SUCCESS && i < values.size()) {
            value = Value::Of(std::move(values[i]), declared);
        } else {
            // One slot the debuggee will not read must not hide the others.
            JValue* read = nullptr;
            const int32_t one = frame->GetValue(variable, &read);
            value = one == JResult::SUCCESS ? Value::Of(Owned<JValue>(read), declared)
                                            : Value::Unreadable(one, declared);
        }
        Variable shown =
            MakeVariable(Utf8(variable->m_name), value, std::make_shared<FrameSlot>(frame, variable),
                         DeclaredTypeName(variable), variable->m_signature);
        (variable->m_isArgument ? scopes->arguments : scopes->locals).push_back(std::move(shown));
    }
    return JResult::SUCCESS;
}

// An empty result may also mean that the fields could not be listed. A field that cannot tell
// whether it is static is left out.
std::vector<JField*> PackageFields(const Unit& unit) {
    std::vector<JField*> fields;
    JFieldList* all = nullptr;
    if (unit.type->Fields(&all) != JResult::SUCCESS || !all) return fields;
    BorrowedList<JField> held(all);
    for (JField* field : *all) {
        bool isStatic = false;
        if (field->IsStatic(&isStatic) == JResult::SUCCESS && isStatic) fields.push_back(field);
    }
    return fields;
}

std::vector<Variable> ReadPackageVariables(const Unit& unit) {
    std::vector<Variable> variables;
    const std::vector<JField*> fields = PackageFields(unit);
    // Nothing to ask for, so the debuggee is spared the call.
    if (fields.empty()) return variables;
    JFieldList list(false);
    for (JField* field : fields) list.push_back(field);
    JValueList* read = nullptr;
    const int32_t result = unit.type->GetValues(&list, &read);
    std::vector<Owned<JValue>> values = TakeValues(read);
    for (size_t i = 0; i < fields.size(); ++i) {
        JField* field = fields[i];
        const std::wstring declared = SignatureOf(field->m_signature);
        std::shared_ptr<Value> value;
        // As with frame variables, one refused field would otherwise cost the whole package its
        // values.
        if (result == JResult::SUCCESS && i < values.size()) {
            value = Value::Of(std::move(values[i]), declared);
        } else {
            JValue* one = nullptr;
            const int32_t got = unit.type->GetValue(field, &one);
            value = got == JResult::SUCCESS ? Value::Of(Owned<JValue>(one), declared)
                                            : Value::Unreadable(got, declared);
        }
        variables.push_back(MakeVariable(Utf8(field->m_name), value,
                                         std::make_shared<PackageVariable>(unit.type, field),
                                         DeclaredTypeName(field), field->m_signature));
    }
    return variables;
}

// Units are compared by pointer, so those in own must come from the same catalog. Units without a
// static field are left out, as they would show as empty packages.
std::vector<const Unit*> OtherPackageUnits(UnitCatalog& units, const std::vector<const Unit*>& own) {
    std::vector<const Unit*> others;
    for (const Unit* unit : units.Matching("")) {
        if (std::find(own.begin(), own.end(), unit) != own.end()) continue;
        if (!PackageFields(*unit).empty()) others.push_back(unit);
    }
    return others;
}

// The nearest meaning wins: a variable of the frame hides a package variable of the same name, and
// the frame's own unit comes before any unit named in the text. On failure nothing is returned,
// and *failure holds the reason with the name it concerns.
std::optional<Variable> FindName(UnitCatalog& units, const NameLookup& lookup, const std::string& name,
                                 NameFailure* failure) {
    *failure = NameFailure();
    const std::vector<std::string> parts = Parts(name);
    // Refuses names such as ".a", "a." and "a..b" before the debuggee is asked anything.
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& part) { return part.empty(); })) {
        failure->why = NameFailure::Why::BadName;
        failure->name = name;
        return std::nullopt;
    }
    std::optional<Variable> found;
    // How many parts the variable itself took up; the parts after them are read as fields.
    size_t used = 0;
    if (lookup.frame) {
        JLocalVariable* variable = nullptr;
        // Only the first part can name a frame variable, because the rest would be fields of its
        // value.
        if (lookup.frame->VisibleVariableByName(Wide(parts[0]).c_str(), &variable) == JResult::SUCCESS &&
            variable) {
            found = MakeVariable(Utf8(variable->m_name), nullptr,
                                 std::make_shared<FrameSlot>(lookup.frame, variable),
                                 DeclaredTypeName(variable), variable->m_signature);
            used = 1;
        }
    }
    if (!found && lookup.unit) {
        // The frame's own unit's package variables go by their bare names.
        if ((found = PackageVariableOf(units.PackageUnitsOf(*lookup.unit), parts[0]))) used = 1;
    }
    // The longest unit name is tried first. For A.B.C that is variable C of unit A.B, then
    // variable B of unit A with C left over as a field. A name of one part starts at zero and
    // skips the loop, and the test against 1 stops the unsigned counter before it wraps.
    for (size_t split = parts.size() - 1; !found && split >= 1; --split) {
        std::string unit = parts[0];
        for (size_t i = 1; i < split; ++i) unit += "." + parts[i];
        std::vector<const Unit*> named = units.Named(unit);
        // A package's own variables first, then its body's.
        std::stable_sort(named.begin(), named.end(), [](const Unit* a, const Unit* b) {
            // True sorts before false under this comparison, and the stable sort leaves units of
            // equal rank in the catalog's order.
            return (a->kind == "package") > (b->kind == "package");
        });
        if ((found = PackageVariableOf(named, parts[split]))) {
            // Shown by the debuggee's own names of the variable and its unit.
            std::string shown = parts[0];
            for (size_t i = 1; i < split; ++i) shown += "." + parts[i];
            found->named.name = shown + "." + found->named.name;
            used = split + 1;
        }
    }
    if (!found) {
        failure->why = NameFailure::Why::Unknown;
        failure->name = name;
        return std::nullopt;
    }
    // Read only now, so that candidates that did not match cost no read.
    if (!ReadValue(&*found, failure)) return std::nullopt;
    // Each turn goes one object deeper. For rec.addr.city with rec in the frame, used runs from 1
    // to 3 and the shown name grows from rec to rec.addr to rec.addr.city.
    for (; used < parts.size(); ++used) {
        const std::shared_ptr<Value> value = found->named.value;
        auto* object = dynamic_cast<JObjectReference*>(value->Raw());
        JReferenceType* type = nullptr;
        // The order of the tests matters: the object must be known to exist before its type is
        // asked for. A null or a plain value ends here, and the failure names the last part that
        // could be read.
        if (value->GetKind() != Value::Kind::Object || !object ||
            object->ReferenceType(&type) != JResult::SUCCESS || !type) {
            failure->why = NameFailure::Why::NoObject;
            failure->name = found->named.name;
            return std::nullopt;
        }
        JField* field = nullptr;
        if (type->FieldByName(Wide(parts[used]).c_str(), false, &field) != JResult::SUCCESS || !field) {
            failure->why = NameFailure::Why::NoField;
            failure->name = found->named.name;
            failure->field = parts[used];
            return std::nullopt;
        }
        // The place shares the object's value, which stays alive as long as the variable that
        // refers to it.
        Variable next = MakeVariable(found->named.name + "." + Utf8(field->m_name), nullptr,
                                     std::make_shared<ObjectField>(value->Shared(), field),
                                     DeclaredTypeName(field), field->m_signature);
        // The next variable is complete before it replaces the found one, because its name and
        // place are built from the old one.
        found = std::move(next);
        if (!ReadValue(&*found, failure)) return std::nullopt;
    }
    return found;
}

}  // namespace zjdwp::host
