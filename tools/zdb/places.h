// Where the debuggee stands: a code location as a person reads it.
#pragma once

#include <zjdwp/zjdwp.h>

#include <string>

#include "tools/zdb/source_text.h"

namespace zdb {

struct Place {
    JReferenceType* type = nullptr;  // the unit; null when the location names none zdb can read
    std::string unit;                // APP.SHOP
    std::string routine;             // APP.SHOP.BOOK: a package body's or a type's routine by its name
    int32_t line = -1;

    // "APP.SHOP.BOOK, line 8"
    std::string Text() const;
};

Place PlaceOf(JVirtualMachine* vm, const JDWPLocation& record);

// The headline, then the place's line with its source text (or the unit's source file name):
//   Breakpoint 1, APP.SHOP.BOOK, line 8
//      8  stock = stock - quantity
std::string StopText(const std::string& headline, const Place& place, SourceText& source);

}  // namespace zdb
