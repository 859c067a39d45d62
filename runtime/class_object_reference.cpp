#include "zjdwp/constants.h"
#include "zjdwp/values.h"

JClassObjectReference::JClassObjectReference(JVirtualMachine* vm, const uint8_t* objectID)
    : JObjectReference(vm, JTag::CLASS_OBJECT, JTypeEnum::REFERENCE, objectID) {}
