/*
 * Turns a raw code location into a unit, a routine and a line, and then into the words shown at a
 * stop. PlaceOf fills a Place as far as the debuggee's answers go and leaves the defaults where
 * one fails. Text and StopText word whatever is there, so a failed lookup shortens the message but
 * does not lose the stop.
 */
#include "tools/zdb/places.h"

#include <cstdio>
#include <cwchar>

#include "tools/zdb/held.h"
#include "tools/zdb/text.h"
#include "tools/zdb/units.h"

namespace zdb {

std::string Place::Text() const {
    std::string text = routine.empty() ? (unit.empty() ? "an unknown place" : unit) : routine;
    if (line > 0) text += ", line " + std::to_string(line);
    return text;
}

Place PlaceOf(JVirtualMachine* vm, const JDWPLocation& record) {
    Place place;
    Held<JLocation> location(new JLocation(vm, record, false));
    JReferenceType* type = nullptr;
    if (location->DeclaringType(&type) != JResult::SUCCESS || !type) return place;
    place.type = type;
    wchar_t* name = nullptr;
    if (!IsZemloSignature(type->m_signature))
        place.unit = JavaTypeName(type->m_signature);
    else if (type->TypeName(&name) == JResult::SUCCESS)
        place.unit = TakeText(name);
    place.routine = place.unit;
    JMethod* method = nullptr;
    const std::string kind = UnitKindOf(type->m_signature);
    // Other kinds keep the unit's own name as the routine. m_name is tested for null before wcscmp
    // reads it.
    if ((kind == "package body" || kind == "type" || kind.empty()) &&
        location->Method(&method) == JResult::SUCCESS && method && method->m_name &&
        // A unit's initialisation is the unit's own.
        std::wcscmp(method->m_name, L"<clinit>") != 0)
        place.routine += "." + Utf8(method->m_name);
    int32_t line = -1;
    if (location->LineNumber(&line) == JResult::SUCCESS) place.line = line;
    return place;
}

std::string StopText(const std::string& headline, const Place& place, SourceText& source) {
    std::string text = headline + (headline.empty() ? "" : ", ") + place.Text();
    if (!place.type || place.line < 1) return text;
    std::string shown = source.Line(place.type, place.line);
    if (shown.empty() && !source.DebuggeeHasText()) {
        const std::string file = SourceText::SourceName(place.type);
        shown = "(" + (file.empty() ? std::string("no source text") : file) + ")";
    }
    char number[16];
    std::snprintf(number, sizeof number, "%4d  ", place.line);
    return text + "\n" + number + shown;
}

}  // namespace zdb
