/*
 * Picks the class of a new value mirror and allocates it inside Guarded. Make lets the kind decide
 * first and hands built-in kinds to MakeZemlo; for the others it switches on the tag.
 */
#include "core/value_factory.h"

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/values.h"
#include "zjdwp/zemlo_values.h"

namespace zjdwp {

int32_t ValueFactory::Make(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID,
                           JValue** value) {
    *value = nullptr;
    if (JTypeEnum::IsBuiltIn(kind)) return MakeZemlo(vm, kind, objectID, value);
    return Guarded([&] {
        switch (tag) {
            case JTag::OBJECT:
                *value = new JObjectReference(vm, tag, kind, objectID);
                return JResult::SUCCESS;
            case JTag::ARRAY:
                *value = new JArrayReference(vm, tag, kind, objectID);
                return JResult::SUCCESS;
            case JTag::CLASS_OBJECT:
                *value = new JClassObjectReference(vm, objectID);
                return JResult::SUCCESS;
            case JTag::STRING:
                *value = new JStringReference(vm, objectID);
                return JResult::SUCCESS;
            default:
                // A tag without a mirror, such as THREAD, ends here with *value still null from
                // the top of Make.
                return JDWPError::NOT_IMPLEMENTED;
        }
    });
}

int32_t ValueFactory::MakeZemlo(JVirtualMachine* vm, uint8_t kind, const uint8_t* objectID, JValue** value) {
    return Guarded([&] {
        switch (kind) {
// Each row of the kinds table becomes one case, using only its kindName and stem: a stem X needs a
// class JZemloX constructible from (vm, objectID).
#define ZJDWP_KIND_CASE(kindName, number, stem, name, attributes, typeBase, valueBase) \
    case JTypeEnum::kindName:                                                          \
        *value = new JZemlo##stem(vm, objectID);                                       \
        return JResult::SUCCESS;
            ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_CASE)
#undef ZJDWP_KIND_CASE
            default:
                return JDWPError::NOT_IMPLEMENTED;
        }
    });
}

}  // namespace zjdwp
