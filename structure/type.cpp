#include <cstdlib>

#include "zjdwp/types.h"

JType::JType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
             int32_t status)
    : JMirror(vm), m_signature(signature), m_typeTag(typeTag), m_status(status) {
    CopyRefTypID(m_refTypeID, refTypeID);
}

JType::~JType() {
    std::free(m_signature);
}

int32_t JType::TypeName(wchar_t** name) const {
    return GetTypeNameFromSignature(m_signature, name);
}
