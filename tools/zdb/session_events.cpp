// What the host layer's event thread reports, turned into what the person reads.
#include "tools/zdb/breakpoint_words.h"
#include "tools/zdb/places.h"
#include "tools/zdb/session.h"
#include "tools/zdb/values.h"

namespace zdb {

namespace host = zjdwp::host;

void Session::OnStart(int64_t thread, bool) {
    if (thread) SelectThread(thread);
}

void Session::OnBreakpoints(const std::vector<host::Breakpoint>& changed) {
    for (const host::Breakpoint& breakpoint : changed) {
        if (breakpoint.status == host::Breakpoint::Status::Set)
            m_inbox.Post(Notice::Kind::Info, NumberOf(breakpoint) + " is set now that " +
                                                 breakpoint.units.back()->displayName +
                                                 " is loaded: " + WhatOf(breakpoint, Units()) + ".");
        else
            m_inbox.Post(Notice::Kind::Info,
                         NumberOf(breakpoint) + " cannot be set: " + WhyNot(breakpoint) + ".");
    }
}

std::string Session::Describe(const host::Stop& stop) {
    const std::string where = StopText("", stop.place, Units());
    const host::Breakpoint* hit = stop.hits.empty() ? nullptr : &stop.hits.front();
    // A condition that could not be evaluated stopped the hit: said first.
    const std::string failure = stop.conditionFailure.empty() || !hit
                                    ? ""
                                    : NumberOf(*hit) + " stops here: " + stop.conditionFailure + ".\n";
    switch (stop.reason) {
        case host::Stop::Reason::Breakpoint:
            for (const host::Breakpoint& each : stop.hits)
                if (each.wish.kind == host::BreakpointWish::Kind::Line) hit = &each;
            return failure + StopText((hit->wish.temporary ? "Temporary breakpoint " : "Breakpoint ") +
                                          std::to_string(hit->number),
                                      stop.place, Units());
        case host::Stop::Reason::Watch: {
            const host::WatchHit& watch = *stop.watch;
            const std::string head = failure + NumberOf(*hit) + ": " + watch.variable;
            if (watch.read) return head + " is read: " + ValueText(*watch.now) + "\n" + where;
            return head + " changes from " + ValueText(*watch.now) + " to " + ValueText(*watch.toBe) + "\n" +
                   where;
        }
        case host::Stop::Reason::Exception: {
            const host::ExceptionHit& exception = *stop.exception;
            const std::string type =
                exception.qualifiedType.empty() ? "an exception" : exception.qualifiedType;
            // The message it was raised with, as the program gave it.
            const std::string message = exception.message ? ": " + *exception.message : "";
            return failure + NumberOf(*hit) + ": " + type + " raised" + message + " (" +
                   (exception.caught ? "caught at " + PlaceText(exception.catchPlace)
                                     : std::string("uncaught")) +
                   ")\n" + where;
        }
        default:
            return where;
    }
}

void Session::OnStop(const host::Stop& stop) {
    if (!stop.held) {
        // Another thread got there while the debuggee stood already: told, and let go.
        m_inbox.Post(Notice::Kind::Info,
                     "Meanwhile thread " + std::to_string(stop.thread) + " stopped too: " + Describe(stop));
        return;
    }
    SelectThread(stop.thread);
    // The command that stepped quietly tells where it ended; any other stop is told as it comes.
    if (m_quiet.exchange(false) && stop.reason == host::Stop::Reason::Step) {
        m_inbox.Post(Notice::Kind::Stopped, "");
        return;
    }
    m_inbox.Post(Notice::Kind::Stopped, StopNotice(stop));
}

void Session::OnLog(const host::LogLine& line) {
    m_inbox.Post(Notice::Kind::Info, line.text);
}

void Session::OnProgramEnd() {
    m_inbox.Post(Notice::Kind::Info, "The debuggee's program ended.");
}

void Session::OnEnd(std::optional<int>) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Given up by zdb (detach, kill): nothing to tell.
        if (m_givenUp) return;
    }
    m_inbox.Post(Notice::Kind::Ended, "The debuggee is gone: the connection was closed.");
}

}  // namespace zdb
