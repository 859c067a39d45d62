#include "tools/zdb/breakpoint_words.h"

namespace zdb {

namespace host = zjdwp::host;
using Kind = host::BreakpointWish::Kind;

std::string NumberOf(const host::Breakpoint& breakpoint) {
    switch (breakpoint.wish.kind) {
        case Kind::Watch:
            return "Watchpoint " + std::to_string(breakpoint.number);
        case Kind::Catch:
            return "Catchpoint " + std::to_string(breakpoint.number);
        default:
            return "Breakpoint " + std::to_string(breakpoint.number);
    }
}

std::string WhatOf(const host::Breakpoint& breakpoint, host::UnitCatalog& units) {
    const host::BreakpointWish& wish = breakpoint.wish;
    switch (wish.kind) {
        case Kind::Line: {
            const bool set = breakpoint.status == host::Breakpoint::Status::Set && !breakpoint.units.empty();
            std::string place = wish.place.by == host::LinePlace::By::File ? wish.place.path
                                : set ? breakpoint.units.front()->displayName
                                      : wish.place.unit;
            return std::string(wish.temporary ? "tbreak " : "break ") + place + ":" +
                   std::to_string(LineOf(breakpoint, units));
        }
        case Kind::Watch:
            return "watch " + wish.unit + "." + wish.variable + " (" +
                   (wish.access && wish.modify ? "access and modify"
                    : wish.access              ? "access"
                                               : "modify") +
                   ")";
        case Kind::Catch:
            return "catch " + (wish.exception.empty() ? std::string("every exception") : wish.exception) +
                   " (" +
                   (wish.caught && wish.uncaught ? "caught and uncaught"
                    : wish.caught                ? "caught"
                                                 : "uncaught") +
                   ")";
    }
    return "";
}

int64_t LineOf(const host::Breakpoint& breakpoint, host::UnitCatalog& units) {
    const host::BreakpointWish& wish = breakpoint.wish;
    if (breakpoint.status != host::Breakpoint::Status::Set || breakpoint.units.empty())
        return wish.place.line;
    if (wish.place.by != host::LinePlace::By::File) return breakpoint.line;
    return breakpoint.line + units.OffsetIn(wish.place.path, *breakpoint.units.front()).value_or(0);
}

std::string WhyNot(const host::Breakpoint& breakpoint) {
    return breakpoint.reason + (breakpoint.hint.empty() ? "" : " (" + breakpoint.hint + ")");
}

}  // namespace zdb
