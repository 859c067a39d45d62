// The person's breakpoints, watchpoints and catchpoints in zdb's words.
#pragma once

#include <zjdwp/host/breakpoint_book.h>

#include <string>

namespace zdb {

// "Breakpoint 3", "Watchpoint 1", "Catchpoint 2".
std::string NumberOf(const zjdwp::host::Breakpoint& breakpoint);
// "break APP.SHOP:13", "tbreak shop.zem:32", "watch APP.SHOP.stock (modify)", "catch OUT_OF_STOCK (caught)":
// a line breakpoint where it stands once set.
std::string WhatOf(const zjdwp::host::Breakpoint& breakpoint, zjdwp::host::UnitCatalog& units);
// The line a line breakpoint stands at, as its place counts lines (the file's for FILE:LINE); the line asked
// for while it is not set.
int64_t LineOf(const zjdwp::host::Breakpoint& breakpoint, zjdwp::host::UnitCatalog& units);
// Why it cannot be set, with the nearest lines with code when there are some.
std::string WhyNot(const zjdwp::host::Breakpoint& breakpoint);

}  // namespace zdb
