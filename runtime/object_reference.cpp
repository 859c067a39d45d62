#include "zjdwp/values.h"

JObjectReference::JObjectReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID)
    : JValue(vm, tag, objectID) {
    m_valueKind = kind;
    m_isZemlo = false;
}

void JObjectReference::Dispose() {
    delete this;
}
