/*
 * Builds a packet's body by appending big-endian fields to the message's data, and keeps the
 * message's length in step with it. The field writes end in Append, where the first failure, kept
 * in m_result, blocks the appends after it. For EventRequest.Set the constructor lays out a fixed
 * prefix first, which the three setters at the end fill in place, before or after the modifiers
 * are appended.
 */
#include "core/packet_writer.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "core/byte_order.h"
#include "core/id_sizes.h"
#include "core/utf8.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/mirror.h"

using namespace zjdwp;

JDWPWriter::JDWPWriter(const JMirror* mirror, JDWPMessage* message) : m_mirror(mirror), m_message(message) {
    // The prefix is zeroed room for the event kind, the suspend policy and the modifier count,
    // which may be known only after the modifiers are written. A body that already holds data is
    // left alone, so a second writer on the message continues it.
    if (message->commandSet == JEventRequest::CmdSet && message->command == JEventRequest::Cmd_Set &&
        message->data.empty()) {
        message->data.reserve(std::max(message->data.capacity(), kEventRequestPrefix));
        message->data.resize(kEventRequestPrefix, 0);
        message->length = kHeaderSize + static_cast<int32_t>(kEventRequestPrefix);
    }
}

JDWPWriter::JDWPWriter(const IdSizes* sizes, JDWPMessage* message)
    : JDWPWriter(static_cast<const JMirror*>(nullptr), message) {
    m_sizes = sizes;
}

int32_t JDWPWriter::Fail(int32_t result) {
    if (m_result == JResult::SUCCESS) m_result = result;
    return m_result;
}

// A full buffer of 1000 bytes that needs one more grows to 2000; one without capacity that needs
// 300 gets 300. After the reserve the insert has its room and does not allocate, so it can stand
// outside the try. The length changes only once the bytes are in.
int32_t JDWPWriter::Append(const void* bytes, size_t count) {
    if (m_result) return m_result;
    PacketBytes& data = m_message->data;
    try {
        // Steps of 256 bytes at least, and never less than the buffer already holds: a large body is then
        // moved a few times as it grows instead of once per 256 bytes.
        if (data.size() + count > data.capacity())
            data.reserve(data.capacity() + std::max({kGrowth, count, data.capacity()}));
    } catch (const std::bad_alloc&) {
        return Fail(JDWPError::OUT_OF_MEMORY);
    }
    const auto* first = static_cast<const uint8_t*>(bytes);
    data.insert(data.end(), first, first + count);
    m_message->length += static_cast<int32_t>(count);
    return JResult::SUCCESS;
}

int32_t JDWPWriter::WriteByte(uint8_t value) {
    return Append(&value, 1);
}

int32_t JDWPWriter::WriteInt(int32_t value) {
    uint8_t bytes[4];
    StoreBig32(bytes, static_cast<uint32_t>(value));
    return Append(bytes, sizeof bytes);
}

int32_t JDWPWriter::WriteLong(int64_t value) {
    uint8_t bytes[8];
    StoreBig64(bytes, static_cast<uint64_t>(value));
    return Append(bytes, sizeof bytes);
}

int32_t JDWPWriter::WriteString(const wchar_t* text) {
    if (m_result) return m_result;
    std::string utf8;
    try {
        if (text) utf8 = EncodeUtf8(text, std::wcslen(text));
    } catch (const std::bad_alloc&) {
        return Fail(JDWPError::OUT_OF_MEMORY);
    }
    // Null and empty text both end here as INTERNAL and write nothing; WriteUtf8, by contrast,
    // writes an empty text as a count of 0.
    if (utf8.empty()) return Fail(JDWPError::INTERNAL);
    // The 4 is the size of the count itself: length is an int32_t and must be able to hold the
    // count and the text.
    if (utf8.size() > static_cast<size_t>(INT32_MAX - m_message->length - 4))
        return Fail(JDWPError::OUT_OF_MEMORY);
    const int32_t lengthBefore = m_message->length;
    // The result needs no test: if the count fails, the Append below fails too and the body is cut
    // back to its earlier size.
    WriteInt(static_cast<int32_t>(utf8.size()));
    if (Append(utf8.data(), utf8.size()) != JResult::SUCCESS) {
        // Nothing of the string stays, not even its count.
        m_message->data.resize(static_cast<size_t>(lengthBefore - kHeaderSize));
        m_message->length = lengthBefore;
    }
    return m_result;
}

int32_t JDWPWriter::WriteUtf8(std::string_view text) {
    if (m_result) return m_result;
    if (text.size() > static_cast<size_t>(INT32_MAX - m_message->length - 4))
        return Fail(JDWPError::OUT_OF_MEMORY);
    WriteInt(static_cast<int32_t>(text.size()));
    return Append(text.data(), text.size());
}

// The widths are found through the mirror once per packet, not once per ID.
const IdSizes& JDWPWriter::Sizes() {
    if (!m_sizes) m_sizes = m_mirror->Sizes();
    return *m_sizes;
}

// Copies the ID's first size bytes unchanged, so id must hold at least the announced width.
int32_t JDWPWriter::WriteID(const uint8_t* id, int32_t size) {
    if (m_result) return m_result;
    if (!IsUsableIdSize(size)) return Fail(JDWPError::INTERNAL);
    return Append(id, static_cast<size_t>(size));
}

int32_t JDWPWriter::WriteFieldID(const uint8_t* id) {
    return WriteID(id, Sizes().field.load(std::memory_order_relaxed));
}
int32_t JDWPWriter::WriteMethodID(const uint8_t* id) {
    return WriteID(id, Sizes().method.load(std::memory_order_relaxed));
}
int32_t JDWPWriter::WriteObjectID(const uint8_t* id) {
    return WriteID(id, Sizes().object.load(std::memory_order_relaxed));
}
int32_t JDWPWriter::WriteFrameID(const uint8_t* id) {
    return WriteID(id, Sizes().frame.load(std::memory_order_relaxed));
}
int32_t JDWPWriter::WriteRefTypID(const uint8_t* id) {
    return WriteID(id, Sizes().refType.load(std::memory_order_relaxed));
}

int32_t JDWPWriter::WriteLocation(const JDWPLocation* location) {
    if (m_result) return m_result;
    const int32_t classSize = Sizes().refType.load(std::memory_order_relaxed);
    const int32_t methodSize = Sizes().method.load(std::memory_order_relaxed);
    if (!IsUsableIdSize(classSize) || !IsUsableIdSize(methodSize)) return Fail(JDWPError::INTERNAL);
    // Built whole first so that a failure appends nothing.
    uint8_t bytes[1 + 2 * kMaxIdSize + 8];
    size_t at = 0;
    bytes[at++] = location->typeTag;
    std::memcpy(bytes + at, location->classID, static_cast<size_t>(classSize));
    at += static_cast<size_t>(classSize);
    std::memcpy(bytes + at, location->methodID, static_cast<size_t>(methodSize));
    at += static_cast<size_t>(methodSize);
    // With 8-byte IDs the index starts at 17, and 25 bytes are appended at once.
    StoreBig64(bytes + at, static_cast<uint64_t>(location->index));
    return Append(bytes, at + 8);
}

int32_t JDWPWriter::WriteValue(const WireValue& value) {
    if (IsObjectTag(value.tag)) return WriteObjectID(value.objectID);
    const int32_t width = PrimitiveWidth(value.tag);
    if (width < 0) return Fail(JDWPError::INVALID_TAG);
    uint8_t bytes[8];
    uint64_t bits = value.bits;
    // Fills from the last byte backwards: width 2 and bits 300 give 01 2C. Bits above the width
    // are dropped.
    for (int32_t i = width - 1; i >= 0; --i, bits >>= 8) bytes[i] = static_cast<uint8_t>(bits);
    return Append(bytes, static_cast<size_t>(width));
}

int32_t JDWPWriter::WriteTaggedValue(const WireValue& value) {
    // The tag goes only with a value that can follow it.
    if (!IsObjectTag(value.tag) && PrimitiveWidth(value.tag) < 0) return Fail(JDWPError::INVALID_TAG);
    WriteByte(value.tag);
    return WriteValue(value);
}

// Overwrites byte 0 of the prefix and leaves the length as it is. Only the body's size is tested,
// so the setters belong on a message whose prefix the constructor laid out; in another, they would
// replace body bytes.
int32_t JDWPWriter::SetEventKind(uint8_t kind) {
    if (m_message->data.size() >= kEventRequestPrefix) m_message->data[0] = kind;
    return JResult::SUCCESS;
}

int32_t JDWPWriter::SetSuspendPolicy(uint8_t policy) {
    if (m_message->data.size() >= kEventRequestPrefix) m_message->data[1] = policy;
    return JResult::SUCCESS;
}

// The count stands in bytes 2 to 5, so 3 becomes 00 00 00 03. It is not derived from the
// modifiers: the caller must give the number it appended.
int32_t JDWPWriter::SetModifierCount(int32_t count) {
    if (m_message->data.size() >= kEventRequestPrefix)
        StoreBig32(m_message->data.data() + 2, static_cast<uint32_t>(count));
    return JResult::SUCCESS;
}
