// Looking at a stopped debuggee: threads, frames, scopes, variables, evaluation, exceptions.
#include <zjdwp/host/completions.h>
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

// The first three cases name the part of the expression that failed, taken from the failure. The
// default covers a name not found at all and quotes the whole expression; inFrame only chooses
// between "is in scope here" and "is known".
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

// The byte where the UTF-16 column of the UTF-8 text stands (the text's end for the column after it); npos
// past it.
size_t ByteOfColumn(const std::string& text, int64_t column) {
    // Walks character by character, counting two units for a code point from 0x10000 up. In a text
    // of a one-byte, a two-byte and a four-byte character, column 4 gives byte 7: the units run 1,
    // 2, 4 and the bytes 1, 3, 7. Column 3, inside the last character, also gives 7. A negative
    // column gives 0, so the caller has to test for it.
    size_t at = 0;
    for (int64_t units = 0; units < column; ++at) {
        if (at >= text.size()) return std::string::npos;
        uint32_t code = 0;
        const int length = host::Utf8CharacterAt(text, at, &code);
        // A byte that decodes to no character counts as one unit and one byte, so the walk moves
        // on through malformed text.
        units += length > 0 && code >= 0x10000 ? 2 : 1;
        if (length > 1) at += static_cast<size_t>(length) - 1;
    }
    return at;
}

// The UTF-16 column of a byte of the UTF-8 text.
int64_t ColumnOfByte(const std::string& text, size_t byte) {
    // The reverse of ByteOfColumn, with the same counting: byte 7 of the text in that example
    // gives column 4. A byte past the end gives the column of the end.
    int64_t units = 0;
    for (size_t at = 0; at < byte && at < text.size(); ++at) {
        uint32_t code = 0;
        const int length = host::Utf8CharacterAt(text, at, &code);
        units += length > 0 && code >= 0x10000 ? 2 : 1;
        if (length > 1) at += static_cast<size_t>(length) - 1;
    }
    return units;
}

// The answer that shows a value (evaluate's, setVariable's, setExpression's), its text in `text`.
template <typename Body>
Body Answer(const Variable& shown, std::string Body::*text) {
    // The member pointer is there because the bodies name their text differently: "result" for
    // evaluate, "value" for the two that set something. The remaining fields have the same names
    // in each body.
    Body body;
    body.*text = shown.value;
    body.type = shown.type;
    body.variablesReference = shown.variablesReference;
    body.indexedVariables = shown.indexedVariables;
    return body;
}

}  // namespace

// Turns a frame number into the frame by reading the thread's stack again and taking the stored
// index. Returns null for an unknown number, a stack that cannot be read or an index beyond it,
// and then leaves *threadId and *place as they were; callers turn the null into their own error.
JStackFrame* Session::FrameOf(int64_t frameId, int64_t* threadId, host::CodePlace* place) {
    Connection& connection = Connected();
    const auto found = connection.frames.find(frameId);
    if (found == connection.frames.end()) return nullptr;
    std::vector<host::FrameView> frames;
    if (connection.host->Frames(found->second.first, &frames) != JResult::SUCCESS ||
        found->second.second >= frames.size())
        return nullptr;
    *threadId = found->second.first;
    // Copied out, because the vector of frames ends with this call.
    if (place) *place = frames[found->second.second].place;
    return frames[found->second.second].frame;
}

std::string Session::FrameName(const host::CodePlace& place) {
    if (place.unit) {
        // A unit's own body is named like the unit; any other routine (a package body's procedure, an
        // initialiser) is named after it.
        const std::string& unit = place.unit->displayName;
        // Only the part after the last dot is compared, without regard to case. For unit
        // APP.ORDERS, a method "orders" gives "APP.ORDERS", while a method "total" gives
        // "APP.ORDERS.total".
        const size_t dot = unit.rfind('.');
        const std::string own = dot == std::string::npos ? unit : unit.substr(dot + 1);
        if (place.method.empty() || host::EqualsFolded(place.method, own)) return unit;
        return unit + "." + place.method;
    }
    // Code outside the units is named by its type's short name and its method, with "?" standing
    // in for a type that is not known.
    const std::string type = place.type ? host::ShortTypeName(place.type->m_signature) : "?";
    return place.method.empty() ? type : type + "." + place.method;
}

// The pointer belongs to the connection's store and is good for the current request only: once the
// thread resumes, Forget drops what was stored for it.
Container* Session::ContainerOf(int64_t reference) {
    Container* container = Connected().variables.Find(reference);
    if (!container)
        throw RequestError("variables " + std::to_string(reference) +
                           " are gone: the thread they came from ran on");
    return container;
}

ThreadsBody Session::Threads(const NoArguments&) {
    ThreadsBody body;
    // Answers with an empty list instead of throwing as Connected does, so a thread request before
    // the connection or after the debuggee's end is no error.
    if (!m_connection || m_connection->gone) return body;
    JThreadReferenceList* threads = nullptr;
    Check(m_connection->vm()->AllThreads(&threads), "the threads could not be listed");
    // Owns the list from here on, so that it is freed however the method is left.
    OwnedList<JThreadReference> held(threads);
    for (JThreadReference* thread : *threads) {
        Thread entry;
        // The host's number, not the debuggee's own id: it is what the other requests bring back
        // as threadId and what StopOf and Frames are asked with.
        entry.id = m_connection->host->ThreadNumber(thread->ThreadID());
        wchar_t* name = nullptr;
        // A thread whose name cannot be read is still listed, under its number; it may have ended
        // since the list was taken.
        entry.name = thread->Name(&name) == JResult::SUCCESS && name ? host::TakeText(name)
                                                                     : "thread " + std::to_string(entry.id);
        body.threads.push_back(entry);
    }
    return body;
}

// Gives the asked-for part of a held thread's stack and numbers the frames it shows. Those numbers
// are what Scopes, Evaluate and the other frame requests later hand to FrameOf.
StackTraceBody Session::StackTrace(const StackTraceArguments& arguments) {
    Connection& connection = Connected();
    if (!connection.host->StopOf(arguments.threadId)) throw RequestError(RunningSentence(arguments.threadId));
    std::vector<host::FrameView> frames;
    if (const int32_t result = connection.host->Frames(arguments.threadId, &frames))
        throw RequestError(Failure("the frames of thread " + std::to_string(arguments.threadId), result));
    // The same frame keeps its number while its thread stands.
    std::vector<int64_t> ids(frames.size(), 0);
    // Collects the numbers given out earlier during this stop, by index. Numbers start at 1, so a
    // 0 left in ids marks a frame that has none yet.
    for (const auto& [id, at] : connection.frames)
        if (at.first == arguments.threadId && at.second < ids.size()) ids[at.second] = id;
    StackTraceBody body;
    // The depth of the whole stack, not of the part returned, so the editor knows whether to ask
    // for more.
    body.totalFrames = static_cast<int64_t>(frames.size());
    // A negative start counts as 0, and levels of 0 or less mean the rest of the stack. With 10
    // frames, start 8 and 5 levels, end is min(10, 13) = 10 and frames 8 and 9 are returned. A
    // start beyond the stack returns none.
    const size_t first = static_cast<size_t>(std::max<int64_t>(0, arguments.startFrame));
    const size_t end = arguments.levels > 0
                           ? std::min(frames.size(), first + static_cast<size_t>(arguments.levels))
                           : frames.size();
    for (size_t i = first; i < end; ++i) {
        // Numbers are handed out only to frames that are returned, and recorded with thread and
        // index so that FrameOf can find the frame again.
        if (!ids[i]) {
            ids[i] = connection.nextFrameId++;
            connection.frames[ids[i]] = {arguments.threadId, i};
        }
        StackFrame frame;
        frame.id = ids[i];
        // Places carry no column here, so the first column is given in the editor's own counting.
        frame.column = m_client.columnsStartAt1 ? 1 : 0;
        const host::CodePlace& place = frames[i].place;
        // Without a type there is nothing to name or locate the frame by. It is still returned, so
        // that the count and order of the frames agree with totalFrames.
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

// Builds the top level of the variables tree for one frame. Each scope gets a reference that the
// editor passes to Variables; variables are counted here, but their values are read only when a
// scope is opened.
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
    // Stores a container for the scope and announces its reference. The container keeps the
    // thread's number, by which Forget finds it when the thread resumes, and the frame pointer,
    // which Variables and SetVariable read through.
    const auto add = [&](const std::string& name, const char* hint, Container::Kind kind, size_t count,
                         bool expensive) {
        Container container;
        container.kind = kind;
        container.threadId = threadId;
        container.frame = frame;
        // These are the units of the frame's own package, the ones to leave out: Variables passes
        // them to OtherPackageUnits, which gives the rest.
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
    // Added even when there are no locals, so a frame has at least this scope; the others appear
    // only when they hold something.
    add("Locals", "locals", Container::Kind::Locals, locals, false);
    if (arguments_ > 0) add("Arguments", "arguments", Container::Kind::Arguments, arguments_, false);
    const std::vector<const host::Unit*> own =
        place.unit ? connection.units().PackageUnitsOf(*place.unit) : std::vector<const host::Unit*>();
    size_t count = 0;
    // Adds up the fields of all the units that belong to the package, since the scope shows them
    // as one list.
    for (const host::Unit* unit : own) count += host::PackageFields(*unit).size();
    if (count > 0) {
        Scope scope;
        scope.name = "Package variables";
        scope.presentationHint = "globals";
        scope.namedVariables = static_cast<int64_t>(count);
        scope.variablesReference = connection.variables.PackageVariables(own);
        body.scopes.push_back(scope);
    }
    // For a frame outside the units, own is empty, so no package is left out of this scope.
    const std::vector<const host::Unit*> others = host::OtherPackageUnits(connection.units(), own);
    // Marked expensive, which tells the editor not to open it unasked. Its count is of units, not
    // of variables.
    if (!others.empty())
        add("Other packages", "globals", Container::Kind::OtherPackages, others.size(), true);
    return body;
}

// Lists what a reference from Scopes, or from an earlier answer of this method, contains. Frames
// and packages are read anew on each request, so a value changed during the stop shows; a value's
// children come from the stored value.
VariablesBody Session::Variables(const VariablesArguments& arguments) {
    Connection& connection = Connected();
    Container* container = ContainerOf(arguments.variablesReference);
    VariablesBody body;
    VariableView& view = *connection.view;
    switch (container->kind) {
        case Container::Kind::Locals:
        case Container::Kind::Arguments: {
            host::FrameScopes scopes;
            // Reads arguments and locals together; the container's kind picks the one list to
            // show.
            Check(host::ReadFrameVariables(container->frame, &scopes), "the frame's variables");
            for (const host::Variable& variable :
                 container->kind == Container::Kind::Arguments ? scopes.arguments : scopes.locals)
                body.variables.push_back(view.Show(variable.named.name, variable.named.value,
                                                   container->threadId, variable.named.name));
            return body;
        }
        case Container::Kind::PackageVariables:
            // Shown with thread 0, as package variables belong to no thread's stop, and with
            // UNIT.VARIABLE as the evaluate name, which can be found without a frame.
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
                // Each unit gets a reference of its own, so its variables are read only when the
                // editor opens it.
                variable.variablesReference = connection.variables.PackageVariables({unit});
                body.variables.push_back(variable);
            }
            return body;
        }
        case Container::Kind::Value:
            break;
    }
    // An array has only indexed children, so a request for the named ones gets an empty list
    // instead of the elements.
    if (arguments.filter && *arguments.filter == "named" &&
        container->value->GetKind() == host::Value::Kind::Array)
        return body;
    // Only the window the editor asks for is fetched, so that a large array can be shown in pages.
    for (const host::NamedValue& child : container->value->Children(arguments.start, arguments.count)) {
        std::string evaluateName;
        // Builds the text by which the child can be evaluated again: V and "[3]" give "V[3]", R
        // and "TOTAL" give "R.TOTAL". A child without a place, or one below a value that has no
        // such text, gets none.
        if (!container->evaluateName.empty() && child.place)
            evaluateName = container->evaluateName + (child.name.front() == '[' ? "" : ".") + child.name;
        body.variables.push_back(view.Show(child.name, child.value, container->threadId, evaluateName));
    }
    return body;
}

// Works in two steps: the container's kind decides how the name is turned into a place, then Store
// writes the text there and reads it back. The evaluate name is built along the way, so that the
// answer can be used like an entry from Variables.
SetVariableBody Session::SetVariable(const SetVariableArguments& arguments) {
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
                // A successful result alone is not enough: the field must have been found too. The
                // first unit that has it wins, and the break leaves the loop, not the switch.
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
            // The first character from position 1 that is no digit must be the closing bracket.
            // "[12]" passes, as that is position 3 of 4 characters; "[1a]" stops at position 2 and
            // is refused, and "[]" is too short.
            if (element && (name.size() < 3 || name.front() != '[' || name.back() != ']' ||
                            name.find_first_not_of("0123456789", 1) != name.size() - 1))
                throw RequestError("an element is named [INDEX], not " + name);
            int64_t start = 0;
            if (element) start = std::stoll(name.substr(1, name.size() - 2));
            // For an element, just the one child at its index is fetched; for an object, the
            // fields are gone through by name, without regard to case.
            for (const host::NamedValue& child : container->value->Children(start, element ? 1 : 0))
                if (child.name == name || (!element && host::EqualsFolded(child.name, name)))
                    place = child.place;
            if (!place)
                throw RequestError(element ? "the array has no element " + name
                                           : "the object has no field " + name);
            // Stays empty when the parent has no evaluate name, since a name made of the child's
            // part alone would denote something else.
            evaluateName = container->evaluateName.empty()
                               ? ""
                               : container->evaluateName + (element ? "" : ".") + arguments.name;
            break;
        }
    }
    return Answer<SetVariableBody>(
        Store(*place, arguments.name, arguments.value, container->threadId, evaluateName),
        &SetVariableBody::value);
}

Variable Session::Store(const host::Place& place, const std::string& name, const std::string& text,
                        int64_t threadId, const std::string& evaluateName) {
    Connection& connection = Connected();
    // Edit interprets the text by the rules of the place and writes it. What went wrong comes back
    // as a reason, which the switch turns into a sentence for the editor; only a write that
    // succeeded gets past it to the reading below.
    const host::EditFailure failure = host::Edit(connection.vm(), place, text);
    switch (failure.why) {
        case host::EditFailure::Why::None:
            break;
        case host::EditFailure::Why::NotAValue:
            // Type signatures of primitives are one character long, such as "I", while those of
            // classes and arrays are longer. The sentence for a primitive leaves out the
            // debuggee's result.
            if (place.Signature().size() == 1)  // a primitive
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
            // An empty text is not taken as NULL. The sentence says whether typing NULL would
            // clear the variable or whether it may not be NULL at all.
            throw RequestError(
                "a " + failure.typeName + " holds no empty text" +
                (failure.mayBeNull ? "; NULL clears it" : ", and " + name + " may not be NULL"));
        case host::EditFailure::Why::NotNull:
            throw RequestError(name + " is a " + failure.typeName + " that may not be NULL");
    }
    JValue* read = nullptr;
    // Reads the place again instead of repeating the editor's text, so the answer shows what the
    // variable now holds, in the form the view gives it.
    Check(place.Read(&read), "the new value could not be read back");
    return connection.view->Show(name, host::Value::Of(Owned<JValue>(read), place.Signature()), threadId,
                                 evaluateName);
}

host::NameLookup Session::LookupOf(const std::optional<int64_t>& frameId, int64_t* threadId) {
    host::NameLookup lookup;
    *threadId = 0;
    // Without a frame the lookup stays empty and the thread 0, so names are searched among the
    // package variables only.
    if (!frameId) return lookup;
    host::CodePlace place;
    lookup.frame = FrameOf(*frameId, threadId, &place);
    if (!lookup.frame)
        throw RequestError("frame " + std::to_string(*frameId) + " is gone: its thread ran on");
    // The unit goes along with the frame so that names can also be resolved from the routine's own
    // package; it is null for a frame outside the units.
    lookup.unit = place.unit;
    return lookup;
}

EvaluateBody Session::Evaluate(const EvaluateArguments& arguments) {
    Connection& connection = Connected();
    const std::string expression = host::Trim(arguments.expression);
    if (expression.empty()) throw RequestError("there is nothing to evaluate");
    // The two ways differ in what they return: an expression gives text and a type, a plain name
    // gives the variable itself, with a reference by which the editor can open it.
    if (!host::IsName(expression)) {
        // An expression of the language over the values it names.
        int64_t threadId = 0;
        const host::Evaluation evaluation =
            host::Evaluate(connection.units(), LookupOf(arguments.frameId, &threadId), expression);
        if (!evaluation.ok) throw RequestError(evaluation.error);
        EvaluateBody body;
        body.result = evaluation.text;
        body.type = evaluation.typeName;
        return body;
    }
    int64_t threadId = 0;
    const host::Variable found = Named(expression, arguments.frameId, &threadId);
    // The variable is shown under the text the editor sent, but its evaluate name is the one the
    // lookup settled on.
    return Answer<EvaluateBody>(
        connection.view->Show(expression, found.named.value, threadId, found.named.name),
        &EvaluateBody::result);
}

SetExpressionBody Session::SetExpression(const SetExpressionArguments& arguments) {
    const std::string expression = host::Trim(arguments.expression);
    if (expression.empty()) throw RequestError("there is nothing to set: name a variable");
    // Only a name can denote a place to write to; the result of an expression such as A + 1 is
    // stored nowhere.
    if (!host::IsName(expression))
        throw RequestError(expression +
                           " is no place to set: a variable's name, UNIT.VARIABLE or NAME.FIELD is");
    int64_t threadId = 0;
    const host::Variable found = Named(expression, arguments.frameId, &threadId);
    // A name may resolve to something that can be read but has no place behind it, and Store needs
    // one to write to.
    if (!found.named.place) throw RequestError(expression + " is no place that can be set");
    return Answer<SetExpressionBody>(
        Store(*found.named.place, found.named.name, arguments.value, threadId, found.named.name),
        &SetExpressionBody::value);
}

// Shared by Evaluate and SetExpression, so both resolve a name by the same rules and fail with the
// same sentences.
host::Variable Session::Named(const std::string& name, const std::optional<int64_t>& frameId,
                              int64_t* threadId) {
    const host::NameLookup lookup = LookupOf(frameId, threadId);
    host::NameFailure failure;
    const std::optional<host::Variable> found = host::FindName(Connected().units(), lookup, name, &failure);
    if (!found) throw RequestError(NameSentence(failure, name, frameId.has_value()));
    // A package variable is read outside any frame; a frame's variable belongs to its thread's stop.
    if (!dynamic_cast<const host::FrameSlot*>(found->named.place.get())) *threadId = 0;
    return *found;
}

CompletionsBody Session::Completions(const CompletionsArguments& arguments) {
    Connection& connection = Connected();
    int64_t threadId = 0;
    const host::NameLookup lookup = LookupOf(arguments.frameId, &threadId);
    // The line the cursor stands in, of a text of several.
    std::string line = arguments.text;
    if (arguments.line) {
        const std::vector<std::string> lines = host::Lines(arguments.text);
        const int64_t index = *arguments.line - EditorOffset() - 1;
        // An empty text counts as having one line, the empty one, so that completion also works
        // before anything is typed.
        if (index < 0 || index >= static_cast<int64_t>(std::max<size_t>(lines.size(), 1)))
            throw RequestError("the text has no line " + std::to_string(*arguments.line));
        line = lines.empty() ? "" : lines[static_cast<size_t>(index)];
    }
    const int64_t base = m_client.columnsStartAt1 ? 1 : 0;
    const int64_t column = arguments.column - base;
    // The editor counts UTF-16 units and the text is UTF-8, so the cursor is turned into a byte
    // before the line is cut. The test below needs column as well, as a negative one comes back as
    // byte 0.
    const size_t cursor = ByteOfColumn(line, column);
    if (column < 0 || cursor == std::string::npos)
        throw RequestError("column " + std::to_string(arguments.column) + " is outside the text");
    size_t start = 0;
    // Only the text before the cursor is passed on. Complete sets start to the byte where the word
    // being written begins, and that is turned back into a column for the editor.
    const std::vector<host::Completion> found =
        host::Complete(connection.units(), lookup, line.substr(0, cursor), &start);
    const int64_t wordStart = ColumnOfByte(line, start);
    CompletionsBody body;
    for (const host::Completion& completion : found) {
        CompletionItem item;
        item.label = completion.label;
        if (!completion.detail.empty()) item.detail = completion.detail;
        switch (completion.kind) {
            case host::Completion::Kind::Variable:
                item.type = "variable";
                break;
            case host::Completion::Kind::Unit:
                item.type = "module";
                break;
            case host::Completion::Kind::Keyword:
                item.type = "keyword";
                break;
            case host::Completion::Kind::Function:
                item.type = "function";
                break;
        }
        // What it takes the place of: the word written so far.
        item.start = wordStart + base;
        // Both ends are in UTF-16 units counted from 0; only the start gets the editor's base
        // added. For "x := tot" with the cursor at its end, column is 8 and wordStart 5: the item
        // replaces 3 units from column 6 when columns start at 1.
        item.length = column - wordStart;
        body.targets.push_back(item);
    }
    return body;
}

ExceptionInfoBody Session::ExceptionInfo(const ThreadArguments& arguments) {
    Connection& connection = Connected();
    const std::optional<host::Stop> stop = connection.host->StopOf(arguments.threadId);
    // Covers a thread that is running and one that stopped for another reason; DescribeException
    // reads the exception without testing for it.
    if (!stop || !stop->exception)
        throw RequestError("thread " + std::to_string(arguments.threadId) + " did not stop for an exception");
    return DescribeException(*stop);
}

}  // namespace zdap
