// Where the debuggee stands, as a person reads it.
#pragma once

#include <zjdwp/host/session.h>
#include <zjdwp/host/unit_catalog.h>

#include <string>

namespace zdb {

// "APP.SHOP.BOOK, line 8": a package body's or a type's routine (and any class's method) by its name.
std::string PlaceText(const zjdwp::host::CodePlace& place);

// The headline, then the place's line with its source text (or the unit's source file name):
//   Breakpoint 1, APP.SHOP.BOOK, line 8
//      8  stock = stock - quantity
std::string StopText(const std::string& headline, const zjdwp::host::CodePlace& place,
                     zjdwp::host::UnitCatalog& units);

}  // namespace zdb
