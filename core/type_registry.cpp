#include "core/type_registry.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include "core/byte_order.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/signatures.h"
#include "core/utf8.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"
#include "zjdwp/virtual_machine.h"
#include "zjdwp/zemlo_types.h"

namespace zjdwp {

namespace {

// The ID may be registered for a reference type, which is no built-in kind's mirror.
int32_t AsZemloType(JType* registered, JZemloType** type) {
    *type = registered && registered->IsZemlo() ? static_cast<JZemloType*>(registered) : nullptr;
    return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

// The ID may be registered for a built-in kind's pseudo-class, which is no reference type.
int32_t AsReferenceType(JType* registered, JReferenceType** type) {
    *type = registered && registered->IsReferenceType() ? static_cast<JReferenceType*>(registered) : nullptr;
    return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

bool IsTypeTag(uint8_t typeTag) {
    return typeTag == JTypeTag::CLASS || typeTag == JTypeTag::INTERFACE || typeTag == JTypeTag::ARRAY;
}

// Units are listed; the built-in kinds' pseudo-classes are only registered.
bool IsListedKind(uint8_t kind) {
    return kind == JTypeEnum::REFERENCE || kind == JTypeEnum::OPAQUETYPE;
}

// Whether every byte is below 0x80, eight at a time.
bool IsAscii(const uint8_t* bytes, size_t count) {
    uint64_t high = 0;
    size_t at = 0;
    for (; at + 8 <= count; at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        high |= word;
    }
    for (; at < count; ++at) high |= bytes[at];
    return (high & 0x8080808080808080ull) == 0;
}

// Each byte as its character, sixteen at a time where it can: a loop of known length over memory that
// overlaps nothing, which the compiler makes vector code of.
void Widen(const uint8_t* __restrict bytes, size_t count, wchar_t* __restrict text) {
    size_t at = 0;
    for (; at + 16 <= count; at += 16)
        for (size_t i = 0; i < 16; ++i) text[at + i] = static_cast<wchar_t>(bytes[at + i]);
    for (; at < count; ++at) text[at] = static_cast<wchar_t>(bytes[at]);
}

// The arena's room for one listed class: the largest mirror a listing makes, and its signature, which
// decodes to no more units than it has bytes.
constexpr size_t kLargestListedMirror =
    std::max({sizeof(JClassType), sizeof(JInterfaceType), sizeof(JArrayType)}) + alignof(std::max_align_t);

}  // namespace

JReferenceType* TypeRegistry::Construct(uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
                                        int32_t status) const {
    switch (typeTag) {
        case JTypeTag::CLASS:
            return new JClassType(m_vm, refTypeID, signature, status);
        case JTypeTag::INTERFACE:
            return new JInterfaceType(m_vm, refTypeID, signature, status);
        default:
            return new JArrayType(m_vm, refTypeID, signature, status);
    }
}

JReferenceType* TypeRegistry::Place(uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
                                    int32_t status, uint8_t kind) {
    JReferenceType* placed = nullptr;
    switch (typeTag) {
        case JTypeTag::CLASS:
            placed = new (m_arena.Allocate(sizeof(JClassType)))
                JClassType(m_vm, refTypeID, signature, status, kind);
            break;
        case JTypeTag::INTERFACE:
            placed = new (m_arena.Allocate(sizeof(JInterfaceType)))
                JInterfaceType(m_vm, refTypeID, signature, status, kind);
            break;
        default:
            placed = new (m_arena.Allocate(sizeof(JArrayType)))
                JArrayType(m_vm, refTypeID, signature, status, kind);
            break;
    }
    placed->m_inArena = true;
    placed->m_signatureInArena = true;
    return placed;
}

std::unique_ptr<JType> TypeRegistry::MakeUnread(uint8_t kind, uint8_t typeTag,
                                                const uint8_t* refTypeID) const {
    switch (kind) {
#define ZJDWP_KIND_CASE(kindName, number, stem, name, attributes, typeBase, valueBase) \
    case JTypeEnum::kindName:                                                          \
        return std::unique_ptr<JType>(JZemlo##stem##Type::Place(                       \
            ::operator new(sizeof(JZemlo##stem##Type)), m_vm, typeTag, refTypeID, JClassStatus::PREPARED));
        ZJDWP_BUILTIN_KINDS(ZJDWP_KIND_CASE)
#undef ZJDWP_KIND_CASE
        default:
            return nullptr;
    }
}

wchar_t* TypeRegistry::DecodeIntoArena(const uint8_t* bytes, size_t count, bool ascii, size_t* units) {
    // No more units than bytes; what ASCII does not need goes back to the arena.
    auto* text = static_cast<wchar_t*>(m_arena.Allocate((count + 1) * sizeof(wchar_t)));
    if (ascii) {
        Widen(bytes, count, text);
        *units = count;
    } else {
        *units = DecodeUtf8Into(bytes, count, text);
    }
    text[*units] = L'\0';
    m_arena.Shrink(text, (*units + 1) * sizeof(wchar_t));
    return text;
}

TypeRegistry::TypeRegistry(JVirtualMachine* vm, const IdSizes* sizes)
    : m_vm(vm), m_sizes(sizes), m_byID(sizes) {}

// The heap mirrors are deleted one by one; those of the listings are destroyed in place in the order they
// were made, which walks the arena front to back, and the arena then frees its few blocks.
TypeRegistry::~TypeRegistry() {
    std::lock_guard<std::mutex> hold(m_lock);
    for (JType* type : m_heap) delete type;
    for (JType* type : m_holding) type->~JType();
}

bool TypeRegistry::NoteHolding(JType* placed) {
    return Guarded([&] {
               std::lock_guard<std::mutex> hold(m_lock);
               m_holding.push_back(placed);
               return JResult::SUCCESS;
           }) == JResult::SUCCESS;
}

TypeRegistry& TypeRegistry::Of(const JVirtualMachine& vm) {
    return *vm.m_registry;
}

bool TypeRegistry::Find(const uint8_t* refTypeID, JType** type) const {
    const int64_t key = m_byID.KeyFromID(refTypeID);
    std::lock_guard<std::mutex> hold(m_lock);
    *type = m_byID.FindByKey(key);
    return *type != nullptr;
}

bool TypeRegistry::FindByKey(int64_t key, JType** type) const {
    std::lock_guard<std::mutex> hold(m_lock);
    *type = m_byID.FindByKey(key);
    return *type != nullptr;
}

bool TypeRegistry::FindBySignature(const wchar_t* signature, JType** type) const {
    *type = nullptr;
    if (!signature) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    *type = FindSignatureLocked(signature);
    return *type != nullptr;
}

bool TypeRegistry::IndexSignaturesLocked() const {
    if (m_unindexed.empty()) return true;
    return Guarded([&] {
               // Room first: the insertions that follow cannot fail.
               const size_t count = m_unindexed.size();
               m_bySignature.Reserve(count);
               // Each signature hashed a few ahead of its insertion, so that its slot is in the cache by
               // then.
               constexpr size_t kAhead = 16;
               uint64_t hashes[kAhead];
               const auto hashOf = [&](size_t at) {
                   const wchar_t* signature = m_unindexed[at]->m_signature;
                   hashes[at % kAhead] = SignatureHash(signature, std::wcslen(signature));
                   m_bySignature.Prefetch(hashes[at % kAhead]);
               };
               for (size_t at = 0; at < count && at < kAhead; ++at) hashOf(at);
               for (size_t at = 0; at < count; ++at) {
                   m_bySignature.Insert(hashes[at % kAhead], m_unindexed[at]);
                   if (at + kAhead < count) hashOf(at + kAhead);
               }
               std::vector<JType*>().swap(m_unindexed);
               return JResult::SUCCESS;
           }) == JResult::SUCCESS;
}

JType* TypeRegistry::FindSignatureLocked(const wchar_t* signature) const {
    if (IndexSignaturesLocked()) return m_bySignature.Find(signature);
    // No room to index them: the map holds the first registered, the rest are looked through in order.
    if (JType* found = m_bySignature.Find(signature)) return found;
    for (JType* type : m_unindexed)
        if (std::wcscmp(type->m_signature, signature) == 0) return type;
    return nullptr;
}

void TypeRegistry::ForgetSignatureLocked(JType* type) {
    m_bySignature.Remove(type);
    m_unindexed.erase(std::remove(m_unindexed.begin(), m_unindexed.end(), type), m_unindexed.end());
}

void TypeRegistry::InsertHeapLocked(JType* type, uint64_t signatureHash) {
    // Room first, so that nothing after the insertion can fail.
    if (m_heap.size() == m_heap.capacity()) m_heap.reserve(std::max<size_t>(16, m_heap.size() * 2));
    m_byID.Reserve(1);
    m_bySignature.Reserve(1);
    if (type->m_signature && !m_unindexed.empty()) m_unindexed.reserve(m_unindexed.size() + 1);
    m_byID.Insert(m_byID.KeyFromID(type->RefTypeID()), type);
    // After the mirrors registered before it, in the map or still to index.
    if (type->m_signature) {
        if (m_unindexed.empty())
            m_bySignature.Insert(signatureHash, type);
        else
            m_unindexed.push_back(type);
    }
    m_heap.push_back(type);
}

int32_t TypeRegistry::Add(std::unique_ptr<JType> owned, JType** registered) {
    *registered = nullptr;
    if (!owned) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        JType* type = owned.get();
        const int64_t key = m_byID.KeyFromID(type->RefTypeID());
        const uint64_t hash =
            type->m_signature ? SignatureHash(type->m_signature, std::wcslen(type->m_signature)) : 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Only the first mirror for an ID is kept, whichever thread gets there first.
            JType* held = m_byID.FindByKey(key);
            if (!held) {
                InsertHeapLocked(type, hash);
                (void)owned.release();
                held = type;
            }
            *registered = held;
        }
        // The mirror that lost is destroyed outside the lock.
        owned.reset();
        return JResult::SUCCESS;
    });
}

int32_t TypeRegistry::Remove(JType* type) {
    if (!type) return JResult::SUCCESS;
    const int64_t key = m_byID.KeyFromID(type->RefTypeID());
    std::lock_guard<std::mutex> hold(m_lock);
    // The entries of another mirror with this ID stay: only this mirror's own are erased.
    if (m_byID.FindByKey(key) == type) (void)m_byID.Remove(key);
    ForgetSignatureLocked(type);
    // A heap mirror now belongs to the caller; a listing's stays in the arena.
    const auto owned = std::find(m_heap.begin(), m_heap.end(), type);
    if (owned != m_heap.end()) m_heap.erase(owned);
    return JResult::SUCCESS;
}

void TypeRegistry::Unload(const wchar_t* signature) {
    (void)Guarded([&] {
        std::lock_guard<std::mutex> hold(m_lock);
        JType* type = signature ? FindSignatureLocked(signature) : nullptr;
        if (!type) return JResult::SUCCESS;
        // Only the mirror registered under its own ID is taken out; it is marked before it leaves the maps,
        // so a host thread never finds it gone and still asking.
        const int64_t key = m_byID.KeyFromID(type->RefTypeID());
        if (m_byID.FindByKey(key) != type) return JResult::SUCCESS;
        // It stays the registry's (on the heap or in the arena) until the registry goes.
        type->m_unloaded.store(true, std::memory_order_release);
        (void)m_byID.Remove(key);
        ForgetSignatureLocked(type);
        return JResult::SUCCESS;
    });
}

// One listing entry as it came, its signature still the reply's UTF-8 bytes.
struct TypeRegistry::Listed {
    uint8_t typeTag = 0;
    uint8_t refTypeID[8] = {};
    const uint8_t* signature = nullptr;
    size_t signatureBytes = 0;
    int32_t status = 0;
    bool ours = false;   // a Zemlo unit or built-in kind ("L$...")
    bool ascii = false;  // each byte of the signature is its character
    int64_t key = 0;
};

int32_t TypeRegistry::ReadListed(JDWPReader& in, int32_t size, Listed* entry) const {
    // Tag, ID and the signature's length in one read, then the signature and the status in another.
    const uint8_t* fixed = nullptr;
    if (!IsUsableIdSize(size)) return JDWPError::INTERNAL;
    if (int32_t result = in.ReadRaw(1 + size + 4, &fixed)) return result;
    entry->typeTag = fixed[0];
    std::memcpy(entry->refTypeID, fixed + 1, static_cast<size_t>(size));
    const auto bytes = static_cast<int32_t>(LoadBig32(fixed + 1 + size));
    const uint8_t* signature = nullptr;
    if (bytes < 0 || bytes > INT32_MAX - 4) return JDWPError::INTERNAL;
    if (int32_t result = in.ReadRaw(bytes + 4, &signature)) return result;
    entry->status = static_cast<int32_t>(LoadBig32(signature + bytes));
    entry->signature = signature;
    entry->signatureBytes = static_cast<size_t>(bytes);
    entry->ours = IsZemloUtf8Signature(signature, entry->signatureBytes);
    if (!entry->ours) return JResult::SUCCESS;
    entry->key = KeyFromID(entry->refTypeID, size);
    m_byID.Prefetch(entry->key);
    entry->ascii = IsAscii(signature, entry->signatureBytes);
    return JResult::SUCCESS;
}

int32_t TypeRegistry::RegisterListedLocked(const Listed& entry, JReferenceTypeList* units) {
    if (!entry.ours) return JResult::SUCCESS;
    // A registered class keeps its mirror, and its signature is not even decoded.
    JType* held = m_byID.FindByKey(entry.key);
    if (!held) {
        const uint8_t kind = KindOfUtf8Signature(entry.signature, entry.signatureBytes);
        if (JTypeEnum::IsBuiltIn(kind)) {
            // A pseudo-class: its kind's mirror, which reads the class's fields when a value needs them.
            std::unique_ptr<JType> made = MakeUnread(kind, entry.typeTag, entry.refTypeID);
            held = made.get();
            InsertHeapLocked(held, SignatureHash(held->m_signature, std::wcslen(held->m_signature)));
            (void)made.release();
        } else {
            if (!IsTypeTag(entry.typeTag)) return JDWPError::INVALID_TAG;
            size_t length = 0;
            wchar_t* signature = DecodeIntoArena(entry.signature, entry.signatureBytes, entry.ascii, &length);
            held = Place(entry.typeTag, entry.refTypeID, signature, entry.status, kind);
            // An array fetches its element type into memory of its own: kept for the teardown from the start.
            if (entry.typeTag == JTypeTag::ARRAY) m_holding.push_back(held);
            m_byID.Insert(entry.key, held);
            // Found by its signature once the signature map is next used (IndexSignaturesLocked).
            m_unindexed.push_back(held);
        }
    }
    // A registered mirror of another kind is no unit to list.
    if (held->IsReferenceType() && IsListedKind(held->ZemloKind()))
        units->push_back(static_cast<JReferenceType*>(held));
    return JResult::SUCCESS;
}

void TypeRegistry::ReserveListing(size_t entries, size_t bytes, JReferenceTypeList* units) {
    std::lock_guard<std::mutex> hold(m_lock);
    ReserveListingLocked(entries, bytes, units);
}

void TypeRegistry::ReserveListingLocked(size_t entries, size_t bytes, JReferenceTypeList* units) {
    // What the listing may need: the list, the slots of the map by ID, the list of mirrors to index by
    // signature, the arena's room. Room made already is not made again.
    units->reserve(entries);
    m_byID.Reserve(entries);
    m_unindexed.reserve(m_unindexed.size() + entries);
    m_arena.Expect(entries * kLargestListedMirror + bytes * sizeof(wchar_t));
}

int32_t TypeRegistry::RegisterListed(JDWPReader& in, int32_t count, JReferenceTypeList* units) {
    // An entry takes at least 9 bytes (tag, status, signature length) besides its ID: a count that the
    // reply cannot hold is not believed when room is made.
    const size_t most = static_cast<size_t>(std::max(0, std::min(count, in.Remaining() / 9)));
    std::lock_guard<std::mutex> hold(m_lock);
    ReserveListingLocked(most, static_cast<size_t>(in.Remaining()), units);
    return RegisterEntriesLocked(in, count, units);
}

int32_t TypeRegistry::RegisterListedPart(JDWPReader& in, int32_t count, JReferenceTypeList* units) {
    std::lock_guard<std::mutex> hold(m_lock);
    return RegisterEntriesLocked(in, count, units);
}

int32_t TypeRegistry::RegisterEntriesLocked(JDWPReader& in, int32_t count, JReferenceTypeList* units) {
    const int32_t size = m_sizes->refType.load(std::memory_order_relaxed);
    // Entries are read a few ahead of their registration, so that the map slots they will use are in the
    // cache by then.
    constexpr int32_t kAhead = 16;
    Listed ahead[kAhead];
    int32_t read = 0;
    for (; read < count && read < kAhead; ++read)
        if (int32_t result = ReadListed(in, size, &ahead[read])) {
            for (int32_t i = 0; i < read; ++i) (void)RegisterListedLocked(ahead[i], units);
            return result;
        }
    for (int32_t next = 0; next < count; ++next) {
        if (int32_t result = RegisterListedLocked(ahead[next % kAhead], units)) return result;
        if (read < count) {
            if (int32_t result = ReadListed(in, size, &ahead[read % kAhead])) {
                for (int32_t i = next + 1; i < read; ++i)
                    (void)RegisterListedLocked(ahead[i % kAhead], units);
                return result;
            }
            ++read;
        }
    }
    return JResult::SUCCESS;
}

int32_t TypeRegistry::RegisterReferenceType(std::unique_ptr<JType> made, JReferenceType** registered) {
    JType* kept = nullptr;
    if (int32_t result = Add(std::move(made), &kept)) return result;
    return AsReferenceType(kept, registered);
}

int32_t TypeRegistry::ReferenceType(uint8_t typeTag, const uint8_t* refTypeID, JReferenceType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (int32_t result = Type(JTypeEnum::REFERENCE, typeTag, refTypeID, &found)) return result;
    return AsReferenceType(found, type);
}

// The signature and the status are asked for. A class whose signature names a built-in kind is the kind's
// pseudo-class: it gets that kind's type mirror, never a reference type's.
int32_t TypeRegistry::MakeAsked(uint8_t typeTag, const uint8_t* refTypeID, JType** type) {
    if (!IsTypeTag(typeTag)) return JDWPError::INVALID_TAG;
    std::unique_ptr<JType> made;
    const int32_t result = Guarded([&] {
        JReferenceType* asked = Construct(typeTag, refTypeID, nullptr, JClassStatus::CLASS_STATUS_ERROR);
        made.reset(asked);
        if (int32_t failed = asked->InitSignature()) return failed;
        return asked->InitStatus();
    });
    if (result != JResult::SUCCESS) return result;
    const uint8_t kind = made->ZemloKind();
    if (JTypeEnum::IsBuiltIn(kind)) {
        JZemloType* builtIn = nullptr;
        const int32_t made = ZemloType(kind, typeTag, refTypeID, &builtIn);
        *type = builtIn;
        return made;
    }
    return Add(std::move(made), type);
}

int32_t TypeRegistry::ReferenceType(uint8_t typeTag, const uint8_t* refTypeID, OwnedText signature,
                                    int32_t status, JReferenceType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (Find(refTypeID, &found)) return AsReferenceType(found, type);
    if (!IsTypeTag(typeTag)) return JDWPError::INVALID_TAG;
    std::unique_ptr<JType> made;
    const int32_t result = Guarded([&] {
        // The allocation comes before the text is taken, so a failed one leaves it with us.
        made.reset(Construct(typeTag, refTypeID, signature.get(), status));
        (void)signature.release();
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
    return MakeAsked(typeTag, refTypeID, type);
}

int32_t TypeRegistry::Type(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, OwnedText signature,
                           int32_t status, JType** type) {
    *type = nullptr;
    if (Find(refTypeID, type)) return JResult::SUCCESS;
    if (JTypeEnum::IsBuiltIn(kind)) {
        // The caller knows the class is the kind's pseudo-class: its mirror is registered at once and reads
        // the class's fields when a value first needs them.
        return Guarded([&] {
            std::unique_ptr<JType> made = MakeUnread(kind, typeTag, refTypeID);
            if (!made) return JDWPError::ILLEGAL_ARGUMENT;
            return Add(std::move(made), type);
        });
    }
    JReferenceType* referenceType = nullptr;
    const int32_t result = ReferenceType(typeTag, refTypeID, std::move(signature), status, &referenceType);
    *type = referenceType;
    return result;
}

int32_t TypeRegistry::ZemloType(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JZemloType** type) {
    *type = nullptr;
    JType* found = nullptr;
    if (Find(refTypeID, &found)) {
        if (int32_t result = AsZemloType(found, type)) return result;
        // A mirror that a listing registered reads its fields now.
        if (int32_t result = (*type)->InitValueFields()) {
            *type = nullptr;
            return result;
        }
        return JResult::SUCCESS;
    }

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
    if (int32_t mismatch = AsZemloType(registered, type)) return mismatch;
    return (*type)->InitValueFields();
}

int32_t TypeRegistry::KindType(uint8_t kind, JZemloType** type) {
    *type = nullptr;
    const wchar_t* signature = JTypeEnum::IsBuiltIn(kind) ? BuiltInSignature(kind) : nullptr;
    if (!signature) return JDWPError::ILLEGAL_ARGUMENT;
    JType* found = nullptr;
    if (!FindBySignature(signature, &found)) {
        // Asked for once: the class found is registered under its signature.
        if (int32_t result = m_vm->TypeBySignature(signature, &found)) return result;
    }
    if (!found->IsZemlo()) return JDWPError::TYPE_MISMATCH;
    auto* zemlo = static_cast<JZemloType*>(found);
    if (int32_t result = zemlo->InitValueFields()) return result;
    *type = zemlo;
    return JResult::SUCCESS;
}

}  // namespace zjdwp
