// Looking at a stopped debuggee: threads, frames, scopes, variables, evaluation, exceptions.
#include "tools/dap/session.h"

#include <algorithm>

#include "tools/dap/place.h"
#include "tools/dap/request_error.h"
#include "tools/dap/text.h"

namespace zdap {
namespace {

// The fields of a unit that hold its package variables.
std::vector<JField*> PackageFields(JReferenceType& type) {
    // Instance fields are skipped. A type whose fields cannot be listed gives an empty result
    // rather than an error, so Scopes simply offers no package variables for it.
    std::vector<JField*> fields;
    JFieldList* all = nullptr;
    if (type.Fields(&all) != JResult::SUCCESS || !all) return fields;
    // Frees the list but not its fields, whose pointers are returned and used after the list has
    // gone.
    BorrowedList<JField> held(all);
    for (JField* field : *all) {
        bool isStatic = false;
        if (field->IsStatic(&isStatic) == JResult::SUCCESS && isStatic) fields.push_back(field);
    }
    return fields;
}

}  // namespace

// A unit not yet in the catalog is added when a location in it is first met. Null means that the
// type could not be read or is no unit; callers then treat the code as the debuggee's own.
Unit* Session::UnitAt(JLocation& location) {
    JReferenceType* type = nullptr;
    if (location.DeclaringType(&type) != JResult::SUCCESS || !type) return nullptr;
    Unit* unit = m_connection->units->ByType(type);
    return unit ? unit : m_connection->units->Add(type);
}

// For the body of APP.PAY this gives the body, then the package APP.PAY; for other kinds the unit
// alone. The order matters to SetVariable, which takes the first unit that has the name.
std::vector<Unit*> Session::PackageUnitsOf(Unit& unit) {
    std::vector<Unit*> units = {&unit};
    // A package body's code sees its package's variables too.
    if (unit.kind == "package body")
        for (Unit* other : m_connection->units->ByDisplayName(unit.displayName))
            if (other->kind == "package") units.push_back(other);
    return units;
}

std::string Session::FrameName(JLocation& location, Unit* unit) {
    JMethod* method = nullptr;
    location.Method(&method);
    const std::string methodName = method ? Utf8(method->m_name) : "";
    if (unit) {
        // A unit's own body is named like the unit; any other routine (a package body's procedure, an
        // initialiser) is named after it.
        const size_t dot = unit->displayName.rfind('.');
        // For the unit APP.PAY this is "PAY". A method PAY then shows as "APP.PAY" and a method
        // CHARGE as "APP.PAY.CHARGE".
        const std::string own =
            dot == std::string::npos ? unit->displayName : unit->displayName.substr(dot + 1);
        if (methodName.empty() || EqualsFolded(methodName, own)) return unit->displayName;
        return unit->displayName + "." + methodName;
    }
    // Outside the units the class's name stands in front of the method, or "?" when the type
    // cannot be read.
    JReferenceType* type = nullptr;
    std::string typeName = "?";
    if (location.DeclaringType(&type) == JResult::SUCCESS && type && type->m_signature)
        typeName = ValueView::SignatureTypeName(type->m_signature);
    return methodName.empty() ? typeName : typeName + "." + methodName;
}

// References die when Release forgets their thread's variables, so an editor that asks with an old
// one gets an error instead of another stop's values.
Container* Session::ContainerOf(int64_t reference) {
    Container* container = Connected().variables.Find(reference);
    if (!container)
        throw RequestError("variables " + std::to_string(reference) +
                           " are gone: the thread they came from ran on");
    return container;
}

ThreadsBody Session::Threads(const NoArguments&) {
    ThreadsBody body;
    // Unlike the other inspection requests, this one answers with an empty list instead of an
    // error while no debuggee is connected.
    if (!m_connection || m_connection->gone) return body;
    JThreadReferenceList* threads = nullptr;
    Check(m_connection->vm()->AllThreads(&threads), "the threads could not be listed");
    OwnedList<JThreadReference> held(threads);
    for (JThreadReference* thread : *threads) {
        Thread entry;
        // The same table numbers the threads in thread and stopped events, so the editor can match
        // them.
        entry.id = m_connection->threads->IdOf(thread->ThreadID());
        wchar_t* name = nullptr;
        entry.name = thread->Name(&name) == JResult::SUCCESS && name ? TakeText(name)
                                                                     : "thread " + std::to_string(entry.id);
        body.threads.push_back(entry);
    }
    return body;
}

// The total counts the whole stack, though just the requested part is sent, so the editor knows
// how much more it may ask for.
StackTraceBody Session::StackTrace(const StackTraceArguments& arguments) {
    Connection& connection = Connected();
    Hold& hold = connection.threads->Frames(arguments.threadId);
    StackTraceBody body;
    body.totalFrames = static_cast<int64_t>(hold.frames.size());
    const size_t first = static_cast<size_t>(std::max<int64_t>(0, arguments.startFrame));
    // With 10 frames, startFrame 8 and levels 5, first is 8 and end is min(10, 13) = 10, which
    // gives two frames. Levels of zero or less, or none given, mean all the rest; a start beyond
    // the stack gives none.
    const size_t end = arguments.levels > 0
                           ? std::min(hold.frames.size(), first + static_cast<size_t>(arguments.levels))
                           : hold.frames.size();
    for (size_t i = first; i < end; ++i) {
        StackFrame frame;
        frame.id = hold.frameIds[i];
        // No column is known, so the first one is given, counted as the editor counts.
        frame.column = m_client.columnsStartAt1 ? 1 : 0;
        JLocation* location = nullptr;
        // A frame without a location still takes its place in the answer, so the frames after it
        // keep their positions.
        if (hold.frames[i]->Location(&location) != JResult::SUCCESS || !location) {
            frame.name = "?";
            body.stackFrames.push_back(frame);
            continue;
        }
        Owned<JLocation> held(location);
        Unit* unit = UnitAt(*location);
        frame.name = FrameName(*location, unit);
        int32_t line = 0;
        if (location->LineNumber(&line) == JResult::SUCCESS && line > 0) frame.line = ToEditorLine(line);
        if (unit)
            frame.source = connection.units->SourceOf(*unit);
        else
            frame.presentationHint = "subtle";  // the debuggee's own code, not a unit
        body.stackFrames.push_back(frame);
    }
    return body;
}

// Reads no values: it counts the variables and hands out references, which Variables resolves when
// the editor opens a scope.
ScopesBody Session::Scopes(const ScopesArguments& arguments) {
    Connection& connection = Connected();
    int64_t threadId = 0;
    JStackFrame* frame = connection.threads->Frame(arguments.frameId, &threadId);
    if (!frame)
        throw RequestError("frame " + std::to_string(arguments.frameId) + " is gone: its thread ran on");
    ScopesBody body;
    JLocalVariableList* visible = nullptr;
    size_t locals = 0, arguments_ = 0;
    if (frame->VisibleVariables(&visible) == JResult::SUCCESS && visible) {
        BorrowedList<JLocalVariable> held(visible);
        // The conditional picks which of the two counters is incremented.
        for (JLocalVariable* variable : *visible) ++(variable->m_isArgument ? arguments_ : locals);
    }
    const auto add = [&](const std::string& name, const char* hint, Container::Kind kind, size_t count) {
        Container container;
        container.kind = kind;
        // The thread's id lets ForgetThread drop this container when the thread runs on, as the
        // frame it points to is then no longer good.
        container.threadId = threadId;
        container.frame = frame;
        Scope scope;
        scope.name = name;
        scope.presentationHint = hint;
        scope.namedVariables = static_cast<int64_t>(count);
        scope.variablesReference = connection.variables.Add(std::move(container));
        body.scopes.push_back(scope);
    };
    // Locals are offered even when there are none; Arguments and Package variables appear only
    // with something in them.
    add("Locals", "locals", Container::Kind::Locals, locals);
    if (arguments_ > 0) add("Arguments", "arguments", Container::Kind::Arguments, arguments_);
    JLocation* location = nullptr;
    if (frame->Location(&location) == JResult::SUCCESS && location) {
        Owned<JLocation> held(location);
        if (Unit* unit = UnitAt(*location)) {
            const std::vector<Unit*> units = PackageUnitsOf(*unit);
            size_t count = 0;
            for (Unit* each : units) count += PackageFields(*each->type).size();
            if (count > 0) {
                Scope scope;
                scope.name = "Package variables";
                scope.presentationHint = "globals";
                scope.namedVariables = static_cast<int64_t>(count);
                // This container names units rather than a frame or thread, because static fields
                // are read from the type itself.
                scope.variablesReference = connection.variables.PackageVariables(units);
                body.scopes.push_back(scope);
            }
        }
    }
    return body;
}

// Locals and arguments are read from the frame, package variables from their units' types, and the
// children of a value by the view. The editor's start and count are applied to the last of these
// only.
VariablesBody Session::Variables(const VariablesArguments& arguments) {
    Connection& connection = Connected();
    Container* container = ContainerOf(arguments.variablesReference);
    VariablesBody body;
    ValueView& view = *connection.view;
    if (container->kind == Container::Kind::Locals || container->kind == Container::Kind::Arguments) {
        JLocalVariableList* visible = nullptr;
        Check(container->frame->VisibleVariables(&visible), "the frame's variables");
        BorrowedList<JLocalVariable> held(visible);
        JLocalVariableList wanted;
        // Locals and arguments come in one list, which each scope filters for its own. The order
        // is kept, because the values below are matched to the variables by position.
        for (JLocalVariable* variable : *visible)
            if (variable->m_isArgument == (container->kind == Container::Kind::Arguments))
                wanted.push_back(variable);
        if (wanted.empty()) return body;
        JValueList* list = nullptr;
        // One call fetches all the values; if it fails, each slot is read by itself below.
        const int32_t result = container->frame->GetValues(&wanted, &list);
        std::vector<Owned<JValue>> values = TakeValues(list);
        for (size_t i = 0; i < wanted.size(); ++i) {
            JLocalVariable* variable = wanted[i];
            const std::string name = Utf8(variable->m_name);
            Owned<JValue> value;
            // The size test also covers a list that came back short: with three variables and two
            // values, the third is read by itself.
            if (result == JResult::SUCCESS && i < values.size()) {
                value = std::move(values[i]);
            } else {
                // One slot the debuggee will not read must not hide the others.
                JValue* read = nullptr;
                const int32_t one = container->frame->GetValue(variable, &read);
                if (one != JResult::SUCCESS) {
                    body.variables.push_back(ValueView::Unreadable(name, one, variable->m_signature));
                    continue;
                }
                value.reset(read);
            }
            // The last argument is the expression that reads the variable again: Evaluate finds a
            // local by its plain name.
            body.variables.push_back(
                view.Show(name, std::move(value), variable->m_signature, container->threadId, name));
        }
        return body;
    }
    if (container->kind == Container::Kind::PackageVariables) {
        for (Unit* unit : container->units) {
            const std::vector<JField*> fields = PackageFields(*unit->type);
            for (JField* field : fields) {
                const std::string name = Utf8(field->m_name);
                JValue* read = nullptr;
                // A field that cannot be read is shown as unreadable, and the others still follow.
                const int32_t result = unit->type->GetValue(field, &read);
                if (result != JResult::SUCCESS) {
                    body.variables.push_back(ValueView::Unreadable(name, result, field->m_signature));
                    continue;
                }
                // The qualified name, such as APP.PAY.TOTAL, has the form that Evaluate splits at
                // its last dot. The thread is given as 0, since the value belongs to no thread.
                body.variables.push_back(view.Show(name, Owned<JValue>(read), field->m_signature, 0,
                                                   unit->displayName + "." + name));
            }
        }
        return body;
    }
    // An array's elements are indexed children, so a request for the named ones gets none.
    if (arguments.filter && *arguments.filter == "named" && container->kind == Container::Kind::Elements)
        return body;
    body.variables = view.Children(*container, arguments.start, arguments.count);
    return body;
}

// The switch turns the container and the name into a Place, the one thing that the code after it
// writes and reads. It also settles the declared signature and the expression under which the
// editor can evaluate the variable again.
SetVariableBody Session::SetVariable(const SetVariableArguments& arguments) {
    Connection& connection = Connected();
    Container* container = ContainerOf(arguments.variablesReference);
    JVirtualMachine* vm = connection.vm();
    std::unique_ptr<Place> place;
    const wchar_t* declared = nullptr;
    std::string evaluateName = arguments.name;
    switch (container->kind) {
        case Container::Kind::Locals:
        case Container::Kind::Arguments: {
            JLocalVariable* variable = nullptr;
            Check(container->frame->VisibleVariableByName(Wide(arguments.name).c_str(), &variable),
                  "no variable " + arguments.name + " is in scope");
            place = std::make_unique<FrameSlot>(container->frame, variable);
            declared = variable->m_signature;
            break;
        }
        case Container::Kind::PackageVariables:
            // A package body's own fields are searched before its package's, and the first match
            // wins. The break inside leaves this loop, not the switch, so the test after it tells
            // whether a field was found.
            for (Unit* unit : container->units) {
                JField* field = nullptr;
                if (unit->type->FieldByName(Wide(arguments.name).c_str(), &field) == JResult::SUCCESS &&
                    field) {
                    place = std::make_unique<PackageVariable>(unit->type, field);
                    declared = field->m_signature;
                    evaluateName = unit->displayName + "." + arguments.name;
                    break;
                }
            }
            if (!place) throw RequestError("no package variable is named " + arguments.name);
            break;
        case Container::Kind::Fields: {
            auto* object = dynamic_cast<JObjectReference*>(container->value.get());
            JReferenceType* type = nullptr;
            JField* field = nullptr;
            // The tests depend on their order: the object must exist before its type is asked for,
            // and the type before its field.
            if (!object || object->ReferenceType(&type) != JResult::SUCCESS ||
                type->FieldByName(Wide(arguments.name).c_str(), &field) != JResult::SUCCESS || !field)
                throw RequestError("the object has no field " + arguments.name);
            place = std::make_unique<ObjectField>(object, field);
            declared = field->m_signature;
            // A container without an expression of its own gives its children none either, rather
            // than one that starts with a dot.
            evaluateName =
                container->evaluateName.empty() ? "" : container->evaluateName + "." + arguments.name;
            break;
        }
        case Container::Kind::Elements: {
            auto* array = dynamic_cast<JArrayReference*>(container->value.get());
            const std::string& name = arguments.name;
            // For "[12]" the first non-digit after the bracket is at 3, the last position, so it
            // passes. "[1a]" has one at 2 and is refused, and "[]" fails the length test.
            if (!array || name.size() < 3 || name.front() != '[' || name.back() != ']' ||
                name.find_first_not_of("0123456789", 1) != name.size() - 1)
                throw RequestError("an element is named [INDEX], not " + name);
            JType* type = nullptr;
            std::wstring element;
            // An array's signature is a bracket followed by its element's: "[I" gives "I", and
            // "[[I" gives "[I". If the type cannot be read, the element's signature stays empty.
            if (array->JValue::Type(&type) == JResult::SUCCESS && type && type->m_signature &&
                type->m_signature[0] == L'[')
                element = type->m_signature + 1;
            place =
                std::make_unique<ArrayElement>(array, std::stoi(name.substr(1, name.size() - 2)), element);
            // With no declared signature here, the reply below uses the one that the place itself
            // gives.
            declared = nullptr;
            evaluateName = container->evaluateName.empty() ? "" : container->evaluateName + name;
            break;
        }
        case Container::Kind::Attributes:
            throw RequestError("a value's attributes come with its declaration: they cannot be changed");
    }
    Edit(vm, *place, arguments.value);
    // The value is read back after the edit, so the answer shows what the debuggee now holds
    // rather than the text that was typed.
    JValue* read = nullptr;
    Check(place->Read(&read), "the new value could not be read back");
    const Variable shown =
        connection.view->Show(arguments.name, Owned<JValue>(read), declared ? declared : place->Signature(),
                              container->threadId, evaluateName);
    SetVariableBody body;
    body.value = shown.value;
    body.type = shown.type;
    body.variablesReference = shown.variablesReference;
    body.indexedVariables = shown.indexedVariables;
    return body;
}

// Looks names up and computes nothing. With a frame given, a visible variable of that name is
// tried first; otherwise the text is split into a unit and one of its variables.
EvaluateBody Session::Evaluate(const EvaluateArguments& arguments) {
    Connection& connection = Connected();
    const std::string expression = Trim(arguments.expression);
    const auto answer = [](const Variable& shown) {
        EvaluateBody body;
        body.result = shown.value;
        body.type = shown.type;
        body.variablesReference = shown.variablesReference;
        body.indexedVariables = shown.indexedVariables;
        return body;
    };
    if (expression.empty()) throw RequestError("there is nothing to evaluate");
    if (arguments.frameId) {
        int64_t threadId = 0;
        JStackFrame* frame = connection.threads->Frame(*arguments.frameId, &threadId);
        // A frame that has gone is an error, not a reason to try the units: the answer could
        // otherwise come from another variable than the one meant.
        if (!frame)
            throw RequestError("frame " + std::to_string(*arguments.frameId) + " is gone: its thread ran on");
        JLocalVariable* variable = nullptr;
        if (frame->VisibleVariableByName(Wide(expression).c_str(), &variable) == JResult::SUCCESS &&
            variable) {
            JValue* read = nullptr;
            Check(frame->GetValue(variable, &read), "the value of " + expression);
            return answer(connection.view->Show(expression, Owned<JValue>(read), variable->m_signature,
                                                threadId, expression));
        }
    }
    // The last dot separates the variable, since a unit's name may contain dots itself:
    // APP.PAY.TOTAL is TOTAL in APP.PAY. A dot at either end leaves one side empty and is not
    // looked up.
    const size_t dot = expression.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < expression.size()) {
        const std::string name = expression.substr(dot + 1);
        // A package and its body can share a display name, so a unit without the field is passed
        // over and the next one tried.
        for (Unit* unit : connection.units->ByDisplayName(expression.substr(0, dot))) {
            JField* field = nullptr;
            if (unit->type->FieldByName(Wide(name).c_str(), false, &field) != JResult::SUCCESS || !field)
                continue;
            JValue* read = nullptr;
            Check(unit->type->GetValue(field, &read), "the value of " + expression);
            // The name for later evaluation is built from the unit's and the field's own spelling,
            // not from the text the editor sent.
            return answer(connection.view->Show(expression, Owned<JValue>(read), field->m_signature, 0,
                                                unit->displayName + "." + Utf8(field->m_name)));
        }
    }
    throw RequestError("no variable " + expression + (arguments.frameId ? " is in scope here" : " is known") +
                       ": evaluate takes a variable's name or UNIT.VARIABLE");
}

// Asks nothing of the debuggee: the description was made when the thread stopped. A thread that is
// running, or that stopped for another reason, has none.
ExceptionInfoBody Session::ExceptionInfo(const ThreadArguments& arguments) {
    Connection& connection = Connected();
    Hold* hold = connection.threads->HoldOf(arguments.threadId);
    if (!hold || !hold->exception)
        throw RequestError("thread " + std::to_string(arguments.threadId) + " did not stop for an exception");
    return *hold->exception;
}

}  // namespace zdap
