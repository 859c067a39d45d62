/*
 * Constructs interface types: both constructors pass their arguments on to JReferenceType with the
 * INTERFACE tag fixed, and the second adds a kind.
 */
#include "zjdwp/constants.h"
#include "zjdwp/types.h"

JInterfaceType::JInterfaceType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature,
                               int32_t status)
    : JReferenceType(vm, JTypeTag::INTERFACE, refTypeID, signature, status) {}

JInterfaceType::JInterfaceType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature,
                               int32_t status, uint8_t kind)
    : JReferenceType(vm, JTypeTag::INTERFACE, refTypeID, signature, status, kind) {}
