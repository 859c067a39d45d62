#include <tuple>
#include <type_traits>

#include "zjdwp/constants.h"
#include "zjdwp/zemlo_types.h"

namespace {

// Every kind class; each knows the JTypeEnum value that selects it.
using ZemloKindTypes =
    std::tuple<JZemloBinaryDoubleType*, JZemloBinaryFloatType*, JZemloKivIntegerType*, JZemloBooleanType*,
               JZemloNumberType*, JZemloFloatType*, JZemloCharType*, JZemloNCharType*, JZemloVarChar2Type*,
               JZemloNVarChar2Type*, JZemloLongType*, JZemloLongRawType*, JZemloMlsLabelType*, JZemloRawType*,
               JZemloURowIdType*, JZemloRowIdType*, JZemloDateType*, JZemloTimeStampType*,
               JZemloTimeStampLTZType*, JZemloTimeStampTZType*, JZemloIntervalDSType*, JZemloIntervalYMType*,
               JZemloBFileType*, JZemloBlobType*, JZemloClobType*, JZemloNClobType*>;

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
    // A value that names no built-in kind makes nothing.
    int32_t result = JDWPError::ILLEGAL_ARGUMENT;
    const auto createIfSelected = [&](auto* kindType) {
        using Kind = std::remove_pointer_t<decltype(kindType)>;
        if (Kind::Kind != kind) return false;
        Kind* created = nullptr;
        result = Kind::Create(m_vm, typeTag, refTypeID, JClassStatus::PREPARED, &created);
        made = created;
        return true;
    };
    std::apply([&](auto*... kindTypes) { (createIfSelected(kindTypes) || ...); }, ZemloKindTypes{});
    if (result != JResult::SUCCESS) return result;

    // Another thread may have registered a mirror for the ID meanwhile: then that one is answered.
    JType* registered = nullptr;
    if (int32_t added = AddType(made, &registered)) return added;
    return AsZemloType(registered, type);
}
