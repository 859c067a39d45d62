#include "zjdwp/values.h"

JValue::JValue(JVirtualMachine* vm, uint8_t tag, const uint8_t* objectID) : JMirror(vm), m_tag(tag) {
    CopyObjectID(m_objectID, objectID);
}
