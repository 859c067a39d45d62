// Sources and the requests that stop the debuggee: line, exception and data breakpoints.
#include <zjdwp/host/scopes.h>
#include <zjdwp/host/source_files.h>
#include <zjdwp/host/text.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tools/dap/failure.h"
#include "tools/dap/request_error.h"
#include "tools/dap/session.h"

namespace zdap {
namespace {

namespace host = zjdwp::host;

// Gives the key under which a source's breakpoints are filed. A nonzero reference wins over a
// path: reference 12 becomes "#12". A path is normalised against the current folder, so different
// spellings of one file share a key. The empty result means the source names nothing usable, and
// callers must handle it before adding breakpoints.
std::string SourceKey(const Source& source) {
    if (source.sourceReference != 0) return "#" + std::to_string(source.sourceReference);
    if (source.path && !source.path->empty()) return host::NormalPath(*source.path, host::CurrentFolder());
    return "";
}

}  // namespace

// Describes a unit to the editor by the best means of opening it: a local file if one holds the
// unit, else a reference to text the debuggee can supply, else just a name. Path and reference are
// never both set here.
Source Session::SourceOf(const host::Unit& unit) {
    host::UnitCatalog& units = Connected().units();
    Source source;
    source.name = unit.displayName;
    source.origin = unit.kind;
    if (const std::optional<host::UnitFile> file = units.FileOf(unit)) {
        source.path = file->path;
    } else if (units.Settings().textAvailable) {
        // The reference is the unit's own number. SetBreakpoints, BreakpointLocations and
        // SourceText pass it back to ByNumber, so the two must stay in step.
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
        // A source with a path is measured in that very file, which need not be the one FileOf
        // picks. Without a source, FileOf's file decides. A source lacking a path, or a file not
        // known to hold the unit, leaves the offset at 0.
        if (source && source->path) {
            if (const std::optional<int64_t> in = units.OffsetIn(*source->path, *unit)) offset = *in;
        } else if (!source) {
            if (const std::optional<host::UnitFile> file = units.FileOf(*unit)) offset = file->offset;
        }
    }
    return line + offset - EditorOffset();
}

// Gives the reason a breakpoint is not in force, or nothing when it is set. The "pending: " prefix
// tells one that may still take effect from one that was refused.
std::optional<std::string> Session::StatusMessage(const host::Breakpoint& breakpoint) {
    if (breakpoint.status == host::Breakpoint::Status::Pending) return "pending: " + breakpoint.reason;
    if (breakpoint.status == host::Breakpoint::Status::Refused) return breakpoint.reason;
    return std::nullopt;
}

// Answers for a line breakpoint, keeping the source the editor asked about rather than deriving
// one from the unit. DescribeRoutine does the reverse, since a routine request names no source.
Breakpoint Session::Describe(const host::Breakpoint& breakpoint, const Source& source) {
    Breakpoint described;
    described.id = breakpoint.number;
    described.source = source;
    described.verified = breakpoint.status == host::Breakpoint::Status::Set;
    // A set breakpoint reports the line it really landed on, in terms of its first unit. One that
    // is pending or refused has no unit line to convert, so the wished line goes back: asked for 9
    // with an EditorOffset() of 1, it was stored as 10 and returns as 9.
    if (described.verified && !breakpoint.units.empty())
        described.line =
            EditorLine(breakpoint.units.front(), breakpoint.line, source.path ? &source : nullptr);
    else
        described.line = breakpoint.wish.place.line - EditorOffset();
    described.message = StatusMessage(breakpoint);
    return described;
}

// Replaces the whole set of breakpoints of one source: the old ones are removed, then one answer
// is given for each wanted breakpoint, in request order. An empty request therefore just clears
// the source.
SetBreakpointsBody Session::SetBreakpoints(const SetBreakpointsArguments& arguments) {
    Connection& connection = Connected();
    Source source = arguments.source;
    const std::string key = SourceKey(source);
    if (source.sourceReference != 0) {
        // With a reference the path is dropped, so the answers and the stored source identify the
        // unit by its reference alone.
        source.path.reset();
    } else if (!key.empty()) {
        // The normalised path is what goes back in the answers and into breakpointSources, and a
        // missing name is filled from its last part.
        source.path = key;
        if (source.name.empty()) source.name = std::filesystem::path(key).filename().string();
    }
    // Removal comes before any Add, so old and new breakpoints of this source never stand in the
    // book together. The three records (the book, sourceBreakpoints and breakpointSources) must be
    // kept in agreement.
    for (int number : connection.sourceBreakpoints[key]) {
        connection.book().Remove(number);
        connection.breakpointSources.erase(number);
    }
    // Indexing the map above creates an entry even for a source without breakpoints, so the entry
    // is erased rather than merely emptied.
    connection.sourceBreakpoints.erase(key);
    SetBreakpointsBody body;
    // A source without a key still gets one unverified answer per wanted breakpoint, because
    // answers are matched to the request by position.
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
        // Prepared in advance with the editor's own line, unconverted, since a refusal never
        // passes through Describe.
        Breakpoint refused;
        refused.source = source;
        refused.line = wanted.line;
        host::BreakpointWish wish;
        wish.place.line = wanted.line + EditorOffset();
        if (referenced) {
            wish.place.by = host::LinePlace::By::UnitNumber;
            wish.place.number = referenced->number;
        } else {
            // An unknown reference also lands here with a key such as "#12" as its path, but the
            // checks below refuse it before the wish reaches the book.
            wish.place.by = host::LinePlace::By::File;
            wish.place.path = key;
        }
        std::string why;
        if (connection.noDebug)
            refused.message = NoDebugReason();
        else if (source.sourceReference && !referenced)
            refused.message =
                "no unit of this session has source reference " + std::to_string(source.sourceReference);
        else if (!Terms(wanted.condition, wanted.hitCondition, wanted.logMessage, &wish, &why))
            refused.message = why;
        // The presence of a message, not its text, marks the refusal. A refused wish is never
        // added, so its answer carries no number from the book.
        if (refused.message) {
            body.breakpoints.push_back(refused);
            continue;
        }
        const host::Breakpoint added = connection.book().Add(wish);
        // The number is recorded whatever the status, so pending and refused breakpoints are also
        // removed by the next request for this source.
        connection.sourceBreakpoints[key].push_back(added.number);
        connection.breakpointSources[added.number] = source;
        body.breakpoints.push_back(Describe(added, source));
    }
    return body;
}

// Moves the optional terms of a request into the wish. Returns false only for a hit condition that
// does not parse, with the reason left to the parser. The wish may then be partly filled, and
// callers discard it.
bool Session::Terms(const std::optional<std::string>& condition,
                    const std::optional<std::string>& hitCondition,
                    const std::optional<std::string>& logMessage, host::BreakpointWish* wish,
                    std::string* refused) {
    // The book parses the condition and the log message, and refuses either with its column.
    if (condition) wish->condition = host::Trim(*condition);
    // Kept untrimmed, unlike the condition, because spaces in a log message are part of its
    // output.
    if (logMessage) wish->logMessage = *logMessage;
    // A blank hit condition counts as none, so an editor field left empty does not cause a
    // refusal.
    if (hitCondition && !host::Trim(*hitCondition).empty()) {
        wish->hitCondition = host::HitCondition::Parse(*hitCondition, refused);
        if (!wish->hitCondition) return false;
    }
    return true;
}

std::string Session::NoDebugReason() {
    return "the program runs without debugging: nothing stops it";
}

// Answers for a routine breakpoint, whose source and line are known only once a unit is found.
// Until then both stay unset and the message explains the state.
Breakpoint Session::DescribeRoutine(const host::Breakpoint& breakpoint) {
    Breakpoint described;
    described.id = breakpoint.number;
    described.verified = breakpoint.status == host::Breakpoint::Status::Set;
    if (described.verified && !breakpoint.units.empty()) {
        const host::Unit& unit = *breakpoint.units.front();
        described.source = SourceOf(unit);
        // No source is passed, so the offset comes from FileOf, the same lookup SourceOf uses for
        // the path. Line and path thus refer to the same file.
        described.line = EditorLine(&unit, breakpoint.line);
    }
    described.message = StatusMessage(breakpoint);
    return described;
}

// Replaces all function breakpoints at once, since they belong to no source and share one list.
// Answers follow the request order, refusals included.
SetBreakpointsBody Session::SetFunctionBreakpoints(const SetFunctionBreakpointsArguments& arguments) {
    Connection& connection = Connected();
    for (int number : connection.functionBreakpoints) connection.book().Remove(number);
    connection.functionBreakpoints.clear();
    SetBreakpointsBody body;
    for (const FunctionBreakpoint& wanted : arguments.breakpoints) {
        Breakpoint refused;
        host::BreakpointWish wish;
        wish.place.by = host::LinePlace::By::Routine;
        wish.place.routine = host::Trim(wanted.name);
        std::string why;
        if (connection.noDebug)
            refused.message = NoDebugReason();
        else if (wish.place.routine.empty())
            refused.message = "a function breakpoint names a routine: APP.TAX_ON, APP.SHOP.BOOK";
        else if (!Terms(wanted.condition, wanted.hitCondition, std::nullopt, &wish, &why))
            refused.message = why;
        if (refused.message) {
            body.breakpoints.push_back(refused);
            continue;
        }
        const host::Breakpoint added = connection.book().Add(wish);
        connection.functionBreakpoints.push_back(added.number);
        body.breakpoints.push_back(DescribeRoutine(added));
    }
    return body;
}

// Lists the lines in a range where a breakpoint can be placed. There is no per-line answer to
// carry a refusal, so a bad source fails the whole request by exception.
BreakpointLocationsBody Session::BreakpointLocations(const BreakpointLocationsArguments& arguments) {
    Connection& connection = Connected();
    const Source& source = arguments.source;
    const std::string key = SourceKey(source);
    if (key.empty()) throw RequestError("the source names neither a path nor a source reference");
    host::LinePlace place;
    if (source.sourceReference) {
        const host::Unit* unit = connection.units().ByNumber(source.sourceReference);
        if (!unit)
            throw RequestError("no unit of this session has source reference " +
                               std::to_string(source.sourceReference));
        place.by = host::LinePlace::By::UnitNumber;
        place.number = unit->number;
    } else {
        place.by = host::LinePlace::By::File;
        place.path = key;
    }
    const int64_t last = arguments.endLine.value_or(arguments.line);
    place.line = arguments.line + EditorOffset();
    BreakpointLocationsBody body;
    for (int64_t line : connection.book().CodeLines(place, last + EditorOffset()))
        body.breakpoints.push_back(BreakpointLocation{line - EditorOffset()});
    return body;
}

// Replaces all exception catches. Requests come in three forms (plain filters, filters with a
// condition, and options with a break mode), and the answers are appended in that order, one for
// each entry.
SetBreakpointsBody Session::SetExceptionBreakpoints(const SetExceptionBreakpointsArguments& arguments) {
    Connection& connection = Connected();
    for (int number : connection.exceptionBreakpoints) connection.book().Remove(number);
    connection.exceptionBreakpoints.clear();
    // One catch for each name (none: every exception), raised where a handler takes it or where none does.
    const auto catchOf = [&](const std::string& name, bool caught, bool uncaught) {
        Breakpoint answer;
        if (connection.noDebug) {
            answer.message = NoDebugReason();
            return answer;
        }
        host::BreakpointWish wish;
        wish.kind = host::BreakpointWish::Kind::Catch;
        wish.exception = name;
        wish.caught = caught;
        wish.uncaught = uncaught;
        // Drop makes a refused catch come back without a number, which is how failure is
        // recognised below. Such a catch is not recorded, as there is nothing to remove later.
        const host::Breakpoint added = connection.book().Add(wish, host::BreakpointBook::Refusals::Drop);
        if (!added.number) {
            answer.message = "the exception request was refused: " + added.reason;
            return answer;
        }
        connection.exceptionBreakpoints.push_back(added.number);
        answer.verified = true;
        return answer;
    };
    // Places one catch per name and folds them into a single answer, because the editor sees one
    // entry. It is verified only if every name succeeded.
    const auto catchAll = [&](const std::vector<std::string>& names, bool caught, bool uncaught) {
        if (names.empty()) return catchOf("", caught, uncaught);
        Breakpoint answer;
        for (const std::string& name : names) {
            answer = catchOf(name, caught, uncaught);
            // Stopping here keeps the failing name's message as the answer. Catches already placed
            // stay in exceptionBreakpoints, so the next request removes them.
            if (!answer.verified) break;
        }
        return answer;
    };
    const auto filterNamed = [](const std::string& filter, std::string* why) {
        if (filter == "caught" || filter == "uncaught") return true;
        *why = "no exception filter is named " + filter + " (caught, uncaught)";
        return false;
    };
    const auto wants = [&](const char* filter) {
        return std::find(arguments.filters.begin(), arguments.filters.end(), filter) !=
               arguments.filters.end();
    };
    SetBreakpointsBody body;
    // The plain filters: one catch for both, where both are asked for.
    const Breakpoint plain =
        wants("caught") || wants("uncaught") ? catchOf("", wants("caught"), wants("uncaught")) : Breakpoint();
    // Filters "caught" and "uncaught" together place one catch with both flags and give two
    // identical answers. Separate catches would duplicate the request for every exception.
    for (const std::string& filter : arguments.filters) {
        Breakpoint answer = plain;
        std::string why;
        if (!filterNamed(filter, &why)) {
            // The shared answer may be verified on behalf of another filter, so an unknown name
            // starts from a blank one.
            answer = Breakpoint();
            answer.message = why;
        }
        body.breakpoints.push_back(answer);
    }
    for (const ExceptionFilterOptions& options : arguments.filterOptions) {
        Breakpoint answer;
        std::string why;
        std::vector<std::string> names;
        // A filter with a condition covers just its own side. "caught" with "OUT_OF_STOCK,
        // APP.SHOP.OUT_OF_STOCK" places two catches, each caught and not uncaught; an absent
        // condition gives no names and so catches every exception.
        if (!filterNamed(options.filterId, &why) ||
            !ExceptionNames(options.condition.value_or(""), &names, &why))
            answer.message = why;
        else
            answer = catchAll(names, options.filterId == "caught", options.filterId == "uncaught");
        body.breakpoints.push_back(answer);
    }
    for (const ExceptionOptions& options : arguments.exceptionOptions) {
        Breakpoint answer;
        std::vector<std::string> names;
        const std::string& mode = options.breakMode;
        // A negated segment anywhere in the path refuses the entry, even though just the last
        // segment supplies names.
        const bool negated = std::any_of(options.path.begin(), options.path.end(),
                                         [](const ExceptionPathSegment& segment) { return segment.negate; });
        if (mode != "never" && mode != "always" && mode != "unhandled" && mode != "userUnhandled") {
            answer.message = "the break mode is never, always, unhandled or userUnhandled, not " + mode;
        } else if (negated) {
            answer.message = "exceptions are named, not left out: negate is not supported";
        } else if (mode == "never") {
            // Nothing needs placing: the earlier catches were removed at the start, so "never" is
            // already fulfilled.
            answer.verified = true;
        } else {
            // The last part of the path names the exceptions; no path, every exception.
            if (!options.path.empty()) names = options.path.back().names;
            // Names are trimmed first so that blank ones become empty and the erase below finds
            // them. An empty name passed on would mean every exception to catchOf.
            for (std::string& name : names) name = host::Trim(name);
            names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
            // Uncaught exceptions stop in all three remaining modes, and "always" adds the caught
            // ones. "unhandled" and "userUnhandled" are treated alike.
            answer = catchAll(names, mode == "always", true);
        }
        body.breakpoints.push_back(answer);
    }
    return body;
}

// Splits a condition at its commas into exception names. Empty parts are skipped, so a blank
// condition succeeds with no names, which catchAll reads as every exception. On failure the list
// may hold the names before the bad one.
bool Session::ExceptionNames(const std::string& condition, std::vector<std::string>* names,
                             std::string* why) {
    names->clear();
    size_t from = 0;
    while (from <= condition.size()) {
        // A missing comma gives npos, which min cuts to the end of the text. For "A, B" the first
        // pass takes "A" and moves to 2; the second takes " B", trims it, and moves to 5, past the
        // size of 4, which ends the loop.
        const size_t comma = std::min(condition.find(',', from), condition.size());
        const std::string name = host::Trim(condition.substr(from, comma - from));
        from = comma + 1;
        if (name.empty()) continue;
        const bool named = std::all_of(name.begin(), name.end(), [](char c) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char can hold for non-ASCII text.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
        });
        if (!named || name.front() == '.' || name.back() == '.') {
            *why =
                "the condition names exceptions, separated by commas (OUT_OF_STOCK, "
                "APP.SHOP.OUT_OF_STOCK): " +
                name + " is no name";
            return false;
        }
        names->push_back(name);
    }
    return true;
}

// Tells the editor whether a variable can be watched and under which id. SetDataBreakpoints later
// receives that id back. A variable that cannot be watched is a normal answer, not an error: the
// id stays unset and the description holds the reason.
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
        // The container already fixes the units, so the name is used whole, without looking for a
        // unit prefix.
        units = container->units;
    } else {
        // An expression: UNIT.VARIABLE.
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos) return nothing("only package variables (UNIT.VARIABLE) can be watched");
        units = connection.units().Named(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    JVirtualMachine* vm = connection.vm();
    // Several units can match; the first that has the field decides the answer.
    for (const host::Unit* unit : units) {
        JField* field = nullptr;
        if (unit->type->FieldByName(host::Wide(name).c_str(), false, &field) != JResult::SUCCESS || !field)
            continue;
        // Checked after the field is found, so that a misspelt name is reported as such and not as
        // a limit of the debuggee.
        if (!vm->m_canWatchFieldAccess && !vm->m_canWatchFieldModification)
            return nothing("the debuggee cannot watch variables");
        DataBreakpointInfoBody body;
        // The id joins signature and variable with '#', the format SetDataBreakpoints takes apart.
        // It uses the field's own name, not the text that was typed.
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

// Replaces all data breakpoints. Each id is split back into signature and variable, and a request
// that fails a check gets an answer but never reaches the book.
SetBreakpointsBody Session::SetDataBreakpoints(const SetDataBreakpointsArguments& arguments) {
    Connection& connection = Connected();
    for (int number : connection.dataBreakpoints) connection.book().Remove(number);
    connection.dataBreakpoints.clear();
    SetBreakpointsBody body;
    for (const DataBreakpoint& asked : arguments.breakpoints) {
        Breakpoint breakpoint;
        std::string why;
        // Splits at the last '#': "S#TOTAL" has it at 1, giving signature "S" and variable
        // "TOTAL". An id with no '#', or with nothing before or after it, is refused below.
        const size_t hash = asked.dataId.rfind('#');
        const std::string access = asked.accessType.value_or("write");
        host::BreakpointWish wish;
        wish.kind = host::BreakpointWish::Kind::Watch;
        // "readWrite" sets both flags and an absent type means "write". Any other word leaves both
        // false, which is what the access type check below detects.
        wish.access = access == "read" || access == "readWrite";
        wish.modify = access == "write" || access == "readWrite";
        if (connection.noDebug) {
            breakpoint.message = NoDebugReason();
        } else if (hash == std::string::npos || hash == 0 || hash + 1 == asked.dataId.size()) {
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
        // Recorded even when not set, so the next request also removes pending and refused
        // watches.
        connection.dataBreakpoints.push_back(added.number);
        breakpoint.id = added.number;
        breakpoint.verified = added.status == host::Breakpoint::Status::Set;
        if (breakpoint.verified) {
            const host::Unit& unit = *added.units.front();
            // A set watch uses its message to show which variable it covers, as it has no source
            // line to display.
            breakpoint.message = unit.displayName + "." + wish.variable;
        } else {
            breakpoint.message =
                (added.status == host::Breakpoint::Status::Pending ? "pending: " : "") + added.reason;
        }
        body.breakpoints.push_back(breakpoint);
    }
    return body;
}

// Lists every unit in the catalog through SourceOf, so each entry opens by path or by a reference
// that SourceText accepts.
LoadedSourcesBody Session::LoadedSources(const NoArguments&) {
    Connection& connection = Connected();
    LoadedSourcesBody body;
    for (const host::Unit* unit : connection.units().All()) body.sources.push_back(SourceOf(*unit));
    return body;
}

// Fetches the text of a unit the editor knows by reference. An unknown reference or a unit without
// text fails the request.
SourceBody Session::SourceText(const SourceArguments& arguments) {
    Connection& connection = Connected();
    int64_t reference = arguments.sourceReference;
    // A nonzero reference inside the source object takes precedence over the one beside it.
    if (arguments.source && arguments.source->sourceReference) reference = arguments.source->sourceReference;
    const host::Unit* unit = connection.units().ByNumber(reference);
    if (!unit)
        throw RequestError("no unit of this session has source reference " + std::to_string(reference));
    const host::UnitText text = connection.units().Text(*unit);
    // When no text was asked of the debuggee there is no result worth checking, so this case comes
    // before Check and names the unit's source file, if known, as the place to look.
    if (!text.asked) {
        const std::string file = connection.units().SourceName(*unit);
        throw RequestError("the debuggee gives no text of " + unit->displayName +
                           (file.empty() ? "" : "; its source file is " + file));
    }
    Check(text.result, "the text of " + unit->displayName);
    return SourceBody{text.text, std::string("text/x-zemlo")};
}

}  // namespace zdap
