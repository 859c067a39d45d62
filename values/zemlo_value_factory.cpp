/*
 * Makes the value object for a built-in kind. The switch takes its cases from ZJDWP_BUILTIN_KINDS,
 * so the kinds listed there are the ones that can be made; for another kind *value is left as it
 * was.
 */
#include <new>

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/zemlo_values.h"

using namespace zjdwp;

int32_t JMirror::CreateZemloValue(uint8_t kind, const uint8_t* objectID, JValue** value) const {
    return Guarded([&] {
        switch (kind) {
// Only kindName and stem are used; the other parameters are there because the list passes all
// seven.
#define ZJDWP_KIND_CASE(kindName, number, stem, name, attributes, typeBase, valueBase) \
    case JTypeEnum::kindName:                                                          \
        *value = new JZemlo##stem(m_vm, objectID);                                     \
        return JResult::SUCCESS;
            ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_CASE)
#undef ZJDWP_KIND_CASE
            default:
                // A value that names no built-in kind makes nothing.
                return JDWPError::NOT_IMPLEMENTED;
        }
    });
}
