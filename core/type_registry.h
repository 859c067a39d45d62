// The type registry of one connection: one mirror per reference type ID for the life of the connection,
// found by ID, by key or by signature, and made when missing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/id_sizes.h"
#include "core/ref_type_id_map.h"
#include "core/text.h"
#include "core/type_string_map.h"
#include "zjdwp/types.h"

class JReferenceType;
class JVirtualMachine;
class JZemloType;

namespace zjdwp {

// Each map locks itself; no operation holds both locks at once. The ID map owns the mirrors. Mirrors handed
// out belong to the registry.
class TypeRegistry {
  public:
    TypeRegistry(JVirtualMachine* vm, const IdSizes* sizes);
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    static TypeRegistry& Of(const JVirtualMachine& vm);

    bool Find(const uint8_t* refTypeID, JType** type) const;
    bool FindByKey(int64_t key, JType** type) const;
    // Exact, case-sensitive match of the signature a mirror was registered with.
    bool FindBySignature(const wchar_t* signature, JType** type) const;
    // Takes the mirror over. *registered is the mirror held for the ID afterwards: this one, or the one
    // registered first, in which case this one is destroyed.
    int32_t Add(std::unique_ptr<JType> type, JType** registered);
    // Unregisters the mirror, which then belongs to the caller; another mirror's entries stay.
    int32_t Remove(JType* type);
    // A class unload: the mirror of the signature leaves the look-ups at once but lives on, marked unloaded,
    // until the registry goes, for host threads may hold it or be inside one of its fetches.
    void Unload(const wchar_t* signature);

    // The registered mirror of a class or array type, made (reading its signature and status from the
    // debuggee) and registered when missing. NOT_IMPLEMENTED for an interface, INVALID_TAG for no type tag,
    // INVALID_CLASS when the ID belongs to a built-in kind's mirror.
    int32_t ReferenceType(uint8_t typeTag, const uint8_t* refTypeID, JReferenceType** type);
    // The same for a caller that already holds the signature and status: no command is sent.
    int32_t ReferenceType(uint8_t typeTag, const uint8_t* refTypeID, OwnedText signature, int32_t status,
                          JReferenceType** type);
    // As ReferenceType, for any value kind: a built-in kind gets its type mirror (its signature comes from
    // its class, so a given one is not used).
    int32_t Type(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JType** type);
    int32_t Type(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, OwnedText signature, int32_t status,
                 JType** type);
    // The type mirror of a built-in kind (1 to 26), made, initialised from its pseudo-class's fields and
    // registered when missing; a failed one is not kept. ILLEGAL_ARGUMENT for a kind that is none.
    int32_t ZemloType(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JZemloType** type);

  private:
    // The mirror registered for *made, as a reference type.
    int32_t RegisterReferenceType(std::unique_ptr<JType> made, JReferenceType** registered);

    JVirtualMachine* m_vm;
    const IdSizes* m_sizes;
    JRefTypIDMap<JType> m_byID;
    JTypStrToIDMap m_bySignature;
    std::mutex m_unloadedLock;
    std::vector<std::unique_ptr<JType>> m_unloaded;
};

}  // namespace zjdwp
