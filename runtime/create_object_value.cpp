#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/values.h"

using namespace zjdwp;

int32_t JMirror::CreateObjectValue(uint8_t tag, uint8_t kind, const uint8_t* objectID, JValue** value) const {
    *value = nullptr;
    // A value of a built-in kind is a pseudo-object, whatever its tag.
    if (JTypeEnum::IsBuiltIn(kind)) return CreateZemloValue(kind, objectID, value);
    return Guarded([&] {
        switch (tag) {
            case JTag::OBJECT:
                *value = new JObjectReference(m_vm, tag, kind, objectID);
                return JResult::SUCCESS;
            case JTag::ARRAY:
                *value = new JArrayReference(m_vm, tag, kind, objectID);
                return JResult::SUCCESS;
            case JTag::CLASS_OBJECT:
                *value = new JClassObjectReference(m_vm, objectID);
                return JResult::SUCCESS;
            case JTag::STRING:
                *value = new JStringReference(m_vm, objectID);
                return JResult::SUCCESS;
            default:
                // Threads, thread groups, class loaders and primitives are not mirrored as values.
                return JDWPError::NOT_IMPLEMENTED;
        }
    });
}
