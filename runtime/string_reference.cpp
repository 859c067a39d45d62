#include "zjdwp/constants.h"
#include "zjdwp/values.h"

JStringReference::JStringReference(JVirtualMachine* vm, const uint8_t* objectID)
    : JObjectReference(vm, JTag::STRING, JTypeEnum::REFERENCE, objectID) {}
