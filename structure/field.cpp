/*
 * Describes a field by its ID, name, signature and modifiers, and works out the field's type and
 * type name from the signature on each call.
 */
#include "zjdwp/type_components.h"

JField::JField(JVirtualMachine* vm, uint8_t declaringTypeTag, const uint8_t* declaringTypeID,
               const uint8_t* fieldID, wchar_t* name, wchar_t* signature, int32_t modifiers)
    : JTypeComponent(vm, declaringTypeTag, declaringTypeID, name, signature, modifiers) {
    CopyFieldID(m_fieldID, fieldID);
}

int32_t JField::Type(JType** type) const {
    return GetTypeBySignature(m_signature, type);
}

int32_t JField::TypeName(wchar_t** name) const {
    return GetTypeNameFromSignature(m_signature, name);
}
