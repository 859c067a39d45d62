/*
 * Holds a value's tag and object ID, and tells whether the value is null and which type its object
 * has. Type asks the debuggee for the object's reference type, keeps the tag and ID it gets, and
 * uses them for later lookups without asking again.
 */
#include <algorithm>
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/values.h"

using namespace zjdwp;

JValue::JValue(JVirtualMachine* vm, uint8_t tag, const uint8_t* objectID) : JMirror(vm), m_tag(tag) {
    CopyObjectID(m_objectID, objectID);
}

bool JValue::IsNullObject() const {
    return std::all_of(m_objectID, m_objectID + sizeof m_objectID, [](uint8_t b) { return b == 0; });
}

// The tag decides first: an INT is not null even if its ID bytes are all zero, while a value with
// a tag not listed here is null exactly when they are.
bool JValue::IsNull() const {
    switch (m_tag) {
        case JTag::BOOLEAN:
        case JTag::BYTE:
        case JTag::CHAR:
        case JTag::SHORT:
        case JTag::INT:
        case JTag::LONG:
        case JTag::FLOAT:
        case JTag::DOUBLE:
        case JTag::TAG_VOID:
            return false;
        default:
            return IsNullObject();
    }
}

int32_t JValue::Type(JType** type) {
    *type = nullptr;
    if (IsNullObject()) return JDWPError::INVALID_OBJECT;
    if (!m_typeKnown) {
        const int32_t fetched = Guarded([&] {
            JDWPCommand command(this, JObjectReference::CmdSet, JObjectReference::Cmd_ReferenceType);
            command.Writer()->WriteObjectID(m_objectID);
            std::unique_ptr<JDWPMessage> reply;
            if (int32_t result = command.ExecuteWithReply(&reply)) return result;
            JDWPReader in(this, reply.get());
            uint8_t tag = 0;
            uint8_t id[8] = {};
            in.ReadByte(&tag);
            in.ReadRefTypID(id);
            if (in.Result()) return in.Result();
            // Kept only once the whole reply was read.
            m_refTypeTag = tag;
            CopyRefTypID(m_refTypeID, id);
            return JResult::SUCCESS;
        });
        if (fetched != JResult::SUCCESS) return fetched;
        // Reached only after a successful fetch, so a failed one is tried again on the next call.
        m_typeKnown = true;
    }
    return GetTypeByID(m_valueKind, m_refTypeTag, m_refTypeID, type);
}
