#include "core/type_registry.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/guarded.h"
#include "core/text.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"
#include "zjdwp/virtual_machine.h"
#include "zjdwp/zemlo_types.h"

using namespace zjdwp;

TypeRegistry& JMirror::Registry() const {
    return *m_vm->m_registry;
}

bool JMirror::FindTypeByID(const uint8_t* refTypeID, JType** type) const {
    return Registry().byID.Find(refTypeID, type);
}

bool JMirror::FindTypeByKey(int64_t key, JType** type) const {
    return Registry().byID.FindByKey(key, type);
}

bool JMirror::FindTypeBySignature(const wchar_t* signature, JType** type) const {
    *type = nullptr;
    if (!signature) return false;
    uint8_t id[kMaxIdSize] = {};
    bool found = false;
    Guarded([&] {
        found = Registry().bySignature.Find(signature, id) && FindTypeByID(id, type);
        return JResult::SUCCESS;
    });
    return found;
}

namespace {

// A mirror that lost its registration brought a signature of its own: it must not lead to the kept mirror.
void ForgetLoserSignature(TypeRegistry& registry, const std::wstring& signature, const uint8_t* id,
                          int32_t size, const JType* kept) {
    if (kept->m_signature && signature == kept->m_signature) return;
    uint8_t stored[kMaxIdSize] = {};
    if (registry.bySignature.Find(signature, stored) && KeyFromID(stored, size) == KeyFromID(id, size))
        registry.bySignature.Remove(signature);
}

}  // namespace

int32_t JMirror::AddType(JType* type, JType** registered) const {
    *registered = nullptr;
    std::unique_ptr<JType> owned(type);
    if (!owned) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        // Copies first: once registered, the mirror may be unregistered and destroyed by the dispatcher.
        const std::wstring signature = owned->m_signature ? owned->m_signature : L"";
        uint8_t id[kMaxIdSize] = {};
        CopyRefTypID(id, owned->RefTypeID());
        TypeRegistry& registry = Registry();
        // The signature goes in first, so whoever finds the mirror by its ID also finds it by signature.
        if (!signature.empty()) registry.bySignature.Add(signature, id);
        // Only the first mirror for an ID is kept, whichever thread gets there first.
        *registered = registry.byID.Register(id, std::move(owned));
        if (*registered != type && !signature.empty())
            ForgetLoserSignature(registry, signature, id, RefTypIDSize(), *registered);
        return JResult::SUCCESS;
    });
}

int32_t JMirror::RemoveType(JType* type) const {
    if (!type) return JResult::SUCCESS;
    return Guarded([&] {
        TypeRegistry& registry = Registry();
        JType* held = nullptr;
        // The entries of another mirror with this ID stay: only this mirror's own are erased.
        if (registry.byID.Find(type->RefTypeID(), &held)) {
            if (held != type) return JResult::SUCCESS;
            (void)registry.byID.Remove(type->RefTypeID()).release();
        }
        if (type->m_signature) {
            uint8_t id[kMaxIdSize] = {};
            if (registry.bySignature.Find(type->m_signature, id) && IsEqualRefTypID(id, type->RefTypeID()))
                registry.bySignature.Remove(type->m_signature);
        }
        return JResult::SUCCESS;
    });
}

int32_t JMirror::RegisterRefType(JType* type, JReferenceType** registered) const {
    JType* kept = nullptr;
    if (int32_t result = AddType(type, &kept)) return result;
    *registered = dynamic_cast<JReferenceType*>(kept);
    // The ID belongs to a built-in kind's pseudo-class, which is no reference type.
    return *registered ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

int32_t JMirror::GetRefTypeByID(uint8_t typeTag, const uint8_t* refTypeID, JReferenceType** type) const {
    *type = nullptr;
    JType* found = nullptr;
    if (FindTypeByID(refTypeID, &found)) {
        *type = dynamic_cast<JReferenceType*>(found);
        return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
    }
    JType* made = nullptr;
    int32_t result = JResult::SUCCESS;
    if (typeTag == JTypeTag::CLASS) {
        JClassType* classType = nullptr;
        result = JClassType::Create(m_vm, refTypeID, &classType);
        made = classType;
    } else if (typeTag == JTypeTag::ARRAY) {
        JArrayType* arrayType = nullptr;
        result = JArrayType::Create(m_vm, refTypeID, &arrayType);
        made = arrayType;
    } else {
        // Interfaces are not mirrored; any other tag is not a type tag at all.
        return typeTag == JTypeTag::INTERFACE ? JDWPError::NOT_IMPLEMENTED : JDWPError::INVALID_TAG;
    }
    if (result != JResult::SUCCESS) return result;
    return RegisterRefType(made, type);
}

int32_t JMirror::GetRefTypeByID(uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature, int32_t status,
                                JReferenceType** type) const {
    OwnedText text(signature);
    *type = nullptr;
    JType* found = nullptr;
    if (FindTypeByID(refTypeID, &found)) {
        *type = dynamic_cast<JReferenceType*>(found);
        return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
    }
    if (typeTag == JTypeTag::INTERFACE) return JDWPError::NOT_IMPLEMENTED;
    if (typeTag != JTypeTag::CLASS && typeTag != JTypeTag::ARRAY) return JDWPError::INVALID_TAG;
    JType* made = nullptr;
    const int32_t result = Guarded([&] {
        // The allocation comes before the arguments are taken, so a failed one leaves the text with us.
        if (typeTag == JTypeTag::CLASS)
            made = new JClassType(m_vm, refTypeID, text.release(), status);
        else
            made = new JArrayType(m_vm, refTypeID, text.release(), status);
        return JResult::SUCCESS;
    });
    if (result != JResult::SUCCESS) return result;
    return RegisterRefType(made, type);
}

int32_t JMirror::GetTypeByID(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JType** type) const {
    *type = nullptr;
    if (FindTypeByID(refTypeID, type)) return JResult::SUCCESS;
    // Built-in kinds have type mirrors of their own, made from their pseudo-classes' fields.
    if (JTypeEnum::IsBuiltIn(kind)) {
        JZemloType* builtIn = nullptr;
        const int32_t result = GetZemloTypeByID(kind, typeTag, refTypeID, &builtIn);
        *type = builtIn;
        return result;
    }
    JReferenceType* referenceType = nullptr;
    const int32_t result = GetRefTypeByID(typeTag, refTypeID, &referenceType);
    *type = referenceType;
    return result;
}

int32_t JMirror::GetTypeByID(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
                             int32_t status, JType** type) const {
    OwnedText text(signature);
    *type = nullptr;
    if (FindTypeByID(refTypeID, type)) return JResult::SUCCESS;
    // A built-in kind's mirror takes its signature from its class: the one given is not used.
    if (JTypeEnum::IsBuiltIn(kind)) {
        JZemloType* builtIn = nullptr;
        const int32_t result = GetZemloTypeByID(kind, typeTag, refTypeID, &builtIn);
        *type = builtIn;
        return result;
    }
    JReferenceType* referenceType = nullptr;
    const int32_t result = GetRefTypeByID(typeTag, refTypeID, text.release(), status, &referenceType);
    *type = referenceType;
    return result;
}
