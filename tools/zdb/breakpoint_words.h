// The person's breakpoints, watchpoints and catchpoints in zdb's words.
#pragma once

#include <zjdwp/host/breakpoint_book.h>

#include <string>
#include <vector>

namespace zdb {

// "Breakpoint 3", "Log point 4", "Watchpoint 1", "Catchpoint 2".
std::string NumberOf(const zjdwp::host::Breakpoint& breakpoint);
// "break APP.SHOP:13", "tbreak shop.zem:32", "break APP.SHOP.BOOK", "log APP.SHOP:13 \"...\"",
// "watch APP.SHOP.stock (modify)", "catch OUT_OF_STOCK (caught)": a line breakpoint where it stands once set.
std::string WhatOf(const zjdwp::host::Breakpoint& breakpoint, zjdwp::host::UnitCatalog& units);
// The place as it was asked for: APP.SHOP:13, shop.zem:32, APP.SHOP.BOOK.
std::string AskedPlace(const zjdwp::host::LinePlace& place);
// What else decides its stops, a line each: "stops only if net > 100", "goes on through hit 3".
std::vector<std::string> TermsOf(const zjdwp::host::Breakpoint& breakpoint);
// The commands that set it again in another session (save breakpoints), `$` naming it after the first.
std::vector<std::string> CommandsOf(const zjdwp::host::Breakpoint& breakpoint);
// A text in double quotes, its quotes and backslashes escaped.
std::string QuotedText(const std::string& text);
// The line a line breakpoint stands at, as its place counts lines (the file's for FILE:LINE); the line asked
// for while it is not set.
int64_t LineOf(const zjdwp::host::Breakpoint& breakpoint, zjdwp::host::UnitCatalog& units);
// Why it cannot be set, with the nearest lines with code when there are some.
std::string WhyNot(const zjdwp::host::Breakpoint& breakpoint);

}  // namespace zdb
