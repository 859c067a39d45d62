// The type registry of one connection: one mirror per reference type ID for the life of the connection,
// found by ID, by key or by signature, and made when missing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/id_sizes.h"
#include "core/mirror_arena.h"
#include "core/ref_type_id_map.h"
#include "core/text.h"
#include "core/type_string_map.h"
#include "zjdwp/types.h"

class JDWPReader;
class JReferenceType;
class JVirtualMachine;
class JZemloType;

namespace zjdwp {

// The registry's two maps, its arena and its lists of mirrors are guarded by one lock of its own, taken for a
// few instructions per lookup and once for a whole class listing; it is never held across a command. The
// registry owns the mirrors: those of class listings in its arena, the others on the heap. Mirrors handed out
// belong to the registry and live until it is destroyed with the virtual machine, an unloaded class's
// mirror included.
class TypeRegistry {
  public:
    TypeRegistry(JVirtualMachine* vm, const IdSizes* sizes);
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;
    ~TypeRegistry();

    static TypeRegistry& Of(const JVirtualMachine& vm);

    bool Find(const uint8_t* refTypeID, JType** type) const;
    bool FindByKey(int64_t key, JType** type) const;
    // A mirror of the arena took memory of its own, which the registry's teardown must give back: false when
    // that cannot be noted (no memory).
    bool NoteHolding(JType* placed);
    // Exact, case-sensitive match of the signature a mirror was registered with.
    bool FindBySignature(const wchar_t* signature, JType** type) const;
    // Takes the mirror (a heap object) over. *registered is the mirror held for the ID afterwards: this one,
    // or the one registered first, in which case this one is destroyed.
    int32_t Add(std::unique_ptr<JType> type, JType** registered);
    // Unregisters the mirror. A heap mirror then belongs to the caller; one of a class listing stays in the
    // arena, which destroys it with the registry. Another mirror's entries stay.
    int32_t Remove(JType* type);
    // A class unload: the mirror of the signature leaves the look-ups at once but lives on, marked unloaded,
    // until the registry goes, for host threads may hold it or be inside one of its fetches.
    void Unload(const wchar_t* signature);

    // The `count` entries of a class listing (type tag, reference type ID, signature, status), read from `in`
    // under one taking of the lock: each class not yet registered gets its mirror, made in the arena from
    // the entry (no command is sent; a built-in kind's pseudo-class gets its kind's mirror, whose fields are
    // read when a value first needs them). Entries of foreign classes (no "L$" signature) are passed over
    // without decoding, and so are the signatures of classes already registered. The program units'
    // mirrors (kinds REFERENCE and OPAQUETYPE) are appended to *units in entry order. A broken entry ends
    // the listing with the reader's failure; the entries before it stay registered.
    int32_t RegisterListed(JDWPReader& in, int32_t count, JReferenceTypeList* units);
    // A listing that comes in parts, as its reply arrives: room for up to `entries` entries in `bytes` of
    // reply first (the list, both maps, the arena; room not used costs no memory; throws std::bad_alloc when
    // it cannot be had), then each part as RegisterListed takes a whole listing, appending to *units.
    void ReserveListing(size_t entries, size_t bytes, JReferenceTypeList* units);
    int32_t RegisterListedPart(JDWPReader& in, int32_t count, JReferenceTypeList* units);

    // The registered mirror of a class, interface or array type, made (reading its signature and status from
    // the debuggee) and registered when missing. INVALID_TAG for no type tag, INVALID_CLASS when the ID
    // belongs to a built-in kind's pseudo-class.
    int32_t ReferenceType(uint8_t typeTag, const uint8_t* refTypeID, JReferenceType** type);
    // The same for a caller that already holds the signature and status: no command is sent.
    int32_t ReferenceType(uint8_t typeTag, const uint8_t* refTypeID, OwnedText signature, int32_t status,
                          JReferenceType** type);
    // As ReferenceType, for any value kind: a built-in kind gets its type mirror (its signature comes from
    // its class, so a given one is not used).
    int32_t Type(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JType** type);
    // The long form: no command is sent for a reference type, and a built-in kind's mirror reads its fields
    // when a value first needs them.
    int32_t Type(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, OwnedText signature, int32_t status,
                 JType** type);
    // The type mirror of a built-in kind (1 to 26), made, initialised from its pseudo-class's fields and
    // registered when missing; a failed one is not kept. A registered mirror whose fields were not read yet
    // reads them now. ILLEGAL_ARGUMENT for a kind that is none.
    int32_t ZemloType(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JZemloType** type);
    // The type mirror of a built-in kind found by the kind's signature, with its fields read: the registered
    // one, or, when none is, the class the debuggee names for the signature
    // (VirtualMachine.ClassesBySignature, then ReferenceType.Fields: once per kind and connection).
    // TYPE_MISMATCH when the signature's mirror is an ordinary reference type; ILLEGAL_ARGUMENT when the
    // debuggee has no such class or the kind is none.
    int32_t KindType(uint8_t kind, JZemloType** type);

  private:
    // A new mirror of the tag's class (CLASS, INTERFACE or ARRAY), from its signature and status as given.
    JReferenceType* Construct(uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
                              int32_t status) const;
    // The same in the arena, with the kind already classified; the signature is the arena's too.
    JReferenceType* Place(uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature, int32_t status,
                          uint8_t kind);
    // The built-in kind's mirror on the heap, its fields not read.
    std::unique_ptr<JType> MakeUnread(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID) const;
    // The signature decoded into the arena; pure ASCII is widened byte by byte.
    wchar_t* DecodeIntoArena(const uint8_t* bytes, size_t count, bool ascii, size_t* units);
    struct Listed;
    // Reads one listing entry and places the slots it will use in the cache.
    int32_t ReadListed(JDWPReader& in, int32_t size, Listed* entry) const;
    void ReserveListingLocked(size_t entries, size_t bytes, JReferenceTypeList* units);
    // The entries of a listing, under the lock.
    int32_t RegisterEntriesLocked(JDWPReader& in, int32_t count, JReferenceTypeList* units);
    // Registers one entry read by ReadListed, under the lock.
    int32_t RegisterListedLocked(const Listed& entry, JReferenceTypeList* units);
    // Registers a heap mirror whose ID has none yet, under the lock; the registry owns it from then on.
    void InsertHeapLocked(JType* type, uint64_t signatureHash);
    // Puts the listed mirrors not yet in the signature map into it, in the order registered; false when there
    // is no room for them (they stay to index, and are looked through by FindSignatureLocked).
    bool IndexSignaturesLocked() const;
    JType* FindSignatureLocked(const wchar_t* signature) const;
    // Takes the mirror out of the signature map, or of those still to index.
    void ForgetSignatureLocked(JType* type);
    int32_t MakeAsked(uint8_t typeTag, const uint8_t* refTypeID, JType** type);
    // The mirror registered for *made, as a reference type.
    int32_t RegisterReferenceType(std::unique_ptr<JType> made, JReferenceType** registered);

    JVirtualMachine* m_vm;
    const IdSizes* m_sizes;
    mutable std::mutex m_lock;
    JRefTypIDMap<JType> m_byID;
    // The signature map holds the first of the mirrors registered, in order; the rest, a listing's mirrors
    // and those registered after them, wait in m_unindexed until the map is next used: a listing registers
    // its entries by ID alone, and pays for finding them by signature when that is first asked.
    mutable JTypStrToIDMap<JType> m_bySignature;
    mutable std::vector<JType*> m_unindexed;
    MirrorArena m_arena;
    // The mirrors of the arena that hold memory of their own (facts they fetched, an array's element type):
    // destroyed in place at the end. The others hold nothing and go with the arena untouched, so that a
    // listing of 100,000 classes is let go without a walk over 100,000 mirrors.
    std::vector<JType*> m_holding;
    // Every mirror on the heap that the registry owns, registered or unloaded.
    std::vector<JType*> m_heap;
};

}  // namespace zjdwp
