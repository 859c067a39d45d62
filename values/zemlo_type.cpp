/*
 * Mirrors the pseudo-class of a built-in kind and finds among its fields the ones that values
 * read. The accessors go through EnsureValueFields to InitValueFields, which runs Initialize under
 * FetchOnce: fetch the fields, match the attributes, derive the type name, find the value fields.
 * Only after all of that succeeds is m_valueFieldsReady set, and the accessors hand out nothing
 * before it is. A failure at any step clears what was found.
 */
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "core/command.h"
#include "core/fetch_once.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/text.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/zemlo_types.h"

using namespace zjdwp;

JZemloType::JZemloType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID,
                       const wchar_t* signature, int32_t status)
    : JType(vm, typeTag, refTypeID, AllocZemloSignature(signature), status) {
    m_isZemlo = true;
}

JZemloType::~JZemloType() {
    std::free(m_typeName);
}

// The result of the copy is dropped because the constructor has no way to return it; Initialize
// tests for a null signature instead and answers OUT_OF_MEMORY.
wchar_t* JZemloType::AllocZemloSignature(const wchar_t* signature) {
    wchar_t* copy = nullptr;
    if (signature) (void)AllocWCharStr(&copy, signature);
    return copy;
}

// The array is not copied, so it must outlive the type. The cap bounds every later index into the
// names and their fields.
void JZemloType::UseAttributes(const wchar_t* const* names, size_t count) {
    m_attributeNames = names;
    m_attributeCount = count < kMaxAttributes ? count : kMaxAttributes;
}

void JZemloType::EnsureValueFields() const {
    // Acquire pairs with the release store in InitValueFields: a thread that sees true also sees
    // the fields and the name written before it.
    if (m_valueFieldsReady.load(std::memory_order_acquire)) return;
    // What cannot be had is answered as null by the accessors.
    (void)const_cast<JZemloType*>(this)->InitValueFields();
}

const wchar_t* JZemloType::ZemloTypeName() const {
    EnsureValueFields();
    // The flag is tested again because the load may have failed. The text stays the property of
    // this type, which frees it.
    return m_valueFieldsReady.load(std::memory_order_acquire) ? m_typeName : nullptr;
}

const JFieldList* JZemloType::FieldList() const {
    EnsureValueFields();
    return m_valueFieldsReady.load(std::memory_order_acquire) ? m_fields.get() : nullptr;
}

JField* JZemloType::GetValueField() const {
    EnsureValueFields();
    return m_valueFieldsReady.load(std::memory_order_acquire) ? m_valueField : nullptr;
}

JField* JZemloType::GetCanBeNullField() const {
    EnsureValueFields();
    return m_valueFieldsReady.load(std::memory_order_acquire) ? m_canBeNullField : nullptr;
}

JField* JZemloType::AttributeField(const wchar_t* name) const {
    if (!name) return nullptr;
    EnsureValueFields();
    if (!m_valueFieldsReady.load(std::memory_order_acquire)) return nullptr;
    // The name is compared exactly with the type's own list, not with the debuggee's spelling;
    // FindAttributes has already paired each index with its field.
    for (size_t i = 0; i < m_attributeCount; ++i)
        if (std::wcscmp(m_attributeNames[i], name) == 0) return m_attributeFields[i];
    return nullptr;
}

int32_t JZemloType::Status(int32_t* status) const {
    *status = m_status;
    return JResult::SUCCESS;
}

// --- The pseudo-class's fields ---

int32_t JZemloType::InitFields() {
    return FetchOnce(this, m_fieldsKnown, [&] {
        JDWPCommand command(this, JReferenceType::CmdSet, JReferenceType::Cmd_Fields);
        command.Writer()->WriteRefTypID(m_refTypeID);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        // Owns what was read so far, so a reply cut short leaves nothing behind.
        auto fields = std::make_unique<JFieldList>(true);
        // A non-zero result ends the read before m_fields is touched, so a list read in part is
        // never published.
        if (int32_t result = in.ReadList([&] { return ReadField(in, fields.get()); })) return result;
        m_fields = std::move(fields);
        return JResult::SUCCESS;
    });
}

// --- Finding the fields the values read ---

// The first field of each attribute name, letter case ignored; every name must be there.
int32_t JZemloType::FindAttributes() {
    // Filled slots are skipped, so the first of two fields with the same name wins. The slots must
    // be null at the start, since one left over would not be counted and the total would fall
    // short. With no attribute names the result is SUCCESS at once.
    size_t found = 0;
    for (JField* field : *m_fields) {
        if (found == m_attributeCount) break;
        if (!field->m_name) continue;
        for (size_t i = 0; i < m_attributeCount; ++i) {
            if (!m_attributeFields[i] && EqualsFolded(field->m_name, m_attributeNames[i])) {
                m_attributeFields[i] = field;
                ++found;
                break;
            }
        }
    }
    return found == m_attributeCount ? JResult::SUCCESS : JDWPError::INTERNAL;
}

// "_value" must match exactly; "_canBeNull" may come in any letter case.
int32_t JZemloType::FindValueFields() {
    for (JField* field : *m_fields) {
        if (m_valueField && m_canBeNullField) break;
        if (!field->m_name) continue;
        if (!m_valueField && std::wcscmp(field->m_name, ValueField) == 0)
            m_valueField = field;
        else if (!m_canBeNullField && EqualsFolded(field->m_name, CanBeNullField))
            m_canBeNullField = field;
    }
    return m_valueField && m_canBeNullField ? JResult::SUCCESS : JDWPError::INTERNAL;
}

int32_t JZemloType::InitValueFields() {
    // Readiness is tested before unloading: a mirror already filled still answers SUCCESS after
    // its class has gone, while an unfilled one asks the debuggee nothing.
    if (m_valueFieldsReady.load(std::memory_order_acquire)) return JResult::SUCCESS;
    if (IsUnloaded()) return JDWPError::INVALID_CLASS;
    return FetchOnce(this, m_valueFieldsKnown, [&] {
        const int32_t result = Initialize();
        if (result != JResult::SUCCESS) {
            ForgetFields();
            return result;
        }
        // Stored last, after everything the accessors read is in place.
        m_valueFieldsReady.store(true, std::memory_order_release);
        return JResult::SUCCESS;
    });
}

// The field pointers refer to objects owned by m_fields, so they are cleared along with it.
// Clearing m_fieldsKnown makes the next InitFields fetch the list again instead of relying on one
// that is gone.
void JZemloType::ForgetFields() {
    m_valueField = nullptr;
    m_canBeNullField = nullptr;
    for (JField*& field : m_attributeFields) field = nullptr;
    m_fields.reset();
    m_fieldsKnown = false;
    std::free(m_typeName);
    m_typeName = nullptr;
}

int32_t JZemloType::Initialize() {
    if (!m_signature) return JDWPError::OUT_OF_MEMORY;
    // The fields must come first, as both searches below walk m_fields without a null test.
    if (int32_t result = InitFields()) return result;
    if (int32_t result = FindAttributes()) return result;
    std::free(m_typeName);
    m_typeName = nullptr;
    if (int32_t result = GetTypeNameFromSignature(m_signature, &m_typeName)) return result;
    return FindValueFields();
}
