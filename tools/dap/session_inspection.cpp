// Looking at a stopped debuggee: threads, frames, scopes, variables, evaluation, exceptions.
#include <zjdwp/host/expression.h>
#include <zjdwp/host/result_text.h>
#include <zjdwp/host/scopes.h>
#include <zjdwp/host/signatures.h>
#include <zjdwp/host/text.h>

#include <algorithm>

#include "tools/dap/failure.h"
#include "tools/dap/request_error.h"
#include "tools/dap/session.h"

namespace zdap {
namespace {

namespace host = zjdwp::host;

std::string RunningSentence(int64_t threadId) {
    return "thread " + std::to_string(threadId) + " is running: its stack can be read once it stops";
}

std::string NameSentence(const host::NameFailure& failure, const std::string& expression, bool inFrame) {
    switch (failure.why) {
        case host::NameFailure::Why::Unreadable:
            return Failure("the value of " + failure.name, failure.result);
        case host::NameFailure::Why::NoObject:
            return failure.name + " holds no object with fields";
        case host::NameFailure::Why::NoField:
            return failure.name + " has no field " + failure.field;
        default:
            return "no variable " + expression + (inFrame ? " is in scope here" : " is known") +
                   ": evaluate takes a variable's name or UNIT.VARIABLE";
    }
}

}  // namespace

JStackFrame* Session::FrameOf(int64_t frameId, int64_t* threadId, host::CodePlace* place) {
    Connection& connection = Connected();
    const auto found = connection.frames.find(frameId);
    if (found == connection.frames.end()) return nullptr;
    std::vector<host::FrameView> frames;
    if (connection.host->Frames(found->second.first, &frames) != JResult::SUCCESS ||
        found->second.second >= frames.size())
        return nullptr;
    *threadId = found->second.first;
    if (place) *place = frames[found->second.second].place;
    return frames[found->second.second].frame;
}

std::string Session::FrameName(const host::CodePlace& place) {
    if (place.unit) {
        // A unit's own body is named like the unit; any other routine (a package body's procedure, an
        // initialiser) is named after it.
        const std::string& unit = place.unit->displayName;
        const size_t dot = unit.rfind('.');
        const std::string own = dot == std::string::npos ? unit : unit.substr(dot + 1);
        if (place.method.empty() || host::EqualsFolded(place.method, own)) return unit;
        return unit + "." + place.method;
    }
    const std::string type = place.type ? host::ShortTypeName(place.type->m_signature) : "?";
    return place.method.empty() ? type : type + "." + place.method;
}

Container* Session::ContainerOf(int64_t reference) {
    Container* container = Connected().variables.Find(reference);
    if (!container)
        throw RequestError("variables " + std::to_string(reference) +
                           " are gone: the thread they came from ran on");
    return container;
}

ThreadsBody Session::Threads(const NoArguments&) {
    ThreadsBody body;
    if (!m_connection || m_connection->gone) return body;
    JThreadReferenceList* threads = nullptr;
    Check(m_connection->vm()->AllThreads(&threads), "the threads could not be listed");
    OwnedList<JThreadReference> held(threads);
    for (JThreadReference* thread : *threads) {
        Thread entry;
        entry.id = m_connection->host->ThreadNumber(thread->ThreadID());
        wchar_t* name = nullptr;
        entry.name = thread->Name(&name) == JResult::SUCCESS && name ? host::TakeText(name)
                                                                     : "thread " + std::to_string(entry.id);
        body.threads.push_back(entry);
    }
    return body;
}

StackTraceBody Session::StackTrace(const StackTraceArguments& arguments) {
    Connection& connection = Connected();
    if (!connection.host->StopOf(arguments.threadId)) throw RequestError(RunningSentence(arguments.threadId));
    std::vector<host::FrameView> frames;
    if (const int32_t result = connection.host->Frames(arguments.threadId, &frames))
        throw RequestError(Failure("the frames of thread " + std::to_string(arguments.threadId), result));
    // The same frame keeps its number while its thread stands.
    std::vector<int64_t> ids(frames.size(), 0);
    for (const auto& [id, at] : connection.frames)
        if (at.first == arguments.threadId && at.second < ids.size()) ids[at.second] = id;
    StackTraceBody body;
    body.totalFrames = static_cast<int64_t>(frames.size());
    const size_t first = static_cast<size_t>(std::max<int64_t>(0, arguments.startFrame));
    const size_t end = arguments.levels > 0
                           ? std::min(frames.size(), first + static_cast<size_t>(arguments.levels))
                           : frames.size();
    for (size_t i = first; i < end; ++i) {
        if (!ids[i]) {
            ids[i] = connection.nextFrameId++;
            connection.frames[ids[i]] = {arguments.threadId, i};
        }
        StackFrame frame;
        frame.id = ids[i];
        frame.column = m_client.columnsStartAt1 ? 1 : 0;
        const host::CodePlace& place = frames[i].place;
        if (!place.type) {
            frame.name = "?";
            body.stackFrames.push_back(frame);
            continue;
        }
        frame.name = FrameName(place);
        if (place.line > 0) frame.line = EditorLine(place.unit, place.line);
        if (place.unit)
            frame.source = SourceOf(*place.unit);
        else
            frame.presentationHint = "subtle";  // the debuggee's own code, not a unit
        body.stackFrames.push_back(frame);
    }
    return body;
}

ScopesBody Session::Scopes(const ScopesArguments& arguments) {
    Connection& connection = Connected();
    int64_t threadId = 0;
    host::CodePlace place;
    JStackFrame* frame = FrameOf(arguments.frameId, &threadId, &place);
    if (!frame)
        throw RequestError("frame " + std::to_string(arguments.frameId) + " is gone: its thread ran on");
    ScopesBody body;
    size_t arguments_ = 0, locals = 0;
    host::CountFrameVariables(frame, &arguments_, &locals);
    const auto add = [&](const std::string& name, const char* hint, Container::Kind kind, size_t count,
                         bool expensive) {
        Container container;
        container.kind = kind;
        container.threadId = threadId;
        container.frame = frame;
        if (kind == Container::Kind::OtherPackages && place.unit)
            container.units = connection.units().PackageUnitsOf(*place.unit);
        Scope scope;
        scope.name = name;
        scope.presentationHint = hint;
        scope.namedVariables = static_cast<int64_t>(count);
        scope.expensive = expensive;
        scope.variablesReference = connection.variables.Add(std::move(container));
        body.scopes.push_back(scope);
    };
    add("Locals", "locals", Container::Kind::Locals, locals, false);
    if (arguments_ > 0) add("Arguments", "arguments", Container::Kind::Arguments, arguments_, false);
    const std::vector<const host::Unit*> own =
        place.unit ? connection.units().PackageUnitsOf(*place.unit) : std::vector<const host::Unit*>();
    size_t count = 0;
    for (const host::Unit* unit : own) count += host::PackageFields(*unit).size();
    if (count > 0) {
        Scope scope;
        scope.name = "Package variables";
        scope.presentationHint = "globals";
        scope.namedVariables = static_cast<int64_t>(count);
        scope.variablesReference = connection.variables.PackageVariables(own);
        body.scopes.push_back(scope);
    }
    const std::vector<const host::Unit*> others = host::OtherPackageUnits(connection.units(), own);
    if (!others.empty())
        add("Other packages", "globals", Container::Kind::OtherPackages, others.size(), true);
    return body;
}

VariablesBody Session::Variables(const VariablesArguments& arguments) {
    Connection& connection = Connected();
    Container* container = ContainerOf(arguments.variablesReference);
    VariablesBody body;
    VariableView& view = *connection.view;
    switch (container->kind) {
        case Container::Kind::Locals:
        case Container::Kind::Arguments: {
            host::FrameScopes scopes;
            Check(host::ReadFrameVariables(container->frame, &scopes), "the frame's variables");
            for (const host::Variable& variable :
                 container->kind == Container::Kind::Arguments ? scopes.arguments : scopes.locals)
                body.variables.push_back(view.Show(variable.named.name, variable.named.value,
                                                   container->threadId, variable.named.name));
            return body;
        }
        case Container::Kind::PackageVariables:
            for (const host::Unit* unit : container->units)
                for (const host::Variable& variable : host::ReadPackageVariables(*unit))
                    body.variables.push_back(view.Show(variable.named.name, variable.named.value, 0,
                                                       unit->displayName + "." + variable.named.name));
            return body;
        case Container::Kind::OtherPackages: {
            for (const host::Unit* unit : host::OtherPackageUnits(connection.units(), container->units)) {
                Variable variable;
                variable.name = unit->displayName;
                variable.value = unit->kind;
                variable.variablesReference = connection.variables.PackageVariables({unit});
                body.variables.push_back(variable);
            }
            return body;
        }
        case Container::Kind::Value:
            break;
    }
    if (arguments.filter && *arguments.filter == "named" &&
        container->value->GetKind() == host::Value::Kind::Array)
        return body;
    for (const host::NamedValue& child : container->value->Children(arguments.start, arguments.count)) {
        std::string evaluateName;
        if (!container->evaluateName.empty() && child.place)
            evaluateName = container->evaluateName + (child.name.front() == '[' ? "" : ".") + child.name;
        body.variables.push_back(view.Show(child.name, child.value, container->threadId, evaluateName));
    }
    return body;
}

SetVariableBody Session::SetVariable(const SetVariableArguments& arguments) {
    Connection& connection = Connected();
    Container* container = ContainerOf(arguments.variablesReference);
    std::shared_ptr<host::Place> place;
    std::string evaluateName = arguments.name;
    switch (container->kind) {
        case Container::Kind::Locals:
        case Container::Kind::Arguments: {
            JLocalVariable* variable = nullptr;
            Check(container->frame->VisibleVariableByName(host::Wide(arguments.name).c_str(), &variable),
                  "no variable " + arguments.name + " is in scope");
            place = std::make_shared<host::FrameSlot>(container->frame, variable);
            break;
        }
        case Container::Kind::PackageVariables:
            for (const host::Unit* unit : container->units) {
                JField* field = nullptr;
                if (unit->type->FieldByName(host::Wide(arguments.name).c_str(), &field) == JResult::SUCCESS &&
                    field) {
                    place = std::make_shared<host::PackageVariable>(unit->type, field);
                    evaluateName = unit->displayName + "." + arguments.name;
                    break;
                }
            }
            if (!place) throw RequestError("no package variable is named " + arguments.name);
            break;
        case Container::Kind::OtherPackages:
            throw RequestError("a unit is no variable: set its package variables");
        case Container::Kind::Value: {
            if (container->value->GetKind() == host::Value::Kind::Zemlo)
                throw RequestError("a value's attributes come with its declaration: they cannot be changed");
            const bool element = container->value->GetKind() == host::Value::Kind::Array;
            const std::string& name = arguments.name;
            if (element && (name.size() < 3 || name.front() != '[' || name.back() != ']' ||
                            name.find_first_not_of("0123456789", 1) != name.size() - 1))
                throw RequestError("an element is named [INDEX], not " + name);
            int64_t start = 0;
            if (element) start = std::stoll(name.substr(1, name.size() - 2));
            for (const host::NamedValue& child : container->value->Children(start, element ? 1 : 0))
                if (child.name == name || (!element && host::EqualsFolded(child.name, name)))
                    place = child.place;
            if (!place)
                throw RequestError(element ? "the array has no element " + name
                                           : "the object has no field " + name);
            evaluateName = container->evaluateName.empty()
                               ? ""
                               : container->evaluateName + (element ? "" : ".") + arguments.name;
            break;
        }
    }
    const host::EditFailure failure = host::Edit(connection.vm(), *place, arguments.value);
    switch (failure.why) {
        case host::EditFailure::Why::None:
            break;
        case host::EditFailure::Why::NotAValue:
            if (place->Signature().size() == 1)  // a primitive
                throw RequestError("\"" + failure.stored + "\" is no value of type " + failure.typeName);
            throw RequestError(failure.stored + " is no value of " + failure.typeName + " (" +
                               zjdwp::host::ResultText(failure.result) + ")");
        case host::EditFailure::Why::NullObject:
            throw RequestError("the variable holds no value object to change (the debuggee's null)");
        case host::EditFailure::Why::NotFromText:
            throw RequestError(
                "only values of the built-in kinds, primitives and strings can be set from text");
        case host::EditFailure::Why::Refused:
            Check(failure.result, "the debuggee did not take " + failure.stored);
            break;
        case host::EditFailure::Why::EmptyText:
            throw RequestError(
                "a " + failure.typeName + " holds no empty text" +
                (failure.mayBeNull ? "; NULL clears it" : ", and " + arguments.name + " may not be NULL"));
        case host::EditFailure::Why::NotNull:
            throw RequestError(arguments.name + " is a " + failure.typeName + " that may not be NULL");
    }
    JValue* read = nullptr;
    Check(place->Read(&read), "the new value could not be read back");
    const Variable shown =
        connection.view->Show(arguments.name, host::Value::Of(Owned<JValue>(read), place->Signature()),
                              container->threadId, evaluateName);
    SetVariableBody body;
    body.value = shown.value;
    body.type = shown.type;
    body.variablesReference = shown.variablesReference;
    body.indexedVariables = shown.indexedVariables;
    return body;
}

EvaluateBody Session::Evaluate(const EvaluateArguments& arguments) {
    Connection& connection = Connected();
    const std::string expression = host::Trim(arguments.expression);
    if (expression.empty()) throw RequestError("there is nothing to evaluate");
    host::NameLookup lookup;
    int64_t threadId = 0;
    if (arguments.frameId) {
        host::CodePlace place;
        lookup.frame = FrameOf(*arguments.frameId, &threadId, &place);
        if (!lookup.frame)
            throw RequestError("frame " + std::to_string(*arguments.frameId) + " is gone: its thread ran on");
        lookup.unit = place.unit;
    }
    if (!host::IsName(expression)) {
        // An expression of the language over the values it names.
        const host::Evaluation evaluation = host::Evaluate(connection.units(), lookup, expression);
        if (!evaluation.ok) throw RequestError(evaluation.error);
        EvaluateBody body;
        body.result = evaluation.text;
        body.type = evaluation.typeName;
        return body;
    }
    host::NameFailure failure;
    const std::optional<host::Variable> found =
        host::FindName(connection.units(), lookup, expression, &failure);
    if (!found) throw RequestError(NameSentence(failure, expression, arguments.frameId.has_value()));
    // A package variable is read outside any frame; a frame's variable belongs to its thread's stop.
    const bool frameVariable = dynamic_cast<const host::FrameSlot*>(found->named.place.get()) != nullptr;
    const Variable shown = connection.view->Show(expression, found->named.value, frameVariable ? threadId : 0,
                                                 found->named.name);
    EvaluateBody body;
    body.result = shown.value;
    body.type = shown.type;
    body.variablesReference = shown.variablesReference;
    body.indexedVariables = shown.indexedVariables;
    return body;
}

ExceptionInfoBody Session::ExceptionInfo(const ThreadArguments& arguments) {
    Connection& connection = Connected();
    const std::optional<host::Stop> stop = connection.host->StopOf(arguments.threadId);
    if (!stop || !stop->exception)
        throw RequestError("thread " + std::to_string(arguments.threadId) + " did not stop for an exception");
    return DescribeException(*stop);
}

}  // namespace zdap
