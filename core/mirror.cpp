// JMirror's operations: each forwards to the service of the connection that owns it.
#include "zjdwp/mirror.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/id_sizes.h"
#include "core/signatures.h"
#include "core/transport.h"
#include "core/type_registry.h"
#include "core/value_factory.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"
#include "zjdwp/virtual_machine.h"
#include "zjdwp/zemlo_types.h"

using namespace zjdwp;

// The copy comes from malloc, so whoever receives it releases it with free, not delete. *out is
// null after either failure, and the caller's own text is never kept.
int32_t JMirror::AllocWCharStr(wchar_t** out, const wchar_t* text) {
    *out = nullptr;
    if (!text) return JDWPError::INVALID_STRING;
    // wcslen counts characters, not bytes, and leaves out the terminator: "ab" needs 3 *
    // sizeof(wchar_t), which is 12 bytes where wchar_t has four.
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(std::malloc(bytes));
    if (!copy) return JDWPError::OUT_OF_MEMORY;
    std::memcpy(copy, text, bytes);
    *out = copy;
    return JResult::SUCCESS;
}

// --- ID widths ---

const IdSizes* JMirror::Sizes() const {
    // Points into the connection's link and does not hold it: use the result at once and do not
    // store it beyond the link's life.
    return &Transport::Of(*m_vm).link->idSizes;
}

// Each width is an atomic of its own, read relaxed: the load gives the number and no ordering with
// other data. The four methods below work the same way.
int32_t JMirror::FieldIDSize() const {
    return Sizes()->field.load(std::memory_order_relaxed);
}
int32_t JMirror::MethodIDSize() const {
    return Sizes()->method.load(std::memory_order_relaxed);
}
int32_t JMirror::ObjectIDSize() const {
    return Sizes()->object.load(std::memory_order_relaxed);
}
int32_t JMirror::RefTypIDSize() const {
    return Sizes()->refType.load(std::memory_order_relaxed);
}
int32_t JMirror::FrameIDSize() const {
    return Sizes()->frame.load(std::memory_order_relaxed);
}

// Copies at most kMaxIdSize bytes whatever size is asked for; a size of zero or less leaves `to`
// as it was. Both buffers must hold that many bytes and must not overlap, since memcpy does the
// work.
void JMirror::CopyID(uint8_t* to, const uint8_t* from, int32_t size) {
    if (size > kMaxIdSize) size = kMaxIdSize;
    if (size > 0) std::memcpy(to, from, static_cast<size_t>(size));
}

// With a size of zero or less nothing is compared and the IDs count as equal, so the answer means
// something only once the width is known.
bool JMirror::IsEqualID(const uint8_t* a, const uint8_t* b, int32_t size) {
    if (size > kMaxIdSize) size = kMaxIdSize;
    return size <= 0 || std::memcmp(a, b, static_cast<size_t>(size)) == 0;
}

// Neither pointer is checked, unlike in IsValidJDWPLocation, so both must point to a location.
void JMirror::CopyLocation(JDWPLocation* to, const JDWPLocation* from) const {
    to->typeTag = from->typeTag;
    CopyRefTypID(to->classID, from->classID);
    CopyMethodID(to->methodID, from->methodID);
    to->index = from->index;
}

// The null test has to come first, because IsNoLocation is given a reference.
bool JMirror::IsValidJDWPLocation(const JDWPLocation* location) const {
    return location && !IsNoLocation(*location, *Sizes());
}

// --- Transport ---

int32_t JMirror::AddToSendQueue(std::unique_ptr<JDWPMessage> packet) const {
    // The packet is given up by the call, whatever the result: a caller that needs its id for
    // WaitForReply must note it beforehand.
    return Transport::Of(*m_vm).Send(std::move(packet));
}

// The local shared_ptr keeps the link alive until the wait is over, even if the transport lets go
// of its own meanwhile. The slot lives on this stack and is tied to the id by Expect before
// AwaitReply is given it.
int32_t JMirror::WaitForReply(int32_t id, std::unique_ptr<JDWPMessage>* reply) const {
    const std::shared_ptr<VMLink> link = Transport::Of(*m_vm).link;
    ReplyTable::Slot slot;
    link->replies.Expect(id, &slot);
    return link->AwaitReply(&slot, reply);
}

// SUCCESS says only that the packet was handed over, not that a command was waiting for it.
int32_t JMirror::AddToReplyQueue(std::unique_ptr<JDWPMessage> packet) const {
    Transport::Of(*m_vm).link->replies.File(std::move(packet));
    return JResult::SUCCESS;
}

int32_t JMirror::Resume() const {
    return m_vm->Resume();
}

// --- The request manager's request-ID map ---

int32_t JMirror::AddToEvtReqMap(int32_t id, JEventRequest* request) const {
    // The request map does not own its requests and an insertion never replaces, so an id has to
    // be removed before its request is destroyed or the id is used again.
    return m_vm->AddToEvtReqMap(id, request);
}

bool JMirror::FindFromEvtReqMap(int32_t id, JEventRequest** request) const {
    return m_vm->FindFromEvtReqMap(id, request);
}

int32_t JMirror::RemoveFromEvtReqMap(int32_t id) const {
    return m_vm->RemoveFromEvtReqMap(id);
}

// --- The type registry ---

TypeRegistry& JMirror::Registry() const {
    return TypeRegistry::Of(*m_vm);
}

bool JMirror::FindTypeByID(const uint8_t* refTypeID, JType** type) const {
    return Registry().Find(refTypeID, type);
}

bool JMirror::FindTypeByKey(int64_t key, JType** type) const {
    return Registry().FindByKey(key, type);
}

bool JMirror::FindTypeBySignature(const wchar_t* signature, JType** type) const {
    return Registry().FindBySignature(signature, type);
}

// Ownership of `type` passes on entry, whatever the result: the caller must not delete it
// afterwards, not even after a failure.
int32_t JMirror::AddType(JType* type, JType** registered) const {
    return Registry().Add(std::unique_ptr<JType>(type), registered);
}

int32_t JMirror::RemoveType(JType* type) const {
    return Registry().Remove(type);
}

int32_t JMirror::GetRefTypeByID(uint8_t typeTag, const uint8_t* refTypeID, JReferenceType** type) const {
    return Registry().ReferenceType(typeTag, refTypeID, type);
}

int32_t JMirror::GetRefTypeByID(uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature, int32_t status,
                                JReferenceType** type) const {
    return Registry().ReferenceType(typeTag, refTypeID, OwnedText(signature), status, type);
}

int32_t JMirror::GetTypeByID(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JType** type) const {
    return Registry().Type(kind, typeTag, refTypeID, type);
}

int32_t JMirror::GetTypeByID(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
                             int32_t status, JType** type) const {
    return Registry().Type(kind, typeTag, refTypeID, OwnedText(signature), status, type);
}

int32_t JMirror::GetZemloTypeByID(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID,
                                  JZemloType** type) const {
    return Registry().ZemloType(kind, typeTag, refTypeID, type);
}

// Goes through the virtual machine, whereas FindTypeBySignature asks the registry directly.
int32_t JMirror::GetTypeBySignature(const wchar_t* signature, JType** type) const {
    return m_vm->TypeBySignature(signature, type);
}

// --- Signatures ---

int32_t JMirror::GetTypeNameFromSignature(const wchar_t* signature, wchar_t** name) {
    return DisplayName(signature, name);
}

bool JMirror::IsLocalType(const wchar_t* rest) {
    return IsLocalUnit(rest);
}

uint8_t JMirror::GetZemloTypeEnum(const wchar_t* signature) {
    return KindOfSignature(signature);
}

// --- Values ---

int32_t JMirror::CreateObjectValue(uint8_t tag, uint8_t kind, const uint8_t* objectID, JValue** value) const {
    return ValueFactory::Make(m_vm, tag, kind, objectID, value);
}

// Takes no tag: the factory gets the kind alone, where CreateObjectValue passes both.
int32_t JMirror::CreateZemloValue(uint8_t kind, const uint8_t* objectID, JValue** value) const {
    return ValueFactory::MakeZemlo(m_vm, kind, objectID, value);
}
