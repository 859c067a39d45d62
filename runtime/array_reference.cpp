#include "zjdwp/values.h"

JArrayReference::JArrayReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID)
    : JObjectReference(vm, tag, kind, objectID) {}
