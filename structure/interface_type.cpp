#include "zjdwp/constants.h"
#include "zjdwp/types.h"

JInterfaceType::JInterfaceType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature,
                               int32_t status)
    : JReferenceType(vm, JTypeTag::INTERFACE, refTypeID, signature, status) {}
