// Sources and the requests that stop the debuggee: line, exception and data breakpoints.
#include <zjdwp/host/scopes.h>
#include <zjdwp/host/source_files.h>
#include <zjdwp/host/text.h>

#include <algorithm>
#include <filesystem>

#include "tools/dap/failure.h"
#include "tools/dap/request_error.h"
#include "tools/dap/session.h"

namespace zdap {
namespace {

namespace host = zjdwp::host;

std::string SourceKey(const Source& source) {
    if (source.sourceReference != 0) return "#" + std::to_string(source.sourceReference);
    if (source.path && !source.path->empty()) return host::NormalPath(*source.path, host::CurrentFolder());
    return "";
}

}  // namespace

Source Session::SourceOf(const host::Unit& unit) {
    host::UnitCatalog& units = Connected().units();
    Source source;
    source.name = unit.displayName;
    source.origin = unit.kind;
    if (const std::optional<host::UnitFile> file = units.FileOf(unit)) {
        source.path = file->path;
    } else if (units.Settings().textAvailable) {
        source.sourceReference = unit.number;
    } else {
        // Neither text nor a local file: the debuggee's own file name says where to look.
        const std::string file = units.SourceName(unit);
        if (!file.empty()) source.origin = unit.kind + ", source file " + file;
        source.presentationHint = "deemphasize";
    }
    return source;
}

int64_t Session::EditorLine(const host::Unit* unit, int64_t line, const Source* source) {
    int64_t offset = 0;
    if (unit) {
        host::UnitCatalog& units = Connected().units();
        if (source && source->path) {
            if (const std::optional<int64_t> in = units.OffsetIn(*source->path, *unit)) offset = *in;
        } else if (!source) {
            if (const std::optional<host::UnitFile> file = units.FileOf(*unit)) offset = file->offset;
        }
    }
    return line + offset - EditorOffset();
}

Breakpoint Session::Describe(const host::Breakpoint& breakpoint, const Source& source) {
    Breakpoint described;
    described.id = breakpoint.number;
    described.source = source;
    described.verified = breakpoint.status == host::Breakpoint::Status::Set;
    if (described.verified && !breakpoint.units.empty())
        described.line =
            EditorLine(breakpoint.units.front(), breakpoint.line, source.path ? &source : nullptr);
    else
        described.line = breakpoint.wish.place.line - EditorOffset();
    if (breakpoint.status == host::Breakpoint::Status::Pending)
        described.message = "pending: " + breakpoint.reason;
    else if (breakpoint.status == host::Breakpoint::Status::Refused)
        described.message = breakpoint.reason;
    return described;
}

SetBreakpointsBody Session::SetBreakpoints(const SetBreakpointsArguments& arguments) {
    Connection& connection = Connected();
    Source source = arguments.source;
    const std::string key = SourceKey(source);
    if (source.sourceReference != 0) {
        source.path.reset();
    } else if (!key.empty()) {
        source.path = key;
        if (source.name.empty()) source.name = std::filesystem::path(key).filename().string();
    }
    for (int number : connection.sourceBreakpoints[key]) {
        connection.book().Remove(number);
        connection.breakpointSources.erase(number);
    }
    connection.sourceBreakpoints.erase(key);
    SetBreakpointsBody body;
    if (key.empty()) {
        for (size_t i = 0; i < arguments.breakpoints.size(); ++i) {
            Breakpoint breakpoint;
            breakpoint.message = "the source names neither a path nor a source reference";
            body.breakpoints.push_back(breakpoint);
        }
        return body;
    }
    const host::Unit* referenced =
        source.sourceReference ? connection.units().ByNumber(source.sourceReference) : nullptr;
    for (const SourceBreakpoint& wanted : arguments.breakpoints) {
        Breakpoint refused;
        refused.source = source;
        refused.line = wanted.line;
        if (wanted.condition && !host::Trim(*wanted.condition).empty())
            refused.message = "conditions are not supported: a breakpoint may have a hit count only";
        else if (wanted.logMessage)
            refused.message = "log points are not supported";
        else if (source.sourceReference && !referenced)
            refused.message =
                "no unit of this session has source reference " + std::to_string(source.sourceReference);
        host::BreakpointWish wish;
        wish.place.line = wanted.line + EditorOffset();
        if (referenced) {
            wish.place.by = host::LinePlace::By::UnitNumber;
            wish.place.number = referenced->number;
        } else {
            wish.place.by = host::LinePlace::By::File;
            wish.place.path = key;
        }
        if (wanted.hitCondition && !host::Trim(*wanted.hitCondition).empty()) {
            std::string why;
            wish.hitCondition = host::HitCondition::Parse(*wanted.hitCondition, &why);
            if (!wish.hitCondition) refused.message = why;
        }
        if (refused.message) {
            body.breakpoints.push_back(refused);
            continue;
        }
        const host::Breakpoint added = connection.book().Add(wish);
        connection.sourceBreakpoints[key].push_back(added.number);
        connection.breakpointSources[added.number] = source;
        body.breakpoints.push_back(Describe(added, source));
    }
    return body;
}

SetBreakpointsBody Session::SetExceptionBreakpoints(const SetExceptionBreakpointsArguments& arguments) {
    Connection& connection = Connected();
    if (connection.exceptionBreakpoint) {
        connection.book().Remove(*connection.exceptionBreakpoint);
        connection.exceptionBreakpoint.reset();
    }
    const auto wants = [&](const char* filter) {
        return std::find(arguments.filters.begin(), arguments.filters.end(), filter) !=
               arguments.filters.end();
    };
    const bool caught = wants("caught"), uncaught = wants("uncaught");
    std::string refused;
    if (caught || uncaught) {
        host::BreakpointWish wish;
        wish.kind = host::BreakpointWish::Kind::Catch;
        wish.caught = caught;
        wish.uncaught = uncaught;
        const host::Breakpoint added = connection.book().Add(wish, host::BreakpointBook::Refusals::Drop);
        if (added.number)
            connection.exceptionBreakpoint = added.number;
        else
            refused = "the exception request was refused: " + added.reason;
    }
    SetBreakpointsBody body;
    for (const std::string& filter : arguments.filters) {
        Breakpoint breakpoint;
        if (filter != "caught" && filter != "uncaught")
            breakpoint.message = "no exception filter is named " + filter + " (caught, uncaught)";
        else if (!refused.empty())
            breakpoint.message = refused;
        else
            breakpoint.verified = true;
        body.breakpoints.push_back(breakpoint);
    }
    return body;
}

DataBreakpointInfoBody Session::DataBreakpointInfo(const DataBreakpointInfoArguments& arguments) {
    Connection& connection = Connected();
    const auto nothing = [](const std::string& why) {
        DataBreakpointInfoBody body;
        body.description = why;
        return body;
    };
    std::vector<const host::Unit*> units;
    std::string name = host::Trim(arguments.name);
    if (arguments.variablesReference) {
        Container* container = connection.variables.Find(*arguments.variablesReference);
        if (!container || container->kind != Container::Kind::PackageVariables)
            return nothing("only package variables can be watched");
        units = container->units;
    } else {
        // An expression: UNIT.VARIABLE.
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos) return nothing("only package variables (UNIT.VARIABLE) can be watched");
        units = connection.units().Named(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    JVirtualMachine* vm = connection.vm();
    for (const host::Unit* unit : units) {
        JField* field = nullptr;
        if (unit->type->FieldByName(host::Wide(name).c_str(), false, &field) != JResult::SUCCESS || !field)
            continue;
        if (!vm->m_canWatchFieldAccess && !vm->m_canWatchFieldModification)
            return nothing("the debuggee cannot watch variables");
        DataBreakpointInfoBody body;
        body.dataId = unit->signature + "#" + host::Utf8(field->m_name);
        body.description = unit->displayName + "." + host::Utf8(field->m_name);
        if (vm->m_canWatchFieldAccess) body.accessTypes.push_back("read");
        if (vm->m_canWatchFieldModification) body.accessTypes.push_back("write");
        if (vm->m_canWatchFieldAccess && vm->m_canWatchFieldModification)
            body.accessTypes.push_back("readWrite");
        return body;
    }
    return nothing("no package variable is named " + arguments.name);
}

SetBreakpointsBody Session::SetDataBreakpoints(const SetDataBreakpointsArguments& arguments) {
    Connection& connection = Connected();
    for (int number : connection.dataBreakpoints) connection.book().Remove(number);
    connection.dataBreakpoints.clear();
    SetBreakpointsBody body;
    for (const DataBreakpoint& asked : arguments.breakpoints) {
        Breakpoint breakpoint;
        std::string why;
        const size_t hash = asked.dataId.rfind('#');
        const std::string access = asked.accessType.value_or("write");
        host::BreakpointWish wish;
        wish.kind = host::BreakpointWish::Kind::Watch;
        wish.access = access == "read" || access == "readWrite";
        wish.modify = access == "write" || access == "readWrite";
        if (hash == std::string::npos || hash == 0 || hash + 1 == asked.dataId.size()) {
            breakpoint.message = "no loaded unit has the variable " + asked.dataId;
        } else if (asked.hitCondition && !host::Trim(*asked.hitCondition).empty() &&
                   !(wish.hitCondition = host::HitCondition::Parse(*asked.hitCondition, &why))) {
            breakpoint.message = why;
        } else if (!wish.access && !wish.modify) {
            breakpoint.message = "the access type is read, write or readWrite, not " + access;
        }
        if (breakpoint.message) {
            body.breakpoints.push_back(breakpoint);
            continue;
        }
        wish.signature = asked.dataId.substr(0, hash);
        wish.variable = asked.dataId.substr(hash + 1);
        const host::Breakpoint added = connection.book().Add(wish);
        connection.dataBreakpoints.push_back(added.number);
        breakpoint.id = added.number;
        breakpoint.verified = added.status == host::Breakpoint::Status::Set;
        if (breakpoint.verified) {
            const host::Unit& unit = *added.units.front();
            breakpoint.message = unit.displayName + "." + wish.variable;
        } else {
            breakpoint.message =
                (added.status == host::Breakpoint::Status::Pending ? "pending: " : "") + added.reason;
        }
        body.breakpoints.push_back(breakpoint);
    }
    return body;
}

LoadedSourcesBody Session::LoadedSources(const NoArguments&) {
    Connection& connection = Connected();
    LoadedSourcesBody body;
    for (const host::Unit* unit : connection.units().All()) body.sources.push_back(SourceOf(*unit));
    return body;
}

SourceBody Session::SourceText(const SourceArguments& arguments) {
    Connection& connection = Connected();
    int64_t reference = arguments.sourceReference;
    if (arguments.source && arguments.source->sourceReference) reference = arguments.source->sourceReference;
    const host::Unit* unit = connection.units().ByNumber(reference);
    if (!unit)
        throw RequestError("no unit of this session has source reference " + std::to_string(reference));
    const host::UnitText text = connection.units().Text(*unit);
    if (!text.asked) {
        const std::string file = connection.units().SourceName(*unit);
        throw RequestError("the debuggee gives no text of " + unit->displayName +
                           (file.empty() ? "" : "; its source file is " + file));
    }
    Check(text.result, "the text of " + unit->displayName);
    return SourceBody{text.text, std::string("text/x-zemlo")};
}

}  // namespace zdap
