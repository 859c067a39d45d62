/*
 * Represents a place in the debuggee's code as a type tag, class ID, method ID and code index, and
 * resolves the declaring type, method, source name or line from that record on request.
 * DeclaringType is the first step of the other lookups, and LineNumber goes on through Method to
 * that method's line table.
 */
#include <cstring>
#include <memory>

#include "zjdwp/constants.h"
#include "zjdwp/locations.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

using namespace zjdwp;

JLocation::JLocation(JVirtualMachine* vm, JDWPLocation* record, bool ownedByTable)
    : JMirror(vm), m_ownedByTable(ownedByTable), m_location(record) {
    // A null record is replaced by an empty one, so the other methods can read m_location without
    // a null check.
    if (!m_location) m_location = std::make_unique<JDWPLocation>();
}

// Copies the record and leaves the caller's alone, unlike the pointer constructor above, which
// takes ownership.
JLocation::JLocation(JVirtualMachine* vm, const JDWPLocation& record, bool ownedByTable)
    : JMirror(vm), m_ownedByTable(ownedByTable), m_location(std::make_unique<JDWPLocation>(record)) {}

JLocation::JLocation(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* classID, const uint8_t* methodID,
                     int64_t codeIndex, bool ownedByTable)
    : JMirror(vm), m_ownedByTable(ownedByTable), m_location(std::make_unique<JDWPLocation>()) {
    m_location->typeTag = typeTag;
    // The length comes from the record's array, so the pointers passed in must have that many
    // readable bytes even if the debuggee's IDs are shorter.
    std::memcpy(m_location->classID, classID, sizeof m_location->classID);
    std::memcpy(m_location->methodID, methodID, sizeof m_location->methodID);
    m_location->index = codeIndex;
}

JLocation::~JLocation() = default;

void JLocation::Dispose() {
    // A line table's location lives as long as its method.
    if (!m_ownedByTable) delete this;
}

int32_t JLocation::CodeIndex(int64_t* codeIndex) const {
    *codeIndex = m_location->index;
    return JResult::SUCCESS;
}

int32_t JLocation::DeclaringType(JReferenceType** type) const {
    return GetRefTypeByID(m_location->typeTag, m_location->classID, type);
}

int32_t JLocation::Method(JMethod** method) const {
    *method = nullptr;
    JReferenceType* type = nullptr;
    if (int32_t result = DeclaringType(&type)) return result;
    // A method ID is looked up within its class, which is why the declaring type has to be
    // resolved first.
    return type->MethodByID(m_location->methodID, method);
}

int32_t JLocation::SourceName(wchar_t** name) const {
    *name = nullptr;
    JReferenceType* type = nullptr;
    if (int32_t result = DeclaringType(&type)) return result;
    return type->SourceName(name);
}

int32_t JLocation::LocationString(wchar_t** text) const {
    *text = nullptr;
    JReferenceType* type = nullptr;
    if (int32_t result = DeclaringType(&type)) return result;
    // The text is the declaring type's name alone, without method or line.
    return GetTypeNameFromSignature(type->m_signature, text);
}

int32_t JLocation::LineNumber(int32_t* line) const {
    *line = -1;
    JMethod* method = nullptr;
    if (int32_t result = Method(&method)) return result;
    return method->FindLineNumberByCodeIndex(m_location->index, line);
}
