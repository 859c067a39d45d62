// Values: locals, print and set. A name is a local or an argument of the selected frame, a package
// variable of the frame's unit, a package variable as UNIT.NAME, and any of them followed by .FIELD for a
// field of the object it holds; print takes any expression of the language too.
#include <zjdwp/host/expression.h>
#include <zjdwp/host/scopes.h>

#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"
#include "tools/zdb/values.h"

namespace zdb {
namespace {

namespace host = zjdwp::host;

// Where names are found: the selected frame when the debuggee stands, else package variables only.
host::NameLookup LookupOf(Debugger& zdb, Stack* stack) {
    host::NameLookup lookup;
    if (zdb.CurrentStack(stack, true)) {
        lookup.frame = stack->frame;
        lookup.unit = stack->place.unit;
    }
    return lookup;
}

// The variable the whole name denotes; nothing with the error printed.
std::optional<host::Variable> Resolve(Debugger& zdb, Session* session, const std::string& name) {
    Stack stack;
    const host::NameLookup lookup = LookupOf(zdb, &stack);
    host::NameFailure failure;
    std::optional<host::Variable> found = host::FindName(session->Units(), lookup, name, &failure);
    if (found) return found;
    switch (failure.why) {
        case host::NameFailure::Why::BadName:
            zdb.Fail("A variable's name is NAME, UNIT.NAME or NAME.FIELD, not " + name + ".");
            break;
        case host::NameFailure::Why::Unreadable:
            zdb.Fail("Cannot read " + failure.name + ": " + Reason(failure.result) + ".");
            break;
        case host::NameFailure::Why::NoObject:
            zdb.Fail(failure.name + " holds no object with fields.");
            break;
        case host::NameFailure::Why::NoField:
            zdb.Fail(failure.name + " has no field " + failure.field + ".");
            break;
        default:
            zdb.Fail(
                "There is no variable " + name +
                (lookup.frame
                     ? " here: not a local, an argument, nor a package variable UNIT.NAME of a loaded unit."
                     : ": not a package variable UNIT.NAME of a loaded unit (locals need a stopped frame)."));
            break;
    }
    return std::nullopt;
}

bool Show(Debugger& zdb, const host::Variable& variable) {
    zdb.Out().Print(NamedValue(variable.named.name, *variable.named.value, variable.declaredType));
    return true;
}

// The variable read anew from its place.
bool ShowAgain(Debugger& zdb, host::Variable variable) {
    JValue* read = nullptr;
    if (const int32_t result = variable.named.place->Read(&read))
        return zdb.Fail("Cannot read " + variable.named.name + ": " + Reason(result) + ".");
    variable.named.value = host::Value::Of(Held<JValue>(read), variable.declaredSignature);
    return Show(zdb, variable);
}

}  // namespace

bool RunLocals(Debugger& zdb, const Arguments& /*arguments*/) {
    Stack stack;
    if (!zdb.CurrentStack(&stack)) return false;
    host::FrameScopes scopes;
    if (const int32_t result = host::ReadFrameVariables(stack.frame, &scopes))
        return zdb.Fail("The frame's variables cannot be had: " + Reason(result) + ".");
    if (scopes.arguments.empty() && scopes.locals.empty()) {
        zdb.Out().Print("No arguments or variables are in scope here.");
        return true;
    }
    // Arguments first, in their order; then the others.
    for (const std::vector<host::Variable>* group : {&scopes.arguments, &scopes.locals})
        for (const host::Variable& variable : *group) Show(zdb, variable);
    return true;
}

bool RunPrint(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    std::string text = arguments.text;
    const bool whole = !arguments.words.empty() && arguments.words[0] == "--whole";
    if (whole) text = Trim(text.substr(text.find("--whole") + 7));
    if (text.empty()) return zdb.Fail("print takes a name or an expression: print NAME, print --whole NAME.");
    if (whole || host::IsName(text)) {
        const std::optional<host::Variable> found = Resolve(zdb, session, text);
        if (!found) return false;
        if (!whole) return Show(zdb, *found);
        // A text longer than a display shows, whole.
        int32_t result = 0;
        const std::string shown = found->named.value->WholeText(&result);
        if (result) return zdb.Fail("Cannot read " + found->named.name + " whole: " + Reason(result) + ".");
        zdb.Out().Print(found->named.name + " " + ValueTypeName(*found->named.value, found->declaredType) +
                        " = " + shown);
        return true;
    }
    Stack stack;
    const host::Evaluation evaluation = host::Evaluate(session->Units(), LookupOf(zdb, &stack), text);
    if (!evaluation.ok) return zdb.Fail("Cannot evaluate " + text + ": " + evaluation.error + ".");
    zdb.Out().Print(text + " " + evaluation.typeName + " = " + evaluation.text);
    return true;
}

bool RunSet(Debugger& zdb, const Arguments& arguments) {
    const size_t equals = arguments.text.find('=');
    const std::string name = Trim(arguments.text.substr(0, equals));
    const std::string text = equals == std::string::npos ? "" : Trim(arguments.text.substr(equals + 1));
    if (equals == std::string::npos || name.empty() || Words(name).size() != 1 || text.empty())
        return zdb.Fail("set takes a name and a value: set NAME = TEXT.");
    Session* session = zdb.Connected();
    if (!session) return false;
    const std::optional<host::Variable> target = Resolve(zdb, session, name);
    if (!target) return false;
    const std::string& shown = target->named.name;
    const host::EditFailure failure = host::Edit(session->Vm(), *target->named.place, text);
    switch (failure.why) {
        case host::EditFailure::Why::None:
            return ShowAgain(zdb, *target);
        case host::EditFailure::Why::NullObject:
            return zdb.Fail("Cannot set " + shown + ": it holds no value object to write into.");
        case host::EditFailure::Why::NotFromText:
            return zdb.Fail("zdb cannot set " + shown + ": a value of type " + target->declaredType +
                            " is not made from text.");
        case host::EditFailure::Why::NotAValue:
            if (target->named.place->Signature().size() == 1)  // a primitive
                return zdb.Fail("Cannot set " + shown + " to " + text + ": that is no " +
                                target->declaredType + " value.");
            if (failure.result == JDWPError::INVALID_STRING)
                return zdb.Fail("Cannot set " + shown + " to " + text + ": that is no " + failure.typeName +
                                " value (INVALID_STRING).");
            return zdb.Fail("Cannot set " + shown + " to " + text + ": " + Reason(failure.result) + ".");
        case host::EditFailure::Why::Refused:
            return zdb.Fail("Cannot set " + shown + ": " + Reason(failure.result) + ".");
    }
    return false;
}

}  // namespace zdb
