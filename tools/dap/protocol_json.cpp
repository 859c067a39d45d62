/*
 * Turns the text of incoming messages into requests and the adapter's structs into the text of
 * responses and events. ParseMessage checks only the envelope and keeps the arguments as JSON; a
 * from_json overload converts them later, when the caller asks for the struct that fits the
 * command. On the way out a to_json overload builds the body, and SerializeResponse or
 * SerializeEvent wraps it with the seq it is given. The overloads live in namespace zdap beside
 * their structs, where the JSON library finds them by argument-dependent lookup, also for elements
 * of vectors. Wrong types in arguments surface as Json::type_error from the conversion.
 */
#include "tools/dap/protocol_json.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace zdap {
namespace {

// Deeper than any DAP message (a setBreakpoints request nests four levels).
constexpr int kMostDepth = 64;

// Thrown out of the parser's callback to stop at once. It does not derive from Json::exception, so
// ParseMessage can tell it from a syntax error and give it its own sentence.
struct TooDeep {};

// A whole number that an int64_t holds. JSON's numbers may have a fraction or be beyond that range, and the
// library's own conversion of those is undefined: they are refused as numbers of the wrong type.
int64_t WholeNumber(const Json& json) {
    // A power of two, so the double is exact, while INT64_MAX itself has no exact double and would
    // round up to this same value.
    constexpr double kBeyond = 9223372036854775808.0;  // 2^63
    // The library stores a whole number without a minus sign as unsigned, up to 2^64 - 1. So
    // 9223372036854775807 passes here and 9223372036854775808 is refused instead of wrapping to a
    // negative number.
    if (json.is_number_unsigned() && json.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        throw Json::type_error::create(302, "a number beyond the range of whole numbers", &json);
    if (json.is_number_float()) {
        const double value = json.get<double>();
        // The lower bound is included and the upper is not, since -2^63 fits an int64_t and 2^63
        // does not. 1e3 and 3.0 arrive as floats and give 1000 and 3; 3.5 and 1e19 are refused.
        // The negated form also refuses NaN, for which every comparison is false.
        if (!(value >= -kBeyond && value < kBeyond) || std::trunc(value) != value)
            throw Json::type_error::create(302, "a number that is not whole, or beyond their range", &json);
        return static_cast<int64_t>(value);
    }
    return json.get<int64_t>();  // the library throws type_error for what is no number at all
}

// Sends int64_t through WholeNumber and leaves other types to the library, which in turn calls the
// from_json overloads below for this program's structs. A new integer member should be an int64_t
// to get the range check.
template <class T>
T Member(const Json& json) {
    if constexpr (std::is_same_v<T, int64_t>)
        return WholeNumber(json);
    else
        return json.get<T>();
}

// Reads the member when it is present and not null.
template <class T>
void Read(const Json& json, const char* name, T& into) {
    const auto found = json.find(name);
    // A missing or null member leaves the target untouched, so the defaults in the struct
    // definitions are what the adapter sees. On a null json, find gives end, so nothing is read
    // there either.
    if (found != json.end() && !found->is_null()) into = Member<T>(*found);
}

// Chosen over the general template for optional members, as the more specialized one. It converts
// to the inner type, so an optional int64_t is checked by WholeNumber too, and a member that was
// not sent stays distinct from one sent as 0 or false.
template <class T>
void Read(const Json& json, const char* name, std::optional<T>& into) {
    const auto found = json.find(name);
    if (found != json.end() && !found->is_null()) into = Member<T>(*found);
}

// Leaves an unset optional out of the object altogether instead of writing null. Callers assign
// the required members first, then add the optional ones with this.
template <class T>
void Write(Json& json, const char* name, const std::optional<T>& value) {
    if (value) json[name] = *value;
}

void RequireObject(const Json& json, const char* what) {
    if (!json.is_object() && !json.is_null())
        throw Json::type_error::create(302, std::string(what) + " must be an object", &json);
}

}  // namespace

// Does not throw for bad input: each early return leaves a sentence in problem. Kind is changed
// only for the types told apart below and for a request that passed every check.
IncomingMessage ParseMessage(const std::string& body) {
    IncomingMessage message;
    Json json;
    try {
        // The library calls this as it parses, so a message that nests too deep is given up before
        // its whole tree is built. Returning true keeps the value.
        json = Json::parse(body, [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMostDepth) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        message.problem = "the message nests deeper than " + std::to_string(kMostDepth) + " levels";
        return message;
    } catch (const Json::exception& error) {
        message.problem = std::string("the message is no JSON: ") + error.what();
        return message;
    }
    if (!json.is_object()) {
        message.problem = "the message is no JSON object";
        return message;
    }
    // Any whole number is a seq, answered back as it came (2^64 - 1 among them); anything else is none.
    const auto seq = json.find("seq");
    // A number too large for 64 bits unsigned, such as 2^64, is parsed as a float and so counts as
    // no seq; so does 1.0.
    const bool hasSeq = seq != json.end() && seq->is_number_integer();
    // Stored before the type and command are checked, so that a message refused for either still
    // carries its seq to the caller. It stays JSON, because an unsigned value above INT64_MAX
    // would not fit an int64_t.
    if (hasSeq) message.request.seq = *seq;
    const auto type = json.find("type");
    if (type == json.end() || !type->is_string()) {
        message.problem = "the message has no type";
        return message;
    }
    if (*type != "request") {
        // Responses and events from the editor answer nothing the adapter asked.
        message.kind = *type == "response" || *type == "event" ? IncomingMessage::Kind::Ignored
                                                               : IncomingMessage::Kind::Malformed;
        // The sentence is set for ignored messages as well, so kind, not problem, tells whether
        // something was wrong.
        message.problem = "a message of type " + type->dump() + " is no request";
        return message;
    }
    const auto command = json.find("command");
    if (command == json.end() || !command->is_string()) {
        message.problem = "the request names no command";
        return message;
    }
    // Stored before the check for a seq, so the command is known even when the request is refused
    // for lacking one.
    message.request.command = command->get<std::string>();
    if (!hasSeq) {
        message.problem = "the request has no seq";
        return message;
    }
    const auto arguments = json.find("arguments");
    // Any JSON is taken here, even an array; RequireObject refuses that once the arguments are
    // converted. Without the member they stay null, which converts to defaults. The move spares a
    // copy of the tree, which is not used again.
    if (arguments != json.end()) message.request.arguments = std::move(*arguments);
    message.kind = IncomingMessage::Kind::Request;
    return message;
}

// The seq is the adapter's own number for this message, while request_seq repeats the request's
// JSON as it came, which is how the editor pairs the two.
std::string SerializeResponse(int64_t seq, const Response& response) {
    Json json = {{"seq", seq},
                 {"type", "response"},
                 {"request_seq", response.requestSeq},
                 {"command", response.command},
                 {"success", response.success}};
    // A failure carries its sentence twice, as the message and as the format of a structured error
    // marked to be shown to the user. Any body set in the response is dropped in this case.
    if (!response.success) {
        json["message"] = response.message;
        json["body"] = {{"error", {{"id", 1}, {"format", response.message}, {"showUser", true}}}};
    } else if (!response.body.is_null()) {
        json["body"] = response.body;
    }
    // Compact output on one line. The replace handler puts U+FFFD for bytes that are not valid
    // UTF-8; the library's default handler would throw on them, and the whole message would be
    // lost to one bad string.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string SerializeEvent(int64_t seq, const Event& event) {
    Json json = {{"seq", seq}, {"type", "event"}, {"event", event.event}};
    // An event without a body has no body member at all, rather than a null one.
    if (!event.body.is_null()) json["body"] = event.body;
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// --- Types ---

void to_json(Json& json, const ExceptionBreakpointsFilter& value) {
    json = {{"filter", value.filter},
            {"label", value.label},
            {"description", value.description},
            {"default", value.defaultValue},
            {"supportsCondition", value.supportsCondition}};
    // Empty stands for "none" here, since the member is a plain string and not an optional.
    if (!value.conditionDescription.empty()) json["conditionDescription"] = value.conditionDescription;
}

// Each true claim comes from the struct, so a new capability needs a field there and a line here,
// and its line among the false ones taken out: a key must stand only once in this list.
void to_json(Json& json, const Capabilities& value) {
    json = {{"supportsConfigurationDoneRequest", value.supportsConfigurationDoneRequest},
            {"supportsConditionalBreakpoints", value.supportsConditionalBreakpoints},
            {"supportsHitConditionalBreakpoints", value.supportsHitConditionalBreakpoints},
            {"supportsLogPoints", value.supportsLogPoints},
            {"supportsFunctionBreakpoints", value.supportsFunctionBreakpoints},
            {"supportsBreakpointLocationsRequest", value.supportsBreakpointLocationsRequest},
            {"supportsEvaluateForHovers", value.supportsEvaluateForHovers},
            {"supportsSetVariable", value.supportsSetVariable},
            {"supportsSetExpression", value.supportsSetExpression},
            {"supportsCompletionsRequest", value.supportsCompletionsRequest},
            {"completionTriggerCharacters", value.completionTriggerCharacters},
            {"supportsExceptionInfoRequest", value.supportsExceptionInfoRequest},
            {"supportsExceptionOptions", value.supportsExceptionOptions},
            {"supportsExceptionFilterOptions", value.supportsExceptionFilterOptions},
            {"supportsLoadedSourcesRequest", value.supportsLoadedSourcesRequest},
            {"supportsTerminateRequest", value.supportsTerminateRequest},
            {"supportTerminateDebuggee", value.supportTerminateDebuggee},
            {"supportsDelayedStackTraceLoading", value.supportsDelayedStackTraceLoading},
            {"supportsSingleThreadExecutionRequests", value.supportsSingleThreadExecutionRequests},
            {"supportsDataBreakpoints", value.supportsDataBreakpoints},
            // Not claimed: their requests are refused.
            {"supportsStepBack", false},
            {"supportsRestartFrame", false},
            {"supportsRestartRequest", false},
            {"supportsGotoTargetsRequest", false},
            {"supportsStepInTargetsRequest", false},
            {"supportsModulesRequest", false},
            {"supportsValueFormattingOptions", false},
            {"supportsTerminateThreadsRequest", false},
            {"supportsCancelRequest", false},
            {"supportsReadMemoryRequest", false},
            {"supportsWriteMemoryRequest", false},
            {"supportsDisassembleRequest", false},
            {"supportsInstructionBreakpoints", false},
            {"supportsSteppingGranularity", false},
            {"supportsClipboardContext", false},
            {"supportSuspendDebuggee", false},
            {"exceptionBreakpointFilters", value.exceptionBreakpointFilters}};
}

void to_json(Json& json, const Source& value) {
    json = {{"name", value.name}};
    Write(json, "path", value.path);
    // 0 means no reference, so it is left out; the editor then has the path to go by, if there is
    // one.
    if (value.sourceReference != 0) json["sourceReference"] = value.sourceReference;
    Write(json, "origin", value.origin);
    Write(json, "presentationHint", value.presentationHint);
}

// The presentation hint is written but not read back: a source that the editor returns keeps its
// name, path, reference and origin only.
void from_json(const Json& json, Source& value) {
    RequireObject(json, "a source");
    Read(json, "name", value.name);
    Read(json, "path", value.path);
    Read(json, "sourceReference", value.sourceReference);
    Read(json, "origin", value.origin);
}

void from_json(const Json& json, SourceBreakpoint& value) {
    RequireObject(json, "a breakpoint");
    Read(json, "line", value.line);
    Read(json, "column", value.column);
    Read(json, "condition", value.condition);
    Read(json, "hitCondition", value.hitCondition);
    Read(json, "logMessage", value.logMessage);
}

void to_json(Json& json, const Breakpoint& value) {
    // Verified is sent in both cases, so the editor can tell a refused breakpoint from a set one;
    // the message, when present, goes along with it.
    json = {{"verified", value.verified}};
    Write(json, "id", value.id);
    Write(json, "message", value.message);
    Write(json, "source", value.source);
    Write(json, "line", value.line);
}

void to_json(Json& json, const StackFrame& value) {
    json = {{"id", value.id}, {"name", value.name}, {"line", value.line}, {"column", value.column}};
    Write(json, "source", value.source);
    Write(json, "presentationHint", value.presentationHint);
}

void to_json(Json& json, const Scope& value) {
    json = {{"name", value.name},
            {"variablesReference", value.variablesReference},
            {"expensive", value.expensive}};
    Write(json, "presentationHint", value.presentationHint);
    Write(json, "namedVariables", value.namedVariables);
}

void to_json(Json& json, const Variable& value) {
    // The reference is sent even when it is 0, which in the protocol means that the variable has
    // no children to unfold.
    json = {{"name", value.name}, {"value", value.value}, {"variablesReference", value.variablesReference}};
    Write(json, "type", value.type);
    Write(json, "evaluateName", value.evaluateName);
    Write(json, "namedVariables", value.namedVariables);
    Write(json, "indexedVariables", value.indexedVariables);
}

void to_json(Json& json, const Thread& value) {
    json = {{"id", value.id}, {"name", value.name}};
}

void from_json(const Json& json, FunctionBreakpoint& value) {
    RequireObject(json, "a function breakpoint");
    Read(json, "name", value.name);
    Read(json, "condition", value.condition);
    Read(json, "hitCondition", value.hitCondition);
}

void from_json(const Json& json, ExceptionFilterOptions& value) {
    RequireObject(json, "an exception filter's options");
    Read(json, "filterId", value.filterId);
    Read(json, "condition", value.condition);
}

void from_json(const Json& json, ExceptionPathSegment& value) {
    RequireObject(json, "a segment of an exception's path");
    Read(json, "negate", value.negate);
    Read(json, "names", value.names);
}

void from_json(const Json& json, ExceptionOptions& value) {
    RequireObject(json, "an exception's options");
    // Each segment goes through its own from_json above, so one malformed segment makes the whole
    // conversion throw.
    Read(json, "path", value.path);
    Read(json, "breakMode", value.breakMode);
}

void to_json(Json& json, const CompletionItem& value) {
    json = {{"label", value.label}};
    Write(json, "text", value.text);
    Write(json, "detail", value.detail);
    Write(json, "type", value.type);
    Write(json, "start", value.start);
    Write(json, "length", value.length);
}

void to_json(Json& json, const BreakpointLocation& value) {
    // The double braces matter: the inner pair is a key and its value, the outer ones the object
    // around it. With a single pair the library would build the array ["line", 5] instead of
    // {"line": 5}.
    json = {{"line", value.line}};
}

void from_json(const Json& json, DataBreakpoint& value) {
    RequireObject(json, "a data breakpoint");
    Read(json, "dataId", value.dataId);
    Read(json, "accessType", value.accessType);
    Read(json, "condition", value.condition);
    Read(json, "hitCondition", value.hitCondition);
}

void to_json(Json& json, const ExceptionDetails& value) {
    // Starts from an empty object, so that with both members unset the result is {} and not null.
    json = Json::object();
    Write(json, "message", value.message);
    Write(json, "typeName", value.typeName);
}

// --- Arguments ---

void from_json(const Json& json, InitializeArguments& value) {
    RequireObject(json, "the arguments");
    // With no arguments at all the struct keeps its defaults: lines and columns then count from 1.
    if (json.is_null()) return;
    Read(json, "adapterID", value.adapterID);
    Read(json, "clientID", value.clientID);
    Read(json, "linesStartAt1", value.linesStartAt1);
    Read(json, "columnsStartAt1", value.columnsStartAt1);
}

void from_json(const Json& json, SessionSettings& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "sourceMap", value.sourceMap);
    Read(json, "sourceText", value.sourceText);
    Read(json, "trace", value.trace);
}

void from_json(const Json& json, LaunchArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "zsim", value.zsim);
    Read(json, "model", value.model);
    Read(json, "sessions", value.sessions);
    Read(json, "idSize", value.idSize);
    Read(json, "command", value.command);
    Read(json, "cwd", value.cwd);
    Read(json, "timeout", value.timeout);
    Read(json, "noDebug", value.noDebug);
    Read(json, "stopOnEntry", value.stopOnEntry);
    // The shared settings are read from the same object, not from a nested "settings" member:
    // "trace" and "sourceMap" stand right beside "zsim" and "model". Attach does the same, so a
    // new shared setting is added once, in the SessionSettings overload.
    from_json(json, value.settings);
}

void from_json(const Json& json, AttachArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    // Listening and connecting out are both accepted here without a choice between them; the
    // members that were not sent stay empty, and the port 0.
    Read(json, "listen", value.listen);
    Read(json, "address", value.address);
    Read(json, "port", value.port);
    Read(json, "timeout", value.timeout);
    from_json(json, value.settings);
}

void from_json(const Json& json, DisconnectArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    // Optional, so that the caller can tell an editor that said false from one that said nothing.
    Read(json, "terminateDebuggee", value.terminateDebuggee);
}

void from_json(const Json& json, SetBreakpointsArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "source", value.source);
    Read(json, "breakpoints", value.breakpoints);
    // Clients from before "breakpoints" send bare line numbers.
    if (!json.contains("breakpoints") && json.contains("lines")) {
        const Json& lines = json.at("lines");
        // Needed before the loop, because the library also iterates over other values: a bare 7
        // would count as a list of one, and an object would yield its members' values.
        if (!lines.is_array()) throw Json::type_error::create(302, "lines must be an array", &lines);
        for (const Json& line : lines) {
            SourceBreakpoint breakpoint;
            breakpoint.line = WholeNumber(line);
            value.breakpoints.push_back(breakpoint);
        }
    }
}

void from_json(const Json& json, SetFunctionBreakpointsArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "breakpoints", value.breakpoints);
}

void from_json(const Json& json, SetExceptionBreakpointsArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "filters", value.filters);
    Read(json, "filterOptions", value.filterOptions);
    Read(json, "exceptionOptions", value.exceptionOptions);
}

void from_json(const Json& json, BreakpointLocationsArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "source", value.source);
    Read(json, "line", value.line);
    Read(json, "endLine", value.endLine);
}

void from_json(const Json& json, DataBreakpointInfoArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "variablesReference", value.variablesReference);
    Read(json, "name", value.name);
    Read(json, "frameId", value.frameId);
}

void from_json(const Json& json, SetDataBreakpointsArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "breakpoints", value.breakpoints);
}

void from_json(const Json& json, SourceArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    // A reference may come inside the source or beside it. Both are kept as sent, and 0 marks the
    // one that is missing.
    Read(json, "source", value.source);
    Read(json, "sourceReference", value.sourceReference);
}

void from_json(const Json& json, ThreadArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "threadId", value.threadId);
    Read(json, "singleThread", value.singleThread);
}

void from_json(const Json& json, StackTraceArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "threadId", value.threadId);
    Read(json, "startFrame", value.startFrame);
    // Without this member levels stays 0, which asks for all frames from startFrame on.
    Read(json, "levels", value.levels);
}

void from_json(const Json& json, ScopesArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "frameId", value.frameId);
}

void from_json(const Json& json, VariablesArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "variablesReference", value.variablesReference);
    Read(json, "filter", value.filter);
    Read(json, "start", value.start);
    Read(json, "count", value.count);
}

void from_json(const Json& json, SetVariableArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "variablesReference", value.variablesReference);
    Read(json, "name", value.name);
    Read(json, "value", value.value);
}

void from_json(const Json& json, EvaluateArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "expression", value.expression);
    Read(json, "frameId", value.frameId);
    Read(json, "context", value.context);
}

void from_json(const Json& json, SetExpressionArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "expression", value.expression);
    Read(json, "value", value.value);
    Read(json, "frameId", value.frameId);
}

void from_json(const Json& json, CompletionsArguments& value) {
    RequireObject(json, "the arguments");
    if (json.is_null()) return;
    Read(json, "frameId", value.frameId);
    Read(json, "text", value.text);
    Read(json, "column", value.column);
    Read(json, "line", value.line);
}

void from_json(const Json& json, NoArguments&) {
    // Members that are present are ignored, but arguments that are an array, a string or a number
    // are still refused.
    RequireObject(json, "the arguments");
}

// --- Bodies of responses ---

void to_json(Json& json, const NoBody&) {
    // Null is what SerializeResponse takes for no body, so the response goes out without that
    // member.
    json = nullptr;
}

void to_json(Json& json, const SetBreakpointsBody& value) {
    json = {{"breakpoints", value.breakpoints}};
}

void to_json(Json& json, const DataBreakpointInfoBody& value) {
    // Unlike other unset optionals, dataId is written as null, which tells the editor that nothing
    // here can be watched. Both branches are wrapped in Json, since the conditional operator needs
    // one common type.
    json = {{"dataId", value.dataId ? Json(*value.dataId) : Json(nullptr)},
            {"description", value.description},
            {"accessTypes", value.accessTypes},
            {"canPersist", false}};
}

void to_json(Json& json, const SourceBody& value) {
    json = {{"content", value.content}};
    Write(json, "mimeType", value.mimeType);
}

void to_json(Json& json, const ThreadsBody& value) {
    json = {{"threads", value.threads}};
}

void to_json(Json& json, const StackTraceBody& value) {
    // The total is a field of its own and not the size of the list, so a part of the stack can be
    // sent along with the full count.
    json = {{"stackFrames", value.stackFrames}, {"totalFrames", value.totalFrames}};
}

void to_json(Json& json, const ScopesBody& value) {
    json = {{"scopes", value.scopes}};
}

void to_json(Json& json, const VariablesBody& value) {
    json = {{"variables", value.variables}};
}

void to_json(Json& json, const SetVariableBody& value) {
    json = {{"value", value.value}, {"variablesReference", value.variablesReference}};
    Write(json, "type", value.type);
    Write(json, "indexedVariables", value.indexedVariables);
}

void to_json(Json& json, const EvaluateBody& value) {
    json = {{"result", value.result}, {"variablesReference", value.variablesReference}};
    Write(json, "type", value.type);
    Write(json, "namedVariables", value.namedVariables);
    Write(json, "indexedVariables", value.indexedVariables);
}

void to_json(Json& json, const SetExpressionBody& value) {
    json = {{"value", value.value}, {"variablesReference", value.variablesReference}};
    Write(json, "type", value.type);
    Write(json, "indexedVariables", value.indexedVariables);
}

void to_json(Json& json, const CompletionsBody& value) {
    json = {{"targets", value.targets}};
}

void to_json(Json& json, const BreakpointLocationsBody& value) {
    json = {{"breakpoints", value.breakpoints}};
}

void to_json(Json& json, const ContinueBody& value) {
    json = {{"allThreadsContinued", value.allThreadsContinued}};
}

void to_json(Json& json, const LoadedSourcesBody& value) {
    json = {{"sources", value.sources}};
}

void to_json(Json& json, const ExceptionInfoBody& value) {
    json = {{"exceptionId", value.exceptionId}, {"breakMode", value.breakMode}};
    Write(json, "description", value.description);
    // Details is a nested struct, converted by its own to_json; unset, the member is left out,
    // while set but empty it is sent as {}.
    Write(json, "details", value.details);
}

// --- Bodies of events ---

void to_json(Json& json, const StoppedEventBody& value) {
    json = {{"reason", value.reason},
            {"threadId", value.threadId},
            {"allThreadsStopped", value.allThreadsStopped},
            {"preserveFocusHint", false}};
    Write(json, "description", value.description);
    Write(json, "text", value.text);
    // Left out when the stop belongs to no breakpoint, as after a step or a pause.
    if (!value.hitBreakpointIds.empty()) json["hitBreakpointIds"] = value.hitBreakpointIds;
}

void to_json(Json& json, const ContinuedEventBody& value) {
    json = {{"threadId", value.threadId}, {"allThreadsContinued", value.allThreadsContinued}};
}

void to_json(Json& json, const ThreadEventBody& value) {
    json = {{"reason", value.reason}, {"threadId", value.threadId}};
}

void to_json(Json& json, const OutputEventBody& value) {
    json = {{"category", value.category}, {"output", value.output}};
    // Both are set only for output with a known origin; plain console text goes out with its
    // category and text alone.
    Write(json, "source", value.source);
    Write(json, "line", value.line);
}

void to_json(Json& json, const BreakpointEventBody& value) {
    json = {{"reason", value.reason}, {"breakpoint", value.breakpoint}};
}

void to_json(Json& json, const LoadedSourceEventBody& value) {
    json = {{"reason", value.reason}, {"source", value.source}};
}

void to_json(Json& json, const ExitedEventBody& value) {
    json = {{"exitCode", value.exitCode}};
}

void to_json(Json& json, const CapabilitiesEventBody& value) {
    // The value is JSON already and is sent as it was built. It does not go through the
    // Capabilities struct, whose to_json would announce every capability again and not just the
    // changed ones.
    json = {{"capabilities", value.capabilities}};
}

}  // namespace zdap
