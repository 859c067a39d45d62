/*
 * Holds what fields and methods have in common: name, signature, modifiers and the type that
 * declares them. The modifier tests answer from the stored bits without asking the debuggee.
 */
#include <cstdlib>

#include "structure/modifiers.h"
#include "zjdwp/constants.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

using namespace zjdwp;

// Takes over the name and the signature, which the destructor frees, so both must come from malloc
// or a matching allocator.
JTypeComponent::JTypeComponent(JVirtualMachine* vm, uint8_t declaringTypeTag, const uint8_t* declaringTypeID,
                               wchar_t* name, wchar_t* signature, int32_t modifiers)
    : JMirror(vm),
      m_name(name),
      m_signature(signature),
      m_modifiers(modifiers),
      m_declaringTypeTag(declaringTypeTag) {
    CopyRefTypID(m_declaringTypeID, declaringTypeID);
}

JTypeComponent::~JTypeComponent() {
    std::free(m_name);
    std::free(m_signature);
}

int32_t JTypeComponent::Modifiers(int32_t* modifiers) {
    *modifiers = m_modifiers;
    return JResult::SUCCESS;
}

int32_t JTypeComponent::IsPrivate(bool* answer) {
    *answer = (m_modifiers & kModifierPrivate) != 0;
    return JResult::SUCCESS;
}

int32_t JTypeComponent::IsProtected(bool* answer) {
    *answer = (m_modifiers & kModifierProtected) != 0;
    return JResult::SUCCESS;
}

int32_t JTypeComponent::IsPublic(bool* answer) {
    *answer = (m_modifiers & kModifierPublic) != 0;
    return JResult::SUCCESS;
}

int32_t JTypeComponent::IsFinal(bool* answer) {
    *answer = (m_modifiers & kModifierFinal) != 0;
    return JResult::SUCCESS;
}

int32_t JTypeComponent::IsStatic(bool* answer) {
    *answer = (m_modifiers & kModifierStatic) != 0;
    return JResult::SUCCESS;
}

int32_t JTypeComponent::DeclaringType(JReferenceType** type) const {
    // Without a direct link the type is looked up by the stored tag and ID. ReadMethod and
    // ReadField set the link, which spares that lookup.
    if (!m_declaringType) return GetRefTypeByID(m_declaringTypeTag, m_declaringTypeID, type);
    // The mirror is the registry's, which never hands out a const one.
    JType* declaring = const_cast<JType*>(m_declaringType);
    *type = declaring->IsReferenceType() ? static_cast<JReferenceType*>(declaring) : nullptr;
    // A declaring type that is not a reference type gives null and INVALID_CLASS; the cast above
    // is made only after that test.
    return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}
