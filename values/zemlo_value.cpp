#include <cstdlib>
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/type_registry.h"
#include "core/wire_value.h"
#include "runtime/object_field.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/zemlo_values.h"

using namespace zjdwp;

int32_t JZemloValue::s_maxValueLen = 1000;

int32_t JZemloValue::MaxShownLength() {
    return s_maxValueLen;
}

JZemloValue::JZemloValue(JVirtualMachine* vm, const uint8_t* objectID) : JValue(vm, JTag::OBJECT, objectID) {
    m_isZemlo = true;
}

JZemloValue::~JZemloValue() {
    std::free(m_valueTypeName);
}

bool JZemloValue::IsObjectIDValid(const uint8_t* objectID) const {
    const int32_t size = ObjectIDSize();
    for (int32_t i = 0; i < size && i < 8; ++i)
        if (objectID[i] != 0) return true;
    return false;
}

int32_t JZemloValue::SetObjectValueToNull(uint8_t* objectID) const {
    const int32_t size = ObjectIDSize();
    for (int32_t i = 0; i < size && i < 8; ++i) objectID[i] = 0;
    return JResult::SUCCESS;
}

int32_t JZemloValue::GetKivType(JZemloType** type) {
    *type = nullptr;
    // The null object has no class, and nothing may be asked about it.
    if (!IsObjectIDValid(m_objectID)) return JDWPError::INVALID_OBJECT;
    // An unloaded class's mirror has fields no more: the kind's class of now is looked for again.
    if (m_kivType && !m_kivType->IsUnloaded()) {
        *type = m_kivType;
        return JResult::SUCCESS;
    }
    m_kivType = nullptr;
    m_kivTypeIsOwn = false;
    JZemloType* found = nullptr;
    const int32_t result = Guarded([&] { return TypeRegistry::Of(*m_vm).KindType(m_valueKind, &found); });
    // The debuggee names no class of the kind's signature: the object's own class is asked for.
    if (result == JDWPError::ILLEGAL_ARGUMENT) return OwnKivType(type);
    if (result != JResult::SUCCESS) return result;
    m_kivType = found;
    *type = found;
    return JResult::SUCCESS;
}

int32_t JZemloValue::OwnKivType(JZemloType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (int32_t result = Type(&found)) return result;
    // The registry may hold the object's class as an ordinary reference type: then it has no "_value".
    if (!found || !found->IsZemlo()) return JDWPError::TYPE_MISMATCH;
    auto* zemlo = static_cast<JZemloType*>(found);
    if (int32_t result = zemlo->InitValueFields()) return result;
    m_kivType = zemlo;
    m_kivTypeIsOwn = true;
    *type = zemlo;
    return JResult::SUCCESS;
}

void JZemloValue::ShowsAttribute(JZemloAttribute<int32_t>& attribute, const wchar_t* name) {
    if (m_shownCount < kMostShown) m_shown[m_shownCount++] = Shown{&attribute, name};
}

int32_t JZemloValue::ReadShown(JZemloType* type, uint8_t* stringID) {
    const size_t unread = UnreadShown();
    const int32_t read = ReadShownOnce(type, stringID, true);
    // A refused exchange of one field is that field's answer; any other refusal than of a field is the
    // object's, which a split would not change.
    if (read != JDWPError::INVALID_FIELDID || unread + (stringID ? 1 : 0) < 2)
        return stringID ? read : JResult::SUCCESS;
    // The debuggee refused a field of the exchange: "_value" alone, then each attribute on its own, so that
    // one field it cannot give does not cost the others.
    const int32_t value = stringID ? ReadShownOnce(type, stringID, false) : JResult::SUCCESS;
    if (value != JResult::SUCCESS && value != JResult::VALUE_NOT_INITIALIZED) return value;
    for (size_t i = 0; i < m_shownCount; ++i)
        if (!m_shown[i].attribute->known) (void)LoadInt(*m_shown[i].attribute, m_shown[i].name);
    return stringID ? value : JResult::SUCCESS;
}

size_t JZemloValue::UnreadShown() const {
    size_t unread = 0;
    for (size_t i = 0; i < m_shownCount; ++i) unread += m_shown[i].attribute->known ? 0 : 1;
    return unread;
}

int32_t JZemloValue::ReadShownOnce(JZemloType* type, uint8_t* stringID, bool withAttributes) {
    const JField* fields[1 + kMostShown] = {};
    JZemloAttribute<int32_t>* read[kMostShown] = {};
    size_t count = 0;
    size_t attributes = 0;
    if (stringID) {
        fields[count] = type->GetValueField();
        if (!fields[count++]) return JDWPError::INVALID_FIELDID;
    }
    for (size_t i = 0; i < m_shownCount && withAttributes; ++i) {
        const JField* field = m_shown[i].attribute->known ? nullptr : type->AttributeField(m_shown[i].name);
        if (!field) continue;
        fields[count++] = field;
        read[attributes++] = m_shown[i].attribute;
    }
    if (count == 0) return JResult::SUCCESS;
    return Guarded([&] {
        JDWPCommand command(this, JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
        JDWPWriter* out = command.Writer();
        out->WriteObjectID(m_objectID);
        out->WriteInt(static_cast<int32_t>(count));
        for (size_t i = 0; i < count; ++i) out->WriteFieldID(fields[i]->FieldID());
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        if (int32_t result = in.SkipInt()) return result;
        int32_t value = JResult::SUCCESS;
        if (stringID) {
            uint8_t tag = 0;
            if (int32_t result = in.ReadTaggedObjectID(&tag, stringID)) return result;
            // A null reference may come tagged as any object: it is the value's null, not a broken reply.
            if (!IsObjectIDValid(stringID))
                value = JResult::VALUE_NOT_INITIALIZED;
            else if (tag != JTag::STRING)
                return JDWPError::INTERNAL;
        }
        // Each attribute is kept when it came tagged INT; one of another tag stays unread and is asked for on
        // its own when wanted. A reply that does not hold every value whole is broken.
        for (size_t i = 0; i < attributes; ++i) {
            WireValue wire;
            if (in.ReadTaggedValue(&wire) != JResult::SUCCESS) return JDWPError::INTERNAL;
            if (wire.tag != JTag::INT) continue;
            read[i]->value = static_cast<int32_t>(static_cast<uint32_t>(wire.bits));
            read[i]->known = true;
        }
        return value;
    });
}

// --- Attributes ---

int32_t JZemloValue::ReadField(const JField* field, uint8_t tag, Width width, int64_t* value) const {
    return Guarded([&] {
        return GetObjectField(this, m_objectID, field->FieldID(), [&](JDWPReader& in) {
            uint8_t replyTag = 0;
            uint8_t byte = 0;
            int32_t word = 0;
            int64_t wide = 0;
            in.ReadByte(&replyTag);
            // The width is the fact's own: the large objects tag every fact INT.
            switch (width) {
                case Width::Byte:
                    in.ReadByte(&byte);
                    wide = byte;
                    break;
                case Width::Int:
                    in.ReadInt(&word);
                    wide = word;
                    break;
                case Width::Long:
                    in.ReadLong(&wide);
                    break;
            }
            if (in.Result()) return in.Result();
            if (replyTag != tag) return JDWPError::INTERNAL;
            *value = wide;
            return JResult::SUCCESS;
        });
    });
}

int32_t JZemloValue::ReadAttribute(const wchar_t* name, uint8_t tag, Width width, int64_t* value) {
    return WithKivType([&](JZemloType* type) {
        // A mirror of another kind than the value's carries other fields.
        const JField* field = type->AttributeField(name);
        if (!field) return JDWPError::INVALID_FIELDID;
        return ReadField(field, tag, width, value);
    });
}

int32_t JZemloValue::InitCanBeNull() {
    if (m_canBeNull.known) return JResult::SUCCESS;
    int64_t read = 0;
    const int32_t fetched = WithKivType([&](JZemloType* type) {
        const JField* field = type->GetCanBeNullField();
        if (!field) return JDWPError::INVALID_FIELDID;
        return ReadField(field, JTag::BOOLEAN, Width::Byte, &read);
    });
    if (fetched != JResult::SUCCESS) return fetched;
    m_canBeNull.value = read != 0;
    m_canBeNull.known = true;
    return JResult::SUCCESS;
}

int32_t JZemloValue::CanBeNull(bool* canBeNull) {
    return Hand(InitCanBeNull(), m_canBeNull, canBeNull);
}
