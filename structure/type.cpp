/*
 * Holds what all mirrored types share: ID, tag, signature and status. It also parses one field
 * entry of a reply for the field lists of derived types.
 */
#include <cstdlib>
#include <memory>

#include "core/packet_reader.h"
#include "core/text.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

using namespace zjdwp;

// Takes the signature over without copying it, so the caller must not free it; the destructor
// does, unless the text lies in an arena.
JType::JType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
             int32_t status)
    : JMirror(vm), m_signature(signature), m_typeTag(typeTag), m_status(status) {
    CopyRefTypID(m_refTypeID, refTypeID);
}

JType::~JType() {
    if (!m_signatureInArena) std::free(m_signature);
}

int32_t JType::TypeName(wchar_t** name) const {
    return GetTypeNameFromSignature(m_signature, name);
}

int32_t JType::ReadField(JDWPReader& in, JFieldList* fields) const {
    uint8_t fieldID[8] = {};
    wchar_t* name = nullptr;
    wchar_t* signature = nullptr;
    int32_t modifiers = 0;
    in.ReadFieldID(fieldID);
    in.ReadString(&name);
    OwnedText ownedName(name);
    in.ReadString(&signature);
    OwnedText ownedSignature(signature);
    in.ReadInt(&modifiers);
    // Checked once, after all reads and before any value is used.
    if (in.Result()) return in.Result();
    std::unique_ptr<JField> field(
        new JField(m_vm, m_typeTag, m_refTypeID, fieldID, ownedName.get(), ownedSignature.get(), modifiers));
    // The field now owns both strings. Releasing them before it was built would leak them if
    // construction threw.
    ownedName.release();
    ownedSignature.release();
    field->m_declaringType = this;
    fields->push_back(field.get());
    field.release();
    return JResult::SUCCESS;
}
