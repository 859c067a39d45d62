#include "zjdwp/mirror.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/id_sizes.h"
#include "core/transport.h"
#include "zjdwp/constants.h"
#include "zjdwp/virtual_machine.h"

using namespace zjdwp;

int32_t JMirror::AllocWCharStr(wchar_t** out, const wchar_t* text) {
    *out = nullptr;
    if (!text) return JDWPError::INVALID_STRING;
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(std::malloc(bytes));
    if (!copy) return JDWPError::OUT_OF_MEMORY;
    std::memcpy(copy, text, bytes);
    *out = copy;
    return JResult::SUCCESS;
}

const IdSizes* JMirror::Sizes() const {
    return &Transport::Of(*m_vm).link->idSizes;
}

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

void JMirror::CopyID(uint8_t* to, const uint8_t* from, int32_t size) {
    if (size > kMaxIdSize) size = kMaxIdSize;
    if (size > 0) std::memcpy(to, from, static_cast<size_t>(size));
}

bool JMirror::IsEqualID(const uint8_t* a, const uint8_t* b, int32_t size) {
    if (size > kMaxIdSize) size = kMaxIdSize;
    return size <= 0 || std::memcmp(a, b, static_cast<size_t>(size)) == 0;
}

void JMirror::CopyLocation(JDWPLocation* to, const JDWPLocation* from) const {
    to->typeTag = from->typeTag;
    CopyRefTypID(to->classID, from->classID);
    CopyMethodID(to->methodID, from->methodID);
    to->index = from->index;
}

int32_t JMirror::AddToSendQueue(std::unique_ptr<JDWPMessage> packet) const {
    return Transport::Of(*m_vm).Send(std::move(packet));
}

int32_t JMirror::WaitForReply(int32_t id, std::unique_ptr<JDWPMessage>* reply) const {
    return Transport::Of(*m_vm).link->WaitForReply(id, reply);
}

int32_t JMirror::AddToReplyQueue(std::unique_ptr<JDWPMessage> packet) const {
    Transport::Of(*m_vm).link->FileReply(std::move(packet));
    return JResult::SUCCESS;
}
