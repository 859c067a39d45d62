/*
 * Puts a breakpoint from the host library into words, in two ways. NumberOf, WhatOf, LineOf,
 * TermsOf and WhyNot describe it to the person, and WhatOf gives the place where it really stands
 * once set. CommandsOf instead writes commands to be run again, so it uses AskedPlace, the place
 * as first asked for, and leaves out what this session resolved. The functions keep no state; the
 * unit catalog is needed just to turn a unit's line into a line of a file.
 */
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
            // A log point is a line breakpoint with a message, so the message alone decides the
            // word: number 4 with a message reads "Log point 4".
            return (breakpoint.wish.logMessage.empty() ? "Breakpoint " : "Log point ") +
                   std::to_string(breakpoint.number);
    }
}

std::string WhatOf(const host::Breakpoint& breakpoint, host::UnitCatalog& units) {
    const host::BreakpointWish& wish = breakpoint.wish;
    switch (wish.kind) {
        case Kind::Line: {
            // Both tests are needed, because the first unit is read below when this is true.
            const bool set = breakpoint.status == host::Breakpoint::Status::Set && !breakpoint.units.empty();
            // The message is looked at first, so a log point reads "log" even if it is also
            // temporary.
            const std::string command = !wish.logMessage.empty() ? "log "
                                        : wish.temporary         ? "tbreak "
                                                                 : "break ";
            const std::string log = wish.logMessage.empty() ? "" : " " + QuotedText(wish.logMessage);
            // A routine's place has no line, so it is returned before the line is added.
            if (wish.place.by == host::LinePlace::By::Routine) return command + wish.place.routine + log;
            // A place asked for by file keeps its path even when set, and LineOf then counts in
            // that file. Other places take the display name of the first unit once set.
            std::string place = wish.place.by == host::LinePlace::By::File ? wish.place.path
                                : set ? breakpoint.units.front()->displayName
                                      : wish.place.unit;
            return command + place + ":" + std::to_string(LineOf(breakpoint, units)) + log;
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
    // Until it is set there is no resolved line, so the line asked for is given.
    if (breakpoint.status != host::Breakpoint::Status::Set || breakpoint.units.empty())
        return wish.place.line;
    if (wish.place.by != host::LinePlace::By::File) return breakpoint.line;
    return breakpoint.line + units.OffsetIn(wish.place.path, *breakpoint.units.front()).value_or(0);
}

std::string AskedPlace(const host::LinePlace& place) {
    switch (place.by) {
        case host::LinePlace::By::Routine:
            return place.routine;
        case host::LinePlace::By::File:
            return place.path + ":" + std::to_string(place.line);
        case host::LinePlace::By::UnitNumber:
            return "#" + std::to_string(place.number) + ":" + std::to_string(place.line);
        default:
            return place.unit + ":" + std::to_string(place.line);
    }
}

std::string QuotedText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // The backslash goes in before the character it escapes, so the text say "hi" becomes "say
        // \"hi\"". Other characters pass unchanged.
        if (c == '"' || c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

std::vector<std::string> TermsOf(const host::Breakpoint& breakpoint) {
    std::vector<std::string> terms;
    const host::BreakpointWish& wish = breakpoint.wish;
    if (!wish.condition.empty()) terms.push_back("stops only if " + wish.condition);
    // The hit condition is optional; with neither it nor a condition the list comes back empty.
    if (wish.hitCondition) {
        const std::string count = std::to_string(wish.hitCondition->count);
        switch (wish.hitCondition->test) {
            case host::HitCondition::Test::Equal:
                terms.push_back("stops at hit " + count + " only");
                break;
            case host::HitCondition::Test::AtLeast:
                terms.push_back("stops from hit " + count + " on");
                break;
            case host::HitCondition::Test::Above:
                // A count of 3 means that hits 1 to 3 pass and hit 4 is the first that can stop.
                terms.push_back("goes on through hit " + count);
                break;
            case host::HitCondition::Test::Every:
                terms.push_back("stops at every hit " + count + " apart");
                break;
        }
    }
    return terms;
}

// The first command creates the breakpoint and the later ones refer to it as `$`, so the order
// must be kept. Hits already passed are taken off an ignore count: a count of 5 after 2 hits gives
// "ignore $ 3", and after 5 hits no such command.
std::vector<std::string> CommandsOf(const host::Breakpoint& breakpoint) {
    std::vector<std::string> commands;
    const host::BreakpointWish& wish = breakpoint.wish;
    // Used by line breakpoints only, which carry the condition in the same command. Watchpoints
    // and catchpoints get a "condition $" command of their own.
    const std::string condition = wish.condition.empty() ? "" : " if " + wish.condition;
    switch (wish.kind) {
        case Kind::Line:
            if (!wish.logMessage.empty())
                commands.push_back("log " + AskedPlace(wish.place) + " " + QuotedText(wish.logMessage) +
                                   condition);
            else
                commands.push_back((wish.temporary ? "tbreak " : "break ") + AskedPlace(wish.place) +
                                   condition);
            break;
        case Kind::Watch:
            // The mode is the single word "both" here, where WhatOf writes "access and modify" for
            // the person.
            commands.push_back("watch " + wish.unit + "." + wish.variable + " " +
                               (wish.access && wish.modify ? "both"
                                : wish.access              ? "access"
                                                           : "modify"));
            if (!wish.condition.empty()) commands.push_back("condition $ " + wish.condition);
            break;
        case Kind::Catch:
            // Catching both sorts needs no word. Caught only, with OUT_OF_STOCK, gives "catch
            // caught OUT_OF_STOCK"; both sorts with no name give just "catch".
            commands.push_back("catch" +
                               std::string(wish.caught && !wish.uncaught   ? " caught"
                                           : wish.uncaught && !wish.caught ? " uncaught"
                                                                           : "") +
                               (wish.exception.empty() ? "" : " " + wish.exception));
            if (!wish.condition.empty()) commands.push_back("condition $ " + wish.condition);
            break;
    }
    // What is left of an ignore count: the hits it still goes on through.
    if (wish.hitCondition && wish.hitCondition->test == host::HitCondition::Test::Above &&
        wish.hitCondition->count > breakpoint.hits)
        commands.push_back("ignore $ " + std::to_string(wish.hitCondition->count - breakpoint.hits));
    // Nothing is written for an enabled one.
    if (!wish.enabled) commands.push_back("disable $");
    return commands;
}

std::string WhyNot(const host::Breakpoint& breakpoint) {
    // The hint goes in brackets after the reason, and without a hint no empty brackets are left.
    return breakpoint.reason + (breakpoint.hint.empty() ? "" : " (" + breakpoint.hint + ")");
}

}  // namespace zdb
