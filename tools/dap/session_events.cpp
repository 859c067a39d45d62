// What the host layer's event thread reports, told to the editor under the session's lock.
#include <zjdwp/host/text.h>

#include <algorithm>

#include "tools/dap/session.h"

namespace zdap {
namespace {

namespace host = zjdwp::host;

// Maps the host's reason to the protocol's word. A reason without a case of its own is told as
// "pause"; "entry" is not made here, since OnStop puts it in place of "step" when the start thread
// reaches its first line.
const char* ReasonOf(host::Stop::Reason reason) {
    switch (reason) {
        case host::Stop::Reason::Breakpoint:
            return "breakpoint";
        case host::Stop::Reason::Watch:
            return "data breakpoint";
        case host::Stop::Reason::Exception:
            return "exception";
        case host::Stop::Reason::Step:
            return "step";
        default:
            return "pause";
    }
}

}  // namespace

// Waits for the lock, so a report that arrives while a request is being handled runs after that
// request is done. The callbacks below use m_connection without testing it, and rely on running as
// the work passed in here.
void Session::Serialize(const std::function<void()>& work) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Tested under the lock, because a request may have ended the connection while this thread
    // waited for it. The report is then dropped, not kept for later.
    if (m_ending || !m_connection) return;
    work();
}

void Session::OnStart(int64_t thread, bool held) {
    // Kept even when the thread is not held: OnStop compares against it to tell the entry stop
    // from an ordinary step.
    m_connection->startThread = thread;
    // configurationDone lets a debuggee that waits at its start run; after it, nothing holds it.
    if (held && m_configured) LetStartGo();
}

void Session::OnUnit(const host::Unit& unit) {
    m_messenger.SendEvent("loadedSource", LoadedSourceEventBody{"new", SourceOf(unit)});
}

void Session::OnBreakpoints(const std::vector<host::Breakpoint>& changed) {
    Connection& connection = *m_connection;
    // Function breakpoints are described by their routine and the others by the source they were
    // set in. A number found in neither place has nothing to be described by and sends no event.
    for (const host::Breakpoint& breakpoint : changed) {
        const auto& routines = connection.functionBreakpoints;
        if (std::find(routines.begin(), routines.end(), breakpoint.number) != routines.end()) {
            m_messenger.SendEvent("breakpoint", BreakpointEventBody{"changed", DescribeRoutine(breakpoint)});
            continue;
        }
        const auto source = connection.breakpointSources.find(breakpoint.number);
        if (source == connection.breakpointSources.end()) continue;
        m_messenger.SendEvent("breakpoint",
                              BreakpointEventBody{"changed", Describe(breakpoint, source->second)});
    }
}

void Session::OnLog(const host::LogLine& line) {
    OutputEventBody body;
    body.category = "console";
    body.output = line.text + "\n";
    if (line.place.unit) {
        body.source = SourceOf(*line.place.unit);
        // A line of 0 or less stands for no line; the output then names its source alone.
        if (line.place.line > 0) body.line = EditorLine(line.place.unit, line.place.line);
    }
    m_messenger.SendEvent("output", body);
}

void Session::OnThread(int64_t thread, bool started) {
    m_messenger.SendEvent("thread", ThreadEventBody{started ? "started" : "exited", thread});
}

void Session::OnEnd(std::optional<int> exitCode) {
    // Only marks the connection: freeing it is left to EndConnection, which stops the very thread
    // this runs on.
    m_connection->gone = true;
    SendEnd(exitCode);
}

ExceptionInfoBody Session::DescribeException(const host::Stop& stop) {
    ExceptionInfoBody info;
    const host::ExceptionHit& exception = *stop.exception;
    std::string where;
    if (stop.place.unit)
        where = stop.place.unit->displayName +
                (stop.place.line > 0 ? " line " + std::to_string(stop.place.line - EditorOffset()) : "");
    info.breakMode = exception.caught ? "always" : "unhandled";
    info.exceptionId = exception.name.empty() ? "exception" : exception.name;
    ExceptionDetails details;
    if (!exception.qualifiedType.empty()) details.typeName = exception.qualifiedType;
    details.message = exception.message;
    std::string description = info.exceptionId;
    if (details.message) description += ": " + *details.message;
    description += exception.caught ? " (caught" : " (uncaught";
    if (!where.empty()) description += ", raised in " + where;
    description += ")";
    info.description = description;
    info.details = details;
    return info;
}

void Session::OnStop(const host::Stop& stop) {
    StoppedEventBody stopped;
    stopped.reason = ReasonOf(stop.reason);
    stopped.threadId = stop.thread;
    stopped.allThreadsStopped = stop.allStopped;
    // Hits of kind Catch are left out of the ids; such a stop is told through its reason and the
    // exception's text.
    for (const host::Breakpoint& hit : stop.hits)
        if (hit.wish.kind != host::BreakpointWish::Kind::Catch)
            stopped.hitBreakpointIds.push_back(hit.number);
    if (stop.watch)
        stopped.description = stop.watch->variable + (stop.watch->read ? " is read" : " is written");
    if (stop.exception) {
        stopped.description = "Paused on exception";
        stopped.text = DescribeException(stop).description;
    }
    // The step to the first line, for stopOnEntry, ends at the entry.
    if (stop.reason == host::Stop::Reason::Step && stop.thread == m_connection->startThread &&
        m_connection->entryPending)
        stopped.reason = "entry";
    // Cleared by whatever stop comes first. If a breakpoint stops the debuggee before the entry
    // step ends, a later step on the start thread keeps the reason "step".
    m_connection->entryPending = false;
    // Comes last so that the failed condition replaces a description and text set above.
    if (!stop.conditionFailure.empty()) {
        stopped.description = "Paused on a breakpoint whose condition could not be evaluated";
        stopped.text = stop.conditionFailure;
        m_messenger.Say("console", "zjdwp-dap: " + stop.conditionFailure + "\n");
    }
    // StackTrace reuses frame numbers by thread and index, so numbers left from the thread's
    // previous stop would be given to frames of the new stack.
    Forget(stop.thread);
    m_messenger.SendEvent("stopped", stopped);
}

}  // namespace zdap
