#include "zjdwp/constants.h"
#include "zjdwp/zemlo_types.h"

namespace {

// The ID may be registered for a reference type, which is no built-in kind's mirror.
int32_t AsZemloType(JType* registered, JZemloType** type) {
    *type = dynamic_cast<JZemloType*>(registered);
    return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

}  // namespace

int32_t JMirror::GetZemloTypeByID(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID,
                                  JZemloType** type) const {
    *type = nullptr;
    JType* found = nullptr;
    if (FindTypeByID(refTypeID, &found)) return AsZemloType(found, type);

    JZemloType* made = nullptr;
    int32_t result = JResult::SUCCESS;
    switch (kind) {
#define ZJDWP_KIND_CASE(kindName, number, stem, name, attributes, typeBase, valueBase)                   \
    case JTypeEnum::kindName: {                                                                          \
        JZemlo##stem##Type* created = nullptr;                                                           \
        result = JZemlo##stem##Type::Create(m_vm, typeTag, refTypeID, JClassStatus::PREPARED, &created); \
        made = created;                                                                                  \
        break;                                                                                           \
    }
        ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_CASE)
#undef ZJDWP_KIND_CASE
        default:
            // A value that names no built-in kind makes nothing.
            return JDWPError::ILLEGAL_ARGUMENT;
    }
    if (result != JResult::SUCCESS) return result;

    // Another thread may have registered a mirror for the ID meanwhile: then that one is answered.
    JType* registered = nullptr;
    if (int32_t added = AddType(made, &registered)) return added;
    return AsZemloType(registered, type);
}
