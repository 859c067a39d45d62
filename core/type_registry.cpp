#include "core/type_registry.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"
#include "zjdwp/virtual_machine.h"
#include "zjdwp/zemlo_types.h"

namespace zjdwp {

namespace {

// The ID may be registered for a reference type, which is no built-in kind's mirror.
int32_t AsZemloType(JType* registered, JZemloType** type) {
    *type = dynamic_cast<JZemloType*>(registered);
    return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

// The ID may be registered for a built-in kind's pseudo-class, which is no reference type.
int32_t AsReferenceType(JType* registered, JReferenceType** type) {
    *type = dynamic_cast<JReferenceType*>(registered);
    return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

// Interfaces are not mirrored; any other tag is not a type tag at all.
int32_t RefuseTag(uint8_t typeTag) {
    return typeTag == JTypeTag::INTERFACE ? JDWPError::NOT_IMPLEMENTED : JDWPError::INVALID_TAG;
}

}  // namespace

TypeRegistry::TypeRegistry(JVirtualMachine* vm, const IdSizes* sizes)
    : m_vm(vm), m_sizes(sizes), m_byID(sizes), m_bySignature(sizes) {}

TypeRegistry& TypeRegistry::Of(const JVirtualMachine& vm) {
    return *vm.m_registry;
}

bool TypeRegistry::Find(const uint8_t* refTypeID, JType** type) const {
    return m_byID.Find(refTypeID, type);
}

bool TypeRegistry::FindByKey(int64_t key, JType** type) const {
    return m_byID.FindByKey(key, type);
}

bool TypeRegistry::FindBySignature(const wchar_t* signature, JType** type) const {
    *type = nullptr;
    if (!signature) return false;
    uint8_t id[kMaxIdSize] = {};
    bool found = false;
    Guarded([&] {
        found = m_bySignature.Find(signature, id) && Find(id, type);
        return JResult::SUCCESS;
    });
    return found;
}

int32_t TypeRegistry::Add(std::unique_ptr<JType> owned, JType** registered) {
    *registered = nullptr;
    if (!owned) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        const JType* type = owned.get();
        // Copies first: once registered, the mirror may be unregistered and destroyed by the dispatcher.
        const std::wstring signature = type->m_signature ? type->m_signature : L"";
        uint8_t id[kMaxIdSize] = {};
        const int32_t size = m_sizes->refType.load(std::memory_order_relaxed);
        if (size > 0) std::copy(type->RefTypeID(), type->RefTypeID() + std::min(size, kMaxIdSize), id);
        // The signature goes in first, so whoever finds the mirror by its ID also finds it by signature.
        if (!signature.empty()) m_bySignature.Add(signature, id);
        // Only the first mirror for an ID is kept, whichever thread gets there first.
        *registered = m_byID.Register(id, std::move(owned));
        if (*registered == type || signature.empty()) return JResult::SUCCESS;
        // The mirror that lost brought a signature of its own: it must not lead to the kept mirror.
        const JType* kept = *registered;
        if (kept->m_signature && signature == kept->m_signature) return JResult::SUCCESS;
        uint8_t stored[kMaxIdSize] = {};
        if (m_bySignature.Find(signature, stored) && KeyFromID(stored, size) == KeyFromID(id, size))
            m_bySignature.Remove(signature);
        return JResult::SUCCESS;
    });
}

int32_t TypeRegistry::Remove(JType* type) {
    if (!type) return JResult::SUCCESS;
    return Guarded([&] {
        JType* held = nullptr;
        // The entries of another mirror with this ID stay: only this mirror's own are erased.
        if (m_byID.Find(type->RefTypeID(), &held)) {
            if (held != type) return JResult::SUCCESS;
            (void)m_byID.Remove(type->RefTypeID()).release();
        }
        if (type->m_signature) {
            uint8_t id[kMaxIdSize] = {};
            const int32_t size = m_sizes->refType.load(std::memory_order_relaxed);
            if (m_bySignature.Find(type->m_signature, id) &&
                KeyFromID(id, size) == KeyFromID(type->RefTypeID(), size))
                m_bySignature.Remove(type->m_signature);
        }
        return JResult::SUCCESS;
    });
}

void TypeRegistry::Unload(const wchar_t* signature) {
    Guarded([&] {
        JType* type = nullptr;
        if (!FindBySignature(signature, &type)) return JResult::SUCCESS;
        // Only the mirror registered under its own ID is taken out; it is marked before it leaves the maps,
        // so a host thread never finds it gone and still asking.
        JType* held = nullptr;
        if (!m_byID.Find(type->RefTypeID(), &held) || held != type) return JResult::SUCCESS;
        type->m_unloaded.store(true, std::memory_order_release);
        std::lock_guard<std::mutex> hold(m_unloadedLock);
        m_unloaded.reserve(m_unloaded.size() + 1);
        std::unique_ptr<JType> removed = m_byID.Remove(type->RefTypeID());
        if (type->m_signature) m_bySignature.Remove(type->m_signature);
        m_unloaded.push_back(std::move(removed));
        return JResult::SUCCESS;
    });
}

int32_t TypeRegistry::RegisterReferenceType(std::unique_ptr<JType> made, JReferenceType** registered) {
    JType* kept = nullptr;
    if (int32_t result = Add(std::move(made), &kept)) return result;
    return AsReferenceType(kept, registered);
}

int32_t TypeRegistry::ReferenceType(uint8_t typeTag, const uint8_t* refTypeID, JReferenceType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (Find(refTypeID, &found)) return AsReferenceType(found, type);
    std::unique_ptr<JType> made;
    int32_t result = JResult::SUCCESS;
    if (typeTag == JTypeTag::CLASS) {
        JClassType* classType = nullptr;
        result = JClassType::Create(m_vm, refTypeID, &classType);
        made.reset(classType);
    } else if (typeTag == JTypeTag::ARRAY) {
        JArrayType* arrayType = nullptr;
        result = JArrayType::Create(m_vm, refTypeID, &arrayType);
        made.reset(arrayType);
    } else {
        return RefuseTag(typeTag);
    }
    if (result != JResult::SUCCESS) return result;
    return RegisterReferenceType(std::move(made), type);
}

int32_t TypeRegistry::ReferenceType(uint8_t typeTag, const uint8_t* refTypeID, OwnedText signature,
                                    int32_t status, JReferenceType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (Find(refTypeID, &found)) return AsReferenceType(found, type);
    if (typeTag != JTypeTag::CLASS && typeTag != JTypeTag::ARRAY) return RefuseTag(typeTag);
    std::unique_ptr<JType> made;
    const int32_t result = Guarded([&] {
        // The allocation comes before the arguments are taken, so a failed one leaves the text with us.
        if (typeTag == JTypeTag::CLASS)
            made.reset(new JClassType(m_vm, refTypeID, signature.release(), status));
        else
            made.reset(new JArrayType(m_vm, refTypeID, signature.release(), status));
        return JResult::SUCCESS;
    });
    if (result != JResult::SUCCESS) return result;
    return RegisterReferenceType(std::move(made), type);
}

int32_t TypeRegistry::Type(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JType** type) {
    *type = nullptr;
    if (Find(refTypeID, type)) return JResult::SUCCESS;
    if (JTypeEnum::IsBuiltIn(kind)) {
        JZemloType* builtIn = nullptr;
        const int32_t result = ZemloType(kind, typeTag, refTypeID, &builtIn);
        *type = builtIn;
        return result;
    }
    JReferenceType* referenceType = nullptr;
    const int32_t result = ReferenceType(typeTag, refTypeID, &referenceType);
    *type = referenceType;
    return result;
}

int32_t TypeRegistry::Type(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, OwnedText signature,
                           int32_t status, JType** type) {
    *type = nullptr;
    if (Find(refTypeID, type)) return JResult::SUCCESS;
    if (JTypeEnum::IsBuiltIn(kind)) {
        JZemloType* builtIn = nullptr;
        const int32_t result = ZemloType(kind, typeTag, refTypeID, &builtIn);
        *type = builtIn;
        return result;
    }
    JReferenceType* referenceType = nullptr;
    const int32_t result = ReferenceType(typeTag, refTypeID, std::move(signature), status, &referenceType);
    *type = referenceType;
    return result;
}

int32_t TypeRegistry::ZemloType(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JZemloType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (Find(refTypeID, &found)) return AsZemloType(found, type);

    std::unique_ptr<JType> made;
    int32_t result = JResult::SUCCESS;
    switch (kind) {
#define ZJDWP_KIND_CASE(kindName, number, stem, name, attributes, typeBase, valueBase)                   \
    case JTypeEnum::kindName: {                                                                          \
        JZemlo##stem##Type* created = nullptr;                                                           \
        result = JZemlo##stem##Type::Create(m_vm, typeTag, refTypeID, JClassStatus::PREPARED, &created); \
        made.reset(created);                                                                             \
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
    if (int32_t added = Add(std::move(made), &registered)) return added;
    return AsZemloType(registered, type);
}

}  // namespace zjdwp
