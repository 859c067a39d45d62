#include "core/value_factory.h"

#include <cstring>
#include <cwchar>
#include <memory>

#include "core/signatures.h"

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/values.h"
#include "zjdwp/zemlo_values.h"

namespace zjdwp {

namespace {

struct DisposeValue {
    void operator()(JValue* value) const { value->Dispose(); }
};

// No value's tag: the writer refuses it with INVALID_TAG, so the command is never sent.
constexpr uint8_t kNoTag = 0;

// The declaration that may hold any object, a pseudo-object among them.
constexpr const wchar_t* kAnyObject = L"Ljava/lang/Object;";

bool IsNull(const uint8_t* objectID) {
    for (int i = 0; i < 8; ++i)
        if (objectID[i] != 0) return false;
    return true;
}

}  // namespace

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

int32_t ValueFactory::MakeDeclared(JVirtualMachine* vm, const WireValue& wire, const wchar_t* declared,
                                   JValue** value) {
    *value = nullptr;
    if (!IsObjectTag(wire.tag)) {
        JPrimitiveValue* primitive = nullptr;
        const int32_t result = JPrimitiveValue::Make(vm, wire.tag, wire.bits, &primitive);
        // A void value, or a tag that names none, is no value at all.
        if (result == JDWPError::ILLEGAL_ARGUMENT) return JDWPError::NOT_IMPLEMENTED;
        *value = primitive;
        return result;
    }
    const uint8_t kind = KindOfSignature(declared);
    const bool anyObject = !declared || std::wcscmp(declared, kAnyObject) == 0;
    if (wire.tag != JTag::OBJECT || !anyObject || IsNull(wire.objectID))
        return Make(vm, wire.tag, kind, wire.objectID, value);
    return Guarded([&] {
        std::unique_ptr<JObjectReference, DisposeValue> object(
            new JObjectReference(vm, wire.tag, kind, wire.objectID));
        JType* type = nullptr;
        if (object->Type(&type) != JResult::SUCCESS || !type->IsZemlo()) {
            *value = object.release();
            return JResult::SUCCESS;
        }
        if (int32_t result = MakeZemlo(vm, type->ZemloKind(), wire.objectID, value)) return result;
        // The class was asked for already: the Zemlo value knows it.
        JValue* zemlo = *value;
        zemlo->m_typeKnown = true;
        zemlo->m_refTypeTag = object->m_refTypeTag;
        std::memcpy(zemlo->m_refTypeID, object->m_refTypeID, sizeof zemlo->m_refTypeID);
        return JResult::SUCCESS;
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

WireValue ValueFactory::WireOf(const JValue& value) {
    WireValue wire;
    wire.tag = value.Tag();
    if (IsObjectTag(wire.tag)) {
        std::memcpy(wire.objectID, value.ObjectID(), sizeof wire.objectID);
        return wire;
    }
    // Only a primitive value holds bits; a host's own value whose tag says primitive has none to send.
    const auto* primitive = dynamic_cast<const JPrimitiveValue*>(&value);
    if (primitive)
        wire.bits = primitive->m_bits;
    else
        wire.tag = kNoTag;
    return wire;
}

}  // namespace zjdwp
