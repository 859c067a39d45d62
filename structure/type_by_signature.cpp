/*
 * Passes a mirror's type lookup by signature to its virtual machine.
 */
#include "zjdwp/types.h"
#include "zjdwp/virtual_machine.h"

int32_t JMirror::GetTypeBySignature(const wchar_t* signature, JType** type) const {
    return m_vm->TypeBySignature(signature, type);
}
