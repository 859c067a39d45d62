// Values: locals, print and set. A name is a local or an argument of the selected frame, a package
// variable of the frame's unit, a package variable as UNIT.NAME, and any of them followed by .FIELD for a
// field of the object it holds.
#include <algorithm>

#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"
#include "tools/zdb/values.h"

namespace zdb {
namespace {

// What a name denotes: a frame's variable, a unit's package variable or an object's field.
struct Target {
    std::string name;
    JStackFrame* frame = nullptr;  // a variable of this frame...
    JLocalVariable* variable = nullptr;
    JReferenceType* unit = nullptr;  // ... or a package variable of this unit...
    Held<JObjectReference> object;   // ... or a field of this object
    JField* field = nullptr;

    const wchar_t* Signature() const { return variable ? variable->m_signature : field->m_signature; }
    std::string Declared() const { return variable ? DeclaredType(variable) : DeclaredType(field); }

    int32_t Read(Held<JValue>* value) const {
        JValue* read = nullptr;
        const int32_t result = variable ? frame->GetValue(variable, &read)
                               : object ? object->GetValue(field, &read)
                                        : unit->GetValue(field, &read);
        value->reset(read);
        return result;
    }

    int32_t Write(JValue* value) const {
        if (variable) return frame->SetValue(variable, value);
        if (object) return object->SetValue(field, value);
        auto* type = dynamic_cast<JClassType*>(unit);
        return type ? type->SetValue(field, value) : JDWPError::INVALID_CLASS;
    }
};

// A package variable of a unit of that name: the package's own first, then its body's.
bool FindPackageVariable(Session* session, const std::string& unitName, const std::string& name,
                         Target* target) {
    std::vector<Unit> units = session->LoadedUnits().Named(unitName);
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
        return (a.kind == "package") > (b.kind == "package");
    });
    for (const Unit& unit : units) {
        JField* field = nullptr;
        if (unit.type->FieldByName(Wide(name).c_str(), false, &field) != JResult::SUCCESS || !field) continue;
        target->unit = unit.type;
        target->field = field;
        return true;
    }
    return false;
}

// Resolves the whole name; false with the error printed.
bool Resolve(Debugger& zdb, Session* session, Stack* stack, const std::string& name, Target* target) {
    const std::vector<std::string> parts = Split(name, '.');
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& part) { return part.empty(); }))
        return zdb.Fail("A variable's name is NAME, UNIT.NAME or NAME.FIELD, not " + name + ".");
    size_t used = 0;
    const bool stopped = session->CurrentState() == Session::State::Stopped && session->HasThread();
    if (stopped && zdb.CurrentStack(stack, true)) {
        JLocalVariable* variable = nullptr;
        if (stack->frame->VisibleVariableByName(Wide(parts[0]).c_str(), &variable) == JResult::SUCCESS &&
            variable) {
            target->frame = stack->frame;
            target->variable = variable;
            used = 1;
        } else {
            const std::string unit = PlaceOf(session->Vm(), stack->frame->LocationRecord()).unit;
            if (!unit.empty() && FindPackageVariable(session, unit, parts[0], target)) used = 1;
        }
    }
    for (size_t split = parts.size() - 1; used == 0 && split >= 1; --split) {
        std::string unit = parts[0];
        for (size_t i = 1; i < split; ++i) unit += "." + parts[i];
        if (FindPackageVariable(session, unit, parts[split], target)) used = split + 1;
    }
    if (used == 0) {
        return zdb.Fail(
            "There is no variable " + name +
            (stopped ? " here: not a local, an argument, nor a package variable UNIT.NAME of a loaded unit."
                     : ": not a package variable UNIT.NAME of a loaded unit (locals need a stopped frame)."));
    }
    // Shown by the debuggee's own names of the variable and its unit.
    if (target->variable) {
        target->name = Utf8(target->variable->m_name);
    } else if (used == 1) {
        target->name = Utf8(target->field->m_name);
    } else {
        target->name = parts[0];
        for (size_t i = 1; i + 1 < used; ++i) target->name += "." + parts[i];
        target->name += "." + Utf8(target->field->m_name);
    }
    for (; used < parts.size(); ++used) {
        Held<JValue> value;
        if (const int32_t result = target->Read(&value))
            return zdb.Fail("Cannot read " + target->name + ": " + Reason(result) + ".");
        auto* object = dynamic_cast<JObjectReference*>(value.get());
        JReferenceType* type = nullptr;
        if (!object || IsNull(object) || object->IsZemlo() ||
            object->ReferenceType(&type) != JResult::SUCCESS || !type)
            return zdb.Fail(target->name + " holds no object with fields.");
        JField* field = nullptr;
        if (type->FieldByName(Wide(parts[used]).c_str(), false, &field) != JResult::SUCCESS || !field)
            return zdb.Fail(target->name + " has no field " + parts[used] + ".");
        value.release();
        target->frame = nullptr;
        target->variable = nullptr;
        target->unit = nullptr;
        target->object.reset(object);
        target->field = field;
        target->name += "." + Utf8(field->m_name);
    }
    return true;
}

bool Show(Debugger& zdb, const Target& target) {
    Held<JValue> value;
    if (const int32_t result = target.Read(&value))
        return zdb.Fail("Cannot read " + target.name + ": " + Reason(result) + ".");
    zdb.Out().Print(NamedValue(target.name, value.get(), target.Declared()));
    return true;
}

// A value of the variable's declared kind made from the text: a primitive or a string of the debuggee.
int32_t MakeValue(Session* session, const Target& target, const std::string& text, Held<JValue>* made) {
    const wchar_t* signature = target.Signature();
    if (signature && signature[0] && !signature[1]) {
        JPrimitiveValue* value = nullptr;
        const int32_t result = JPrimitiveValue::CreateFromText(
            session->Vm(), static_cast<uint8_t>(signature[0]), Wide(text).c_str(), &value);
        made->reset(value);
        return result;
    }
    if (signature && std::wstring(signature) == L"Ljava/lang/String;") {
        std::string bare = text;
        if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"')
            bare = bare.substr(1, bare.size() - 2);
        JStringReference* string = nullptr;
        const int32_t result = session->Vm()->CreateString(Wide(bare).c_str(), &string);
        made->reset(string);
        return result;
    }
    return JDWPError::NOT_IMPLEMENTED;
}

}  // namespace

bool RunLocals(Debugger& zdb, const Arguments& /*arguments*/) {
    Stack stack;
    if (!zdb.CurrentStack(&stack)) return false;
    JLocalVariableList* listed = nullptr;
    if (const int32_t result = stack.frame->VisibleVariables(&listed))
        return zdb.Fail("The frame's variables cannot be had: " + Reason(result) + ".");
    BorrowedList<JLocalVariable> variables(listed);
    if (variables->empty()) {
        zdb.Out().Print("No arguments or variables are in scope here.");
        return true;
    }
    // Arguments first, in their order; then the others.
    JLocalVariableList ordered(false);
    for (JLocalVariable* variable : *variables)
        if (variable->m_isArgument) ordered.push_back(variable);
    for (JLocalVariable* variable : *variables)
        if (!variable->m_isArgument) ordered.push_back(variable);
    JValueList* read = nullptr;
    if (const int32_t result = stack.frame->GetValues(&ordered, &read))
        return zdb.Fail("The frame's values cannot be had: " + Reason(result) + ".");
    HeldList<JValue> values(read);
    for (size_t i = 0; i < ordered.size() && i < values->size(); ++i)
        zdb.Out().Print(NamedValue(Utf8(ordered[i]->m_name), (*values)[i], DeclaredType(ordered[i])));
    return true;
}

bool RunPrint(Debugger& zdb, const Arguments& arguments) {
    if (arguments.words.size() != 1) return zdb.Fail("print takes one name: print NAME.");
    Session* session = zdb.Connected();
    if (!session) return false;
    Stack stack;
    Target target;
    return Resolve(zdb, session, &stack, arguments.words[0], &target) && Show(zdb, target);
}

bool RunSet(Debugger& zdb, const Arguments& arguments) {
    const size_t equals = arguments.text.find('=');
    const std::string name = Trim(arguments.text.substr(0, equals));
    const std::string text = equals == std::string::npos ? "" : Trim(arguments.text.substr(equals + 1));
    if (equals == std::string::npos || name.empty() || Words(name).size() != 1 || text.empty())
        return zdb.Fail("set takes a name and a value: set NAME = TEXT.");
    Session* session = zdb.Connected();
    if (!session) return false;
    Stack stack;
    Target target;
    if (!Resolve(zdb, session, &stack, name, &target)) return false;
    Held<JValue> current;
    if (const int32_t result = target.Read(&current))
        return zdb.Fail("Cannot read " + target.name + ": " + Reason(result) + ".");
    if (auto* zemlo = dynamic_cast<JZemloValue*>(current.get())) {
        if (IsNull(zemlo))
            return zdb.Fail("Cannot set " + target.name + ": it holds no value object to write into.");
        if (const int32_t result = zemlo->SetValue(Wide(text).c_str())) {
            const std::string kind = ValueTypeName(zemlo, target.Declared());
            return zdb.Fail("Cannot set " + target.name + " to " + text + ": " +
                            (result == JDWPError::INVALID_STRING
                                 ? "that is no " + kind + " value (INVALID_STRING)"
                                 : Reason(result)) +
                            ".");
        }
        return Show(zdb, target);
    }
    Held<JValue> made;
    const int32_t madeResult = MakeValue(session, target, text, &made);
    if (madeResult == JDWPError::NOT_IMPLEMENTED)
        return zdb.Fail("zdb cannot set " + target.name + ": a value of type " + target.Declared() +
                        " is not made from text.");
    if (madeResult)
        return zdb.Fail("Cannot set " + target.name + " to " + text + ": " +
                        (madeResult == JDWPError::INVALID_STRING
                             ? "that is no " + target.Declared() + " value"
                             : Reason(madeResult)) +
                        ".");
    if (const int32_t result = target.Write(made.get()))
        return zdb.Fail("Cannot set " + target.name + ": " + Reason(result) + ".");
    return Show(zdb, target);
}

}  // namespace zdb
