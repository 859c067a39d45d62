/*
 * Builds the text for a stop: the place's name and line, then below it the numbered source line
 * or, when the session has no source text, a file name in brackets.
 */
#include "tools/zdb/places.h"

#include <zjdwp/host/signatures.h>
#include <zjdwp/host/text.h>

#include <cstdio>

namespace zdb {

namespace host = zjdwp::host;

std::string PlaceText(const host::CodePlace& place) {
    if (!place.type) return "an unknown place";
    std::string text = place.typeName;
    // The routine is added only for these kinds; other units go by the type's name alone.
    const std::string kind = host::UnitKindOf(place.type->m_signature);
    // A unit's initialisation is the unit's own.
    if ((kind == "package body" || kind == "type" || kind.empty()) && !place.method.empty() &&
        place.method != "<clinit>")
        text += "." + place.method;
    if (place.line > 0) text += ", line " + std::to_string(place.line);
    return text;
}

std::string StopText(const std::string& headline, const host::CodePlace& place, host::UnitCatalog& units) {
    std::string text = headline + (headline.empty() ? "" : ", ") + PlaceText(place);
    if (!place.type || place.line < 1) return text;
    std::string shown = place.unit ? units.Line(*place.unit, place.line) : "";
    // When text is available but this line of it is empty, the number stands alone.
    if (shown.empty() && !units.Settings().textAvailable) {
        std::string file;
        if (place.unit) {
            file = units.SourceName(*place.unit);
        } else {
            wchar_t* name = nullptr;
            if (place.type->SourceName(&name) == JResult::SUCCESS) file = host::TakeText(name);
        }
        shown = "(" + (file.empty() ? std::string("no source text") : file) + ")";
    }
    // Room enough: a positive line has at most 19 digits, and two blanks and the terminator make
    // 22.
    char number[24];
    std::snprintf(number, sizeof number, "%4lld  ", static_cast<long long>(place.line));
    return text + "\n" + number + shown;
}

}  // namespace zdb
