// Sources and the requests that stop the debuggee: line, exception and data breakpoints.
#include "tools/dap/session.h"

#include <algorithm>

#include "tools/dap/request_error.h"
#include "tools/dap/text.h"

namespace zdap {
namespace {

// The trailing star makes this a prefix pattern: a class passes when its name begins with
// "$Ruvano.".
constexpr const wchar_t* kUnitClasses = L"$Ruvano.*";

}  // namespace

SetBreakpointsBody Session::SetBreakpoints(const SetBreakpointsArguments& arguments) {
    Connection& connection = Connected();
    return SetBreakpointsBody{connection.breakpoints->Set(arguments.source, arguments.breakpoints)};
}

// Serves both filters with a single exception request, because caught and uncaught are two flags
// of the same request. The reply holds one breakpoint per filter sent, in the order sent, so the
// editor can pair them by position.
SetBreakpointsBody Session::SetExceptionBreakpoints(const SetExceptionBreakpointsArguments& arguments) {
    Connection& connection = Connected();
    JEventRequestManager* manager = connection.vm()->m_eventRequestManager;
    // The arguments carry the full set of filters, so the previous request is deleted before a new
    // one is made; an empty list ends with no exception request at all. Clearing the pointer
    // matters when the new request fails: it would otherwise still point at the deleted one.
    if (connection.exceptions) {
        manager->DeleteEventRequest(connection.exceptions);
        connection.exceptions = nullptr;
    }
    const auto wants = [&](const char* filter) {
        return std::find(arguments.filters.begin(), arguments.filters.end(), filter) !=
               arguments.filters.end();
    };
    const bool caught = wants("caught"), uncaught = wants("uncaught");
    SetBreakpointsBody body;
    std::string refused;
    if (caught || uncaught) {
        JExceptionRequest* request = nullptr;
        // Each later step runs only while result is still SUCCESS, so the first failure is the one
        // reported. Enable comes last, when the class filter and the suspend policy are already in
        // place.
        int32_t result = manager->CreateExceptionRequest(nullptr, caught, uncaught, &request);
        // Exceptions raised in the units; the debuggee's own machinery is not the person's business.
        if (result == JResult::SUCCESS) result = request->AddClassFilter(kUnitClasses);
        if (result == JResult::SUCCESS) result = request->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD);
        if (result == JResult::SUCCESS) result = request->Enable();
        if (result == JResult::SUCCESS) {
            connection.exceptions = request;
        } else {
            // The request is null when its creation failed, but exists half set up when a later
            // step did.
            if (request) manager->DeleteEventRequest(request);
            refused = Failure("the exception request was refused", result);
        }
    }
    // A refusal applies to caught and uncaught alike, as they share the request. Filters "caught"
    // and "other" with an accepted request give a verified entry, then one with a message.
    for (const std::string& filter : arguments.filters) {
        Breakpoint breakpoint;
        if (filter != "caught" && filter != "uncaught") {
            breakpoint.message = "no exception filter is named " + filter + " (caught, uncaught)";
        } else if (!refused.empty()) {
            breakpoint.message = refused;
        } else {
            breakpoint.verified = true;
        }
        body.breakpoints.push_back(breakpoint);
    }
    return body;
}

// Finds the candidate units in one of two ways, by the container the editor shows or by the unit
// part of an expression, then looks for the variable in them.
DataBreakpointInfoBody Session::DataBreakpointInfo(const DataBreakpointInfoArguments& arguments) {
    Connection& connection = Connected();
    std::vector<Unit*> units;
    std::string name = Trim(arguments.name);
    if (arguments.variablesReference) {
        Container* container = connection.variables.Find(*arguments.variablesReference);
        if (!container || container->kind != Container::Kind::PackageVariables)
            return DataWatches::Nothing("only package variables can be watched");
        units = container->units;
    } else {
        // An expression: UNIT.VARIABLE.
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            return DataWatches::Nothing("only package variables (UNIT.VARIABLE) can be watched");
        // The split is at the last dot, so a unit name may hold dots itself: APP.RATES.LIMIT looks
        // for LIMIT in the unit APP.RATES.
        units = connection.units->ByDisplayName(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    // Display names need not be unique, so the units are tried in turn and the first that has the
    // field answers. With no units the loop is skipped and the message below is the answer.
    for (Unit* unit : units) {
        JField* field = nullptr;
        if (unit->type->FieldByName(Wide(name).c_str(), false, &field) == JResult::SUCCESS && field)
            return connection.watches->Info(*unit, *field);
    }
    return DataWatches::Nothing("no package variable is named " + arguments.name);
}

SetBreakpointsBody Session::SetDataBreakpoints(const SetDataBreakpointsArguments& arguments) {
    return SetBreakpointsBody{Connected().watches->Set(arguments.breakpoints)};
}

LoadedSourcesBody Session::LoadedSources(const NoArguments&) {
    Connection& connection = Connected();
    LoadedSourcesBody body;
    for (Unit* unit : connection.units->All()) body.sources.push_back(connection.units->SourceOf(*unit));
    return body;
}

SourceBody Session::SourceText(const SourceArguments& arguments) {
    Connection& connection = Connected();
    int64_t reference = arguments.sourceReference;
    // A reference inside the source object takes precedence over the one beside it. The catalog
    // numbers units from 1, so a reference of 0 finds none and is refused.
    if (arguments.source && arguments.source->sourceReference) reference = arguments.source->sourceReference;
    Unit* unit = connection.units->ByReference(reference);
    if (!unit)
        throw RequestError("no unit of this session has source reference " + std::to_string(reference));
    return SourceBody{connection.units->Text(*unit), std::string("text/x-zemlo")};
}

}  // namespace zdap
