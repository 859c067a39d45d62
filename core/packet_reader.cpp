/*
 * Decodes a packet's body from big-endian bytes, moving one cursor through memory borrowed from
 * the message, which must stay alive and unchanged meanwhile. Reads test the bytes left with Has,
 * then move the cursor with Take; strings, locations and values are put together from these
 * smaller steps. The first failure stays in m_result and makes Has false, which stops later reads.
 * ID widths come from the mirror, or from the widths handed in at construction.
 */
#include "core/packet_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/byte_order.h"
#include "core/id_sizes.h"
#include "core/utf8.h"
#include "zjdwp/constants.h"
#include "zjdwp/mirror.h"

using namespace zjdwp;

JDWPReader::JDWPReader(const JMirror* mirror, const JDWPMessage* message)
    : m_mirror(mirror),
      m_data(message ? message->data.data() : nullptr),
      m_size(message ? static_cast<int32_t>(message->data.size()) : 0) {}

// Position() and Remaining() count within the part: for from 11 and to 20 the size is 9 and
// reading starts at 0. Nothing is checked here, so the message must not be null and 0 <= from <=
// to <= the data's size must hold.
JDWPReader::JDWPReader(const JMirror* mirror, const JDWPMessage* message, int32_t from, int32_t to)
    : m_mirror(mirror), m_data(message->data.data() + from), m_size(to - from) {}

JDWPReader::JDWPReader(const IdSizes* sizes, const JDWPMessage* message)
    : JDWPReader(static_cast<const JMirror*>(nullptr), message) {
    m_sizes = sizes;
}

int32_t JDWPReader::Fail() {
    // An earlier OUT_OF_MEMORY or INVALID_TAG is kept rather than turned into INTERNAL.
    if (m_result == 0) m_result = JDWPError::INTERNAL;
    return m_result;
}

// Makes no check itself: callers ask Has first, which also refuses a negative count that would
// move the cursor backwards.
const uint8_t* JDWPReader::Take(int32_t count) {
    const uint8_t* at = m_data + m_position;
    m_position += count;
    return at;
}

int32_t JDWPReader::ReadByte(uint8_t* value) {
    if (!Has(1)) return Fail();
    *value = *Take(1);
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadBoolean(bool* value) {
    if (!Has(1)) return Fail();
    *value = *Take(1) != 0;
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadInt(int32_t* value) {
    if (!Has(4)) return Fail();
    *value = static_cast<int32_t>(LoadBig32(Take(4)));
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadLong(int64_t* value) {
    if (!Has(8)) return Fail();
    *value = static_cast<int64_t>(LoadBig64(Take(8)));
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadString(wchar_t** text) {
    *text = nullptr;
    int32_t count = 0;
    if (int32_t result = ReadInt(&count)) return result;
    // Tested before the allocation, so a count beyond the packet's end never decides how much
    // memory is asked for.
    if (!Has(count)) return Fail();
    const uint8_t* bytes = Take(count);
    // Decoded straight into the text handed out, which needs no more units than there are bytes.
    const size_t room = static_cast<size_t>(count) + 1;
    auto* decoded = room <= SIZE_MAX / sizeof(wchar_t)
                        ? static_cast<wchar_t*>(std::malloc(room * sizeof(wchar_t)))
                        : nullptr;
    if (!decoded) {
        m_result = JDWPError::OUT_OF_MEMORY;
        return m_result;
    }
    const size_t units = DecodeUtf8Into(bytes, static_cast<size_t>(count), decoded);
    decoded[units] = L'\0';
    // Text beyond ASCII takes fewer units than bytes: the rest goes back.
    if (units + 1 < room) {
        // Three two-byte characters make room 7 but only 3 units, so the block shrinks to 4. When
        // realloc fails, the old block is still valid and is handed out as it is.
        if (auto* fitted = static_cast<wchar_t*>(std::realloc(decoded, (units + 1) * sizeof(wchar_t))))
            decoded = fitted;
    }
    *text = decoded;
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadUtf8(std::string* text) {
    int32_t count = 0;
    if (int32_t result = ReadInt(&count)) return result;
    if (!Has(count)) return Fail();
    const auto* bytes = reinterpret_cast<const char*>(Take(count));
    text->assign(bytes, static_cast<size_t>(count));
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadUtf8View(const uint8_t** bytes, int32_t* count) {
    int32_t length = 0;
    if (int32_t result = ReadInt(&length)) return result;
    if (!Has(length)) return Fail();
    *bytes = Take(length);
    *count = length;
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadRaw(int32_t count, const uint8_t** bytes) {
    if (!Has(count)) return Fail();
    *bytes = Take(count);
    return JResult::SUCCESS;
}

// The widths are found through the mirror once per packet, not once per ID.
const IdSizes& JDWPReader::Sizes() {
    if (!m_sizes) m_sizes = m_mirror->Sizes();
    return *m_sizes;
}

// Copies the ID in wire order without swapping bytes, as an ID is opaque; id needs room for size
// bytes.
int32_t JDWPReader::ReadID(uint8_t* id, int32_t size) {
    if (!IsUsableIdSize(size) || !Has(size)) return Fail();
    std::memcpy(id, Take(size), static_cast<size_t>(size));
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadFieldID(uint8_t* id) {
    return ReadID(id, Sizes().field.load(std::memory_order_relaxed));
}
int32_t JDWPReader::ReadMethodID(uint8_t* id) {
    return ReadID(id, Sizes().method.load(std::memory_order_relaxed));
}
int32_t JDWPReader::ReadObjectID(uint8_t* id) {
    return ReadID(id, Sizes().object.load(std::memory_order_relaxed));
}
int32_t JDWPReader::ReadRefTypID(uint8_t* id) {
    return ReadID(id, Sizes().refType.load(std::memory_order_relaxed));
}
int32_t JDWPReader::ReadFrameID(uint8_t* id) {
    return ReadID(id, Sizes().frame.load(std::memory_order_relaxed));
}

int32_t JDWPReader::ReadTaggedObjectID(uint8_t* tag, uint8_t* id) {
    if (int32_t result = ReadByte(tag)) return result;
    return ReadObjectID(id);
}

int32_t JDWPReader::ReadLocation(JDWPLocation** location) {
    *location = nullptr;
    auto read = std::make_unique<JDWPLocation>();
    // No result is tested in between: after a failure the remaining reads do nothing, and m_result
    // tells at the end. The unique_ptr then frees the half-filled location.
    ReadByte(&read->typeTag);
    ReadRefTypID(read->classID);
    ReadMethodID(read->methodID);
    ReadLong(&read->index);
    if (m_result) return m_result;
    *location = read.release();
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadBits(int32_t width, uint64_t* bits) {
    if (!Has(width)) return Fail();
    const uint8_t* at = Take(width);
    uint64_t read = 0;
    // The first byte ends up highest: 01 2C gives 300. Nothing is sign-extended, so a single FF
    // gives 255.
    for (int32_t i = 0; i < width; ++i) read = (read << 8) | at[i];
    *bits = read;
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadValue(uint8_t tag, WireValue* value) {
    // Needed because the unknown-tag branch below sets m_result directly and would otherwise
    // replace an earlier failure.
    if (m_result) return m_result;
    WireValue read;
    read.tag = tag;
    if (IsObjectTag(tag)) {
        if (int32_t result = ReadObjectID(read.objectID)) return result;
    } else {
        const int32_t width = PrimitiveWidth(tag);
        if (width < 0) {
            m_result = JDWPError::INVALID_TAG;
            return m_result;
        }
        if (int32_t result = ReadBits(width, &read.bits)) return result;
    }
    *value = read;
    return JResult::SUCCESS;
}

int32_t JDWPReader::ReadTaggedValue(WireValue* value) {
    uint8_t tag = 0;
    if (int32_t result = ReadByte(&tag)) return result;
    return ReadValue(tag, value);
}

int32_t JDWPReader::ReadCount(int32_t* count) {
    int32_t read = 0;
    if (int32_t result = ReadInt(&read)) return result;
    // Zero is a valid, empty list. A count too large for the packet passes here, and ReadList ends
    // at the first entry that fails for want of bytes.
    if (read < 0) return Fail();
    *count = read;
    return JResult::SUCCESS;
}

int32_t JDWPReader::SkipInt() {
    if (!Has(4)) return Fail();
    Take(4);
    return JResult::SUCCESS;
}

int32_t JDWPReader::SkipString() {
    int32_t count = 0;
    if (int32_t result = ReadInt(&count)) return result;
    if (!Has(count)) return Fail();
    Take(count);
    return JResult::SUCCESS;
}
