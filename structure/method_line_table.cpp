/*
 * Loads a method's line table from the debuggee and maps code indexes to source lines and back.
 * The lookups first call InitLineTable, which lets ReadLineTable fill the fields if they are not
 * yet known. m_lineLocations and m_lineNumbers run in parallel: entry i of one belongs to entry i
 * of the other, and both searches rely on it.
 */
#include <memory>

#include "core/fetch_once.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/locations.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

using namespace zjdwp;

int32_t JMethod::InitLineTable() {
    JReferenceType* declaringType = nullptr;
    // Runs on every call, even with the table already loaded, so a declaring type that cannot be
    // resolved fails the lookups at any time.
    if (int32_t result = DeclaringType(&declaringType)) return result;
    return FetchOnce(this, m_lineTableKnown, [&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskAboutMethod(Cmd_LineTable, &reply)) return result;
        JDWPReader in(this, reply.get());
        return ReadLineTable(in);
    });
}

// Builds the table aside, so that a reply cut short leaves the method as it was.
int32_t JMethod::ReadLineTable(JDWPReader& in) {
    int64_t start = -1;
    int64_t end = -1;
    in.ReadLong(&start);
    in.ReadLong(&end);
    auto locations = std::make_unique<JLocationList>(true);
    auto lines = std::make_unique<JLineNumberList>();
    const int32_t read = in.ReadList([&] {
        int64_t codeIndex = 0;
        int32_t line = 0;
        in.ReadLong(&codeIndex);
        in.ReadInt(&line);
        // Stops before an entry made of the zero defaults could enter the table.
        if (in.Result()) return in.Result();
        std::unique_ptr<JLocation> location(
            new JLocation(m_vm, JTypeTag::CLASS, m_declaringTypeID, m_methodID, codeIndex, true));
        locations->push_back(location.get());
        location.release();
        lines->push_back(line);
        return JResult::SUCCESS;
    });
    if (read != JResult::SUCCESS) return read;
    const int32_t count = static_cast<int32_t>(lines->size());
    // The reply has been read in full and nothing below can fail, so the fields change together.
    m_startCodeIndex = start;
    m_endCodeIndex = end;
    m_lineCount = count;
    m_hasLineInfo = !locations->empty();
    m_lineLocations = std::move(locations);
    m_lineNumbers = std::move(lines);
    return JResult::SUCCESS;
}

int32_t JMethod::AllLineLocations(JLocationList** locations) {
    *locations = nullptr;
    if (int32_t result = InitLineTable()) return result;
    return Guarded([&] {
        // The list is new but its entries are still the method's own locations. They were made
        // with ownedByTable set, so Dispose leaves them alone, and they must not be used once the
        // method is gone.
        auto copy = std::make_unique<JLocationList>(false);
        for (JLocation* location : *m_lineLocations) copy->push_back(location);
        *locations = copy.release();
        return JResult::SUCCESS;
    });
}

int32_t JMethod::AllLineNumbers(JLineNumberList** lines) {
    *lines = nullptr;
    if (int32_t result = InitLineTable()) return result;
    // The numbers themselves are copied, so this list does not depend on the method's lifetime.
    return Guarded([&] {
        *lines = new JLineNumberList(*m_lineNumbers);
        return JResult::SUCCESS;
    });
}

int32_t JMethod::ContainLineInfo(bool* answer) {
    if (int32_t result = InitLineTable()) return result;
    *answer = m_hasLineInfo;
    return JResult::SUCCESS;
}

// Entry i covers the code indexes from its own up to the next entry's; the last one covers up to the end
// of the method. The table comes in ascending order and is not sorted.
int32_t JMethod::FindLineNumberByCodeIndex(int64_t codeIndex, int32_t* line) {
    *line = -1;
    if (int32_t result = InitLineTable()) return result;
    const JLocationList& entries = *m_lineLocations;
    // An empty table has to leave here: size() - 1 is unsigned and would wrap to a huge value.
    if (entries.empty()) return JDWPError::INVALID_LOCATION;
    const size_t last = entries.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        if (entries[i]->Record().index <= codeIndex && codeIndex < entries[i + 1]->Record().index) {
            *line = (*m_lineNumbers)[i];
            return JResult::SUCCESS;
        }
    }
    const int64_t lastIndex = entries[last]->Record().index;
    // Here the end is included: with the last entry at 9 and m_endCodeIndex 14, indexes 9 to 14
    // give the last line. The equality test accepts the entry's own index even if m_endCodeIndex
    // is lower.
    if (codeIndex == lastIndex || (lastIndex < codeIndex && codeIndex <= m_endCodeIndex)) {
        *line = (*m_lineNumbers)[last];
        return JResult::SUCCESS;
    }
    return JDWPError::INVALID_LOCATION;
}

int32_t JMethod::FindLocationByLineNumber(int32_t line, JLocation** location) {
    *location = nullptr;
    if (int32_t result = InitLineTable()) return result;
    // A line may have several entries, and the first in table order wins. The result is the
    // table's own location, which the method keeps.
    for (size_t i = 0; i < m_lineNumbers->size(); ++i) {
        if ((*m_lineNumbers)[i] == line) {
            *location = (*m_lineLocations)[i];
            return JResult::SUCCESS;
        }
    }
    return JDWPError::INVALID_LOCATION;
}
