// The Debug Adapter Protocol's messages and types that the adapter uses, as plain structs. protocol_json.cpp
// is the one place that converts them to and from JSON; an absent optional member is left out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zdap {

using Json = nlohmann::json;

// --- The base protocol ---

struct Request {
    Json seq = 0;  // any JSON integer, answered back as it came
    std::string command;
    Json arguments;  // null when the request has none
};

struct Response {
    Json requestSeq = 0;
    std::string command;
    bool success = true;
    std::string message;  // for a failure: the sentence a person reads
    Json body;            // null: no body
};

struct Event {
    std::string event;
    Json body;
};

// --- Types ---

struct ExceptionBreakpointsFilter {
    std::string filter;
    std::string label;
    std::string description;
    bool defaultValue = false;
    bool supportsCondition = false;
    std::string conditionDescription;
};

// What initialize announces: every capability the adapter claims, true; those of the protocol it does not
// claim are announced false (protocol_json.cpp), and their requests are refused.
struct Capabilities {
    bool supportsConfigurationDoneRequest = true;
    bool supportsConditionalBreakpoints = true;
    bool supportsHitConditionalBreakpoints = true;
    bool supportsLogPoints = true;
    bool supportsFunctionBreakpoints = true;
    bool supportsBreakpointLocationsRequest = true;
    bool supportsEvaluateForHovers = true;
    bool supportsSetVariable = true;
    bool supportsSetExpression = true;
    bool supportsCompletionsRequest = true;
    bool supportsExceptionInfoRequest = true;
    bool supportsExceptionOptions = true;
    bool supportsExceptionFilterOptions = true;
    bool supportsLoadedSourcesRequest = true;
    bool supportsTerminateRequest = true;
    bool supportTerminateDebuggee = true;
    bool supportsDelayedStackTraceLoading = true;
    bool supportsSingleThreadExecutionRequests = true;
    bool supportsDataBreakpoints = true;
    std::vector<std::string> completionTriggerCharacters = {"."};
    std::vector<ExceptionBreakpointsFilter> exceptionBreakpointFilters;
};

struct Source {
    std::string name;
    std::optional<std::string> path;
    int64_t sourceReference = 0;  // 0: none
    std::optional<std::string> origin;
    std::optional<std::string> presentationHint;
};

struct SourceBreakpoint {
    int64_t line = 0;
    std::optional<int64_t> column;
    std::optional<std::string> condition;
    std::optional<std::string> hitCondition;
    std::optional<std::string> logMessage;
};

struct Breakpoint {
    std::optional<int64_t> id;
    bool verified = false;
    std::optional<std::string> message;
    std::optional<Source> source;
    std::optional<int64_t> line;
};

struct StackFrame {
    int64_t id = 0;
    std::string name;
    std::optional<Source> source;
    int64_t line = 0;
    int64_t column = 0;
    std::optional<std::string> presentationHint;
};

struct Scope {
    std::string name;
    std::optional<std::string> presentationHint;
    int64_t variablesReference = 0;
    std::optional<int64_t> namedVariables;
    bool expensive = false;
};

struct Variable {
    std::string name;
    std::string value;
    std::optional<std::string> type;
    std::optional<std::string> evaluateName;
    int64_t variablesReference = 0;
    std::optional<int64_t> namedVariables;
    std::optional<int64_t> indexedVariables;
};

struct Thread {
    int64_t id = 0;
    std::string name;
};

struct FunctionBreakpoint {
    std::string name;
    std::optional<std::string> condition;
    std::optional<std::string> hitCondition;
};

struct DataBreakpoint {
    std::string dataId;
    std::optional<std::string> accessType;  // read, write, readWrite
    std::optional<std::string> condition;
    std::optional<std::string> hitCondition;
};

struct ExceptionFilterOptions {
    std::string filterId;
    std::optional<std::string> condition;
};

struct ExceptionPathSegment {
    bool negate = false;
    std::vector<std::string> names;
};

struct ExceptionOptions {
    std::vector<ExceptionPathSegment> path;
    std::string breakMode;  // never, always, unhandled, userUnhandled
};

struct CompletionItem {
    std::string label;
    std::optional<std::string> text;
    std::optional<std::string> detail;
    std::optional<std::string> type;  // variable, module, keyword, function
    std::optional<int64_t> start;
    std::optional<int64_t> length;
};

struct BreakpointLocation {
    int64_t line = 0;
};

struct ExceptionDetails {
    std::optional<std::string> message;
    std::optional<std::string> typeName;
};

// --- Arguments of requests ---

struct InitializeArguments {
    std::string adapterID;
    std::optional<std::string> clientID;
    bool linesStartAt1 = true;
    bool columnsStartAt1 = true;
};

// Settings that launch and attach share.
struct SessionSettings {
    // Local files mapped to units, beside the rule from file names: path -> display name or signature.
    std::map<std::string, std::string> sourceMap;
    // Whether units' source text may be asked of the debuggee; never asked of a JVM, whose agent dies of it.
    bool sourceText = true;
    // A file to write the library's readable trace of the connection to; empty: none.
    std::string trace;
};

struct LaunchArguments {
    // zsim with a model file...
    std::string zsim;   // the program; empty: beside the adapter, then on PATH
    std::string model;  // empty: zsim's built-in demo
    int64_t sessions = 1;
    int64_t idSize = 8;
    // ...or any debuggee command that connects to 127.0.0.1:{port} ({port} is replaced).
    std::vector<std::string> command;
    std::string cwd;
    int64_t timeout = 30000;   // milliseconds for the debuggee to connect
    bool noDebug = false;      // run it without breakpoints or stops
    bool stopOnEntry = false;  // stop at the first line it runs
    SessionSettings settings;
};

struct AttachArguments {
    std::string listen;   // "[ADDRESS:]PORT": wait there for the server to connect
    std::string address;  // with port: attach to a debuggee that listens
    int64_t port = 0;
    int64_t timeout = 30000;  // milliseconds
    SessionSettings settings;
};

struct DisconnectArguments {
    std::optional<bool> terminateDebuggee;
};

struct SetBreakpointsArguments {
    Source source;
    std::vector<SourceBreakpoint> breakpoints;
};

struct SetFunctionBreakpointsArguments {
    std::vector<FunctionBreakpoint> breakpoints;
};

struct SetExceptionBreakpointsArguments {
    std::vector<std::string> filters;
    std::vector<ExceptionFilterOptions> filterOptions;
    std::vector<ExceptionOptions> exceptionOptions;
};

struct BreakpointLocationsArguments {
    Source source;
    int64_t line = 0;
    std::optional<int64_t> endLine;
};

struct DataBreakpointInfoArguments {
    std::optional<int64_t> variablesReference;
    std::string name;
    std::optional<int64_t> frameId;
};

struct SetDataBreakpointsArguments {
    std::vector<DataBreakpoint> breakpoints;
};

struct SourceArguments {
    std::optional<Source> source;
    int64_t sourceReference = 0;
};

struct ThreadArguments {  // continue, next, stepIn, stepOut, pause, exceptionInfo
    int64_t threadId = 0;
    bool singleThread = false;
};

struct StackTraceArguments {
    int64_t threadId = 0;
    int64_t startFrame = 0;
    int64_t levels = 0;  // 0: all
};

struct ScopesArguments {
    int64_t frameId = 0;
};

struct VariablesArguments {
    int64_t variablesReference = 0;
    std::optional<std::string> filter;  // indexed, named
    int64_t start = 0;
    int64_t count = 0;  // 0: all
};

struct SetVariableArguments {
    int64_t variablesReference = 0;
    std::string name;
    std::string value;
};

struct EvaluateArguments {
    std::string expression;
    std::optional<int64_t> frameId;
    std::optional<std::string> context;
};

struct SetExpressionArguments {
    std::string expression;
    std::string value;
    std::optional<int64_t> frameId;
};

struct CompletionsArguments {
    std::optional<int64_t> frameId;
    std::string text;
    int64_t column = 1;
    std::optional<int64_t> line;
};

struct NoArguments {};

// --- Bodies of responses ---

struct NoBody {};

struct SetBreakpointsBody {
    std::vector<Breakpoint> breakpoints;
};

struct DataBreakpointInfoBody {
    std::optional<std::string> dataId;  // null: nothing here can be watched
    std::string description;
    std::vector<std::string> accessTypes;
};

struct SourceBody {
    std::string content;
    std::optional<std::string> mimeType;
};

struct ThreadsBody {
    std::vector<Thread> threads;
};

struct StackTraceBody {
    std::vector<StackFrame> stackFrames;
    int64_t totalFrames = 0;
};

struct ScopesBody {
    std::vector<Scope> scopes;
};

struct VariablesBody {
    std::vector<Variable> variables;
};

struct SetVariableBody {
    std::string value;
    std::optional<std::string> type;
    int64_t variablesReference = 0;
    std::optional<int64_t> indexedVariables;
};

struct SetExpressionBody {
    std::string value;
    std::optional<std::string> type;
    int64_t variablesReference = 0;
    std::optional<int64_t> indexedVariables;
};

struct CompletionsBody {
    std::vector<CompletionItem> targets;
};

struct BreakpointLocationsBody {
    std::vector<BreakpointLocation> breakpoints;
};

struct EvaluateBody {
    std::string result;
    std::optional<std::string> type;
    int64_t variablesReference = 0;
    std::optional<int64_t> namedVariables;
    std::optional<int64_t> indexedVariables;
};

struct ContinueBody {
    bool allThreadsContinued = true;
};

struct LoadedSourcesBody {
    std::vector<Source> sources;
};

struct ExceptionInfoBody {
    std::string exceptionId;
    std::optional<std::string> description;
    std::string breakMode;  // always, unhandled
    std::optional<ExceptionDetails> details;
};

// --- Bodies of events ---

struct StoppedEventBody {
    std::string reason;  // breakpoint, step, exception, pause, data breakpoint
    std::optional<std::string> description;
    int64_t threadId = 0;
    std::optional<std::string> text;
    bool allThreadsStopped = false;
    std::vector<int64_t> hitBreakpointIds;
};

struct ContinuedEventBody {
    int64_t threadId = 0;
    bool allThreadsContinued = false;
};

struct ThreadEventBody {
    std::string reason;  // started, exited
    int64_t threadId = 0;
};

struct OutputEventBody {
    std::string category;  // console, stdout, stderr, important
    std::string output;
    std::optional<Source> source;  // where it was written: a log point's place
    std::optional<int64_t> line;
};

struct BreakpointEventBody {
    std::string reason;  // changed, new, removed
    Breakpoint breakpoint;
};

struct LoadedSourceEventBody {
    std::string reason;  // new, changed, removed
    Source source;
};

struct ExitedEventBody {
    int64_t exitCode = 0;
};

struct CapabilitiesEventBody {
    Json capabilities;  // only the capabilities that changed
};

}  // namespace zdap
