// Values: locals, print and set. A name is a local or an argument of the selected frame, a package
// variable of the frame's unit, a package variable as UNIT.NAME, and any of them followed by .FIELD for a
// field of the object it holds; print takes any expression of the language too.
#include <zjdwp/host/expression.h>
#include <zjdwp/host/scopes.h>

#include <optional>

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
    // The Stack belongs to the caller so that it is still there while the lookup, which takes its
    // frame and unit from it, is used. Without a selected frame both keep their defaults.
    host::NameLookup lookup;
    if (zdb.CurrentStack(stack, true)) {
        lookup.frame = stack->frame;
        lookup.unit = stack->place.unit;
    }
    return lookup;
}

// The variable the whole name denotes; nothing with the error printed.
std::optional<host::Variable> Resolve(Debugger& zdb, Session* session, const std::string& name) {
    // Kept in this function until ResolveName is done with the lookup built from it.
    Stack stack;
    std::string error;
    std::optional<host::Variable> found = ResolveName(session->Units(), LookupOf(zdb, &stack), name, &error);
    if (!found) zdb.Fail(error);
    return found;
}

// Prints one variable with its name, type and the value it already carries, without reading it
// again. It returns true in every case, so ShowAgain can end with it.
bool Show(Debugger& zdb, const host::Variable& variable) {
    zdb.Out().Print(NamedValue(variable.named.name, *variable.named.value, variable.declaredType));
    return true;
}

// The variable read anew from its place.
bool ShowAgain(Debugger& zdb, host::Variable variable) {
    // The variable is a copy, so the fresh value replaces only the copy's and the caller's stays
    // as it was found. RunSet comes here after a write, when the value found earlier is out of
    // date.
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
    // Any nonzero result is an error; the scopes are looked at only after a success.
    if (const int32_t result = host::ReadFrameVariables(stack.frame, &scopes))
        return zdb.Fail("The frame's variables cannot be had: " + Reason(result) + ".");
    // A frame without variables is a normal answer, so the command succeeds.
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
    // --whole counts as an option only as the first word; anywhere else it stays part of the
    // expression.
    const bool whole = !arguments.words.empty() && arguments.words[0] == "--whole";
    // Cuts from the raw text and not from the words, so the spacing inside the rest is kept. The 7
    // is the length of "--whole": "--whole  total" leaves "total".
    if (whole) text = Trim(text.substr(text.find("--whole") + 7));
    if (text.empty()) return zdb.Fail("print takes a name or an expression: print NAME, print --whole NAME.");
    // This way takes only a name, because it needs a variable whose value can be read whole;
    // expressions go through PrintText below.
    if (whole) {
        const std::optional<host::Variable> found = Resolve(zdb, session, text);
        if (!found) return false;
        // A text longer than a display shows, whole.
        int32_t result = 0;
        const std::string shown = found->named.value->WholeText(&result);
        if (result) return zdb.Fail("Cannot read " + found->named.name + " whole: " + Reason(result) + ".");
        zdb.Out().Print(found->named.name + " " + ValueTypeName(*found->named.value, found->declaredType) +
                        " = " + shown);
        return true;
    }
    Stack stack;
    std::string shown;
    // The one string carries either outcome: the text to print on true, the error message on
    // false.
    if (!PrintText(session->Units(), LookupOf(zdb, &stack), text, &shown)) return zdb.Fail(shown);
    zdb.Out().Print(shown);
    return true;
}

bool RunDisplay(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.text.empty()) {
        const std::vector<Session::Display> displays = session->Displays();
        if (displays.empty()) {
            zdb.Out().Print("No expressions are displayed: display EXPRESSION shows one at every stop.");
            return true;
        }
        for (const Session::Display& display : displays)
            zdb.Out().Print(std::to_string(display.number) + ": " + display.text);
        return true;
    }
    // An expression that does not parse is refused now, not at every stop.
    if (!host::IsName(arguments.text)) {
        // The parse serves only as a check and its result is dropped; the text itself is what the
        // session keeps. A plain name skips the check.
        host::Evaluation fault;
        if (!host::ParsedExpression::Parse(arguments.text, &fault))
            return zdb.Fail("Cannot display " + arguments.text + ": " + fault.error + ".");
    }
    // Added before the stack is asked for, so an expression can be registered without a selected
    // frame. Its value is then shown at once only if there is one; otherwise the user gets a
    // confirmation.
    const int number = session->AddDisplay(arguments.text);
    Stack stack;
    if (zdb.CurrentStack(&stack, true)) {
        zdb.Out().Print(session->ShowDisplays(number));
    } else {
        zdb.Out().Print("Display " + std::to_string(number) + " shows " + arguments.text + " at every stop.");
    }
    return true;
}

bool RunUndisplay(Debugger& zdb, const Arguments& arguments) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (arguments.words.empty()) {
        // Must be read before the removal, after which the list would be empty in either case and
        // the two messages could not be told apart.
        const bool none = session->Displays().empty();
        session->RemoveDisplays();
        zdb.Out().Print(none ? "No expressions are displayed." : "No expression is displayed now.");
        return true;
    }
    long number = 0;
    // The number is the one AddDisplay gave out and the list prints, not a position in the list.
    if (arguments.words.size() != 1 || !ReadCount(arguments.words[0], 1000000, &number))
        return zdb.Fail("undisplay takes a display's number: undisplay N (display lists them).");
    if (!session->RemoveDisplay(static_cast<int>(number)))
        return zdb.Fail("There is no display " + std::to_string(number) + " (display lists them).");
    zdb.Out().Print("Display " + std::to_string(number) + " deleted.");
    return true;
}

bool RunSet(Debugger& zdb, const Arguments& arguments) {
    // Only the first equals sign divides, so note = a=b stores "a=b" in note. Without one, substr
    // takes the whole text as the name and the check below refuses the command.
    const size_t equals = arguments.text.find('=');
    const std::string name = Trim(arguments.text.substr(0, equals));
    const std::string text = equals == std::string::npos ? "" : Trim(arguments.text.substr(equals + 1));
    // A name of two words is refused, as in set a b = 1. A text left out is refused too, but a
    // pair of quotes with nothing between them is two characters long and passes on to Edit.
    if (equals == std::string::npos || name.empty() || Words(name).size() != 1 || text.empty())
        return zdb.Fail("set takes a name and a value: set NAME = TEXT.");
    // The form is checked before the session, so a malformed set is told its usage even when
    // nothing is connected.
    Session* session = zdb.Connected();
    if (!session) return false;
    const std::optional<host::Variable> target = Resolve(zdb, session, name);
    if (!target) return false;
    const std::string& shown = target->named.name;
    // Edit reports its outcome as a value: why chooses the message, and result, typeName and
    // mayBeNull fill in the details where a case needs them.
    const host::EditFailure failure = host::Edit(session->Vm(), *target->named.place, text);
    switch (failure.why) {
        case host::EditFailure::Why::None:
            // The variable is read back instead of echoing the typed text, so the user sees what
            // the debuggee now holds.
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
            // Tested before the general message below, because this error can be put as a plain
            // "no such value" of the named type.
            if (failure.result == JDWPError::INVALID_STRING)
                return zdb.Fail("Cannot set " + shown + " to " + text + ": that is no " + failure.typeName +
                                " value (INVALID_STRING).");
            return zdb.Fail("Cannot set " + shown + " to " + text + ": " + Reason(failure.result) + ".");
        case host::EditFailure::Why::Refused:
            return zdb.Fail("Cannot set " + shown + ": " + Reason(failure.result) + ".");
        // The advice depends on the variable: where NULL is allowed it is offered as the way to
        // clear it, otherwise the message says that NULL is ruled out too.
        case host::EditFailure::Why::EmptyText:
            return zdb.Fail(
                "Cannot set " + shown + " to \"\": a " + failure.typeName + " holds no empty text" +
                (failure.mayBeNull ? "; NULL clears it." : ", and " + shown + " may not be NULL."));
        case host::EditFailure::Why::NotNull:
            return zdb.Fail("Cannot set " + shown + " to NULL: it is a " + failure.typeName +
                            " that may not be NULL.");
    }
    // Each case above returns, so only a value outside them gets here, and it counts as a failure.
    return false;
}

}  // namespace zdb
