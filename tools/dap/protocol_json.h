// The one place where the protocol's structs become JSON and JSON becomes structs. Reading is lenient where
// DAP lets members be absent (they keep their defaults) and strict about types: a member of the wrong type
// throws nlohmann::json::type_error, which the request table answers as malformed arguments.
#pragma once

#include <string>

#include "tools/dap/protocol.h"

namespace zdap {

// A message body as it arrived: a request, or why it is none.
struct IncomingMessage {
    enum class Kind { Request, Ignored, Malformed };
    Kind kind = Kind::Malformed;
    Request request;
    std::string problem;  // Malformed: the sentence the error response says
};

// Parses a body; never throws. Nesting deeper than the protocol ever needs is refused before it can cost
// the stack anything.
IncomingMessage ParseMessage(const std::string& body);

// The wire text of outgoing messages, with their seq. Invalid UTF-8 in a text is replaced, never thrown.
std::string SerializeResponse(int64_t seq, const Response& response);
std::string SerializeEvent(int64_t seq, const Event& event);

void to_json(Json& json, const ExceptionBreakpointsFilter& value);
void to_json(Json& json, const Capabilities& value);
void to_json(Json& json, const Source& value);
void from_json(const Json& json, Source& value);
void from_json(const Json& json, SourceBreakpoint& value);
void to_json(Json& json, const Breakpoint& value);
void to_json(Json& json, const StackFrame& value);
void to_json(Json& json, const Scope& value);
void to_json(Json& json, const Variable& value);
void to_json(Json& json, const Thread& value);
void from_json(const Json& json, FunctionBreakpoint& value);
void from_json(const Json& json, ExceptionFilterOptions& value);
void from_json(const Json& json, ExceptionPathSegment& value);
void from_json(const Json& json, ExceptionOptions& value);
void to_json(Json& json, const CompletionItem& value);
void to_json(Json& json, const BreakpointLocation& value);
void from_json(const Json& json, DataBreakpoint& value);
void to_json(Json& json, const ExceptionDetails& value);

void from_json(const Json& json, InitializeArguments& value);
void from_json(const Json& json, SessionSettings& value);
void from_json(const Json& json, LaunchArguments& value);
void from_json(const Json& json, AttachArguments& value);
void from_json(const Json& json, DisconnectArguments& value);
void from_json(const Json& json, SetBreakpointsArguments& value);
void from_json(const Json& json, SetFunctionBreakpointsArguments& value);
void from_json(const Json& json, SetExceptionBreakpointsArguments& value);
void from_json(const Json& json, BreakpointLocationsArguments& value);
void from_json(const Json& json, DataBreakpointInfoArguments& value);
void from_json(const Json& json, SetDataBreakpointsArguments& value);
void from_json(const Json& json, SourceArguments& value);
void from_json(const Json& json, ThreadArguments& value);
void from_json(const Json& json, StackTraceArguments& value);
void from_json(const Json& json, ScopesArguments& value);
void from_json(const Json& json, VariablesArguments& value);
void from_json(const Json& json, SetVariableArguments& value);
void from_json(const Json& json, EvaluateArguments& value);
void from_json(const Json& json, SetExpressionArguments& value);
void from_json(const Json& json, CompletionsArguments& value);
void from_json(const Json& json, NoArguments& value);

void to_json(Json& json, const NoBody& value);
void to_json(Json& json, const SetBreakpointsBody& value);
void to_json(Json& json, const DataBreakpointInfoBody& value);
void to_json(Json& json, const SourceBody& value);
void to_json(Json& json, const ThreadsBody& value);
void to_json(Json& json, const StackTraceBody& value);
void to_json(Json& json, const ScopesBody& value);
void to_json(Json& json, const VariablesBody& value);
void to_json(Json& json, const SetVariableBody& value);
void to_json(Json& json, const EvaluateBody& value);
void to_json(Json& json, const SetExpressionBody& value);
void to_json(Json& json, const CompletionsBody& value);
void to_json(Json& json, const BreakpointLocationsBody& value);
void to_json(Json& json, const ContinueBody& value);
void to_json(Json& json, const LoadedSourcesBody& value);
void to_json(Json& json, const ExceptionInfoBody& value);

void to_json(Json& json, const StoppedEventBody& value);
void to_json(Json& json, const ContinuedEventBody& value);
void to_json(Json& json, const ThreadEventBody& value);
void to_json(Json& json, const OutputEventBody& value);
void to_json(Json& json, const BreakpointEventBody& value);
void to_json(Json& json, const LoadedSourceEventBody& value);
void to_json(Json& json, const ExitedEventBody& value);
void to_json(Json& json, const CapabilitiesEventBody& value);

}  // namespace zdap
