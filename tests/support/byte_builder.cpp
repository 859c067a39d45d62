/*
 * Writes and reads big-endian packet fields for the tests. On the writing side the wider integers
 * and the IDs go through one shift loop, and each call returns the builder, so a body is written
 * as one chain in wire order. On the reading side a cursor moves over the reader's own bytes, and
 * a read past the end sets a failure flag that nothing here clears. Both sides take their ID
 * widths from the IdSizes given at construction, so writer and reader need equal widths for the
 * fields to line up.
 */
#include "tests/support/byte_builder.h"

#include <utility>

namespace zjdwp::test {

ByteBuilder::ByteBuilder(IdSizes sizes) : m_sizes(sizes) {}

ByteBuilder& ByteBuilder::BigEndian(uint64_t value, int size) {
    // Starts at the top byte: size 2 gives shifts 8 and 0, so 0x1234 goes out as 12 34. The size
    // must not exceed 8, since shifting a 64-bit value by 64 or more is undefined.
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        m_bytes.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
}

ByteBuilder& ByteBuilder::U8(uint8_t value) {
    m_bytes.push_back(value);
    return *this;
}

ByteBuilder& ByteBuilder::Bool(bool value) {
    return U8(value ? 1 : 0);
}

ByteBuilder& ByteBuilder::I16(int16_t value) {
    // Going through the unsigned type of the same width keeps the bit pattern: -2 becomes 0xFFFE
    // and is written FF FE.
    return BigEndian(static_cast<uint16_t>(value), 2);
}

ByteBuilder& ByteBuilder::I32(int32_t value) {
    return BigEndian(static_cast<uint32_t>(value), 4);
}

ByteBuilder& ByteBuilder::I64(int64_t value) {
    return BigEndian(static_cast<uint64_t>(value), 8);
}

ByteBuilder& ByteBuilder::String(std::string_view utf8) {
    I32(static_cast<int32_t>(utf8.size()));
    m_bytes.insert(m_bytes.end(), utf8.begin(), utf8.end());
    return *this;
}

ByteBuilder& ByteBuilder::Id(uint64_t value, int size) {
    // Size 10 writes two zeros here and leaves 8 for BigEndian, which keeps its shifts below 64.
    for (; size > 8; --size) m_bytes.push_back(0);
    return BigEndian(value, size);
}

ByteBuilder& ByteBuilder::Location(uint8_t typeTag, uint64_t classID, uint64_t methodID, int64_t index) {
    return U8(typeTag).RefTypeID(classID).MethodID(methodID).I64(index);
}

ByteBuilder& ByteBuilder::Location(const WireLocation& location) {
    return Location(location.typeTag, location.classID, location.methodID, location.index);
}

ByteBuilder& ByteBuilder::Raw(std::initializer_list<uint8_t> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteBuilder& ByteBuilder::Raw(const std::vector<uint8_t>& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteReader::ByteReader(std::vector<uint8_t> bytes, IdSizes sizes)
    : m_bytes(std::move(bytes)), m_sizes(sizes) {}

std::optional<uint64_t> ByteReader::BigEndian(size_t count) {
    // Comparing with Remaining() instead of adding count to the position cannot overflow, however
    // large count is.
    if (m_failed || count > Remaining()) {
        m_failed = true;
        return std::nullopt;
    }
    uint64_t value = 0;
    // Bytes 01 02 give 1, then 0x0102 = 258. A count of 0 yields 0 and moves nothing.
    for (size_t i = 0; i < count; ++i) value = (value << 8) | m_bytes[m_position++];
    return value;
}

std::optional<uint8_t> ByteReader::U8() {
    const auto value = BigEndian(1);
    if (!value) return std::nullopt;
    return static_cast<uint8_t>(*value);
}

std::optional<bool> ByteReader::Bool() {
    const auto value = U8();
    if (!value) return std::nullopt;
    return *value != 0;
}

std::optional<int16_t> ByteReader::I16() {
    const auto value = BigEndian(2);
    if (!value) return std::nullopt;
    return static_cast<int16_t>(static_cast<uint16_t>(*value));
}

std::optional<int32_t> ByteReader::I32() {
    const auto value = BigEndian(4);
    if (!value) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(*value));
}

std::optional<int64_t> ByteReader::I64() {
    const auto value = BigEndian(8);
    if (!value) return std::nullopt;
    return static_cast<int64_t>(*value);
}

std::optional<std::string> ByteReader::String() {
    // Kept from before the count, so that a text cut short also gives back the 4 count bytes
    // already read.
    const size_t start = m_position;
    const auto count = I32();
    if (!count) return std::nullopt;
    if (*count < 0 || static_cast<size_t>(*count) > Remaining()) {
        m_position = start;
        m_failed = true;
        return std::nullopt;
    }
    std::string text(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position),
                     m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position + static_cast<size_t>(*count)));
    m_position += static_cast<size_t>(*count);
    return text;
}

std::optional<uint64_t> ByteReader::Id(int size) {
    // Refused before the cast, where a negative size would turn into a huge count.
    if (size < 0 || size > 8) {
        m_failed = true;
        return std::nullopt;
    }
    return BigEndian(static_cast<size_t>(size));
}

std::optional<WireLocation> ByteReader::Location() {
    const size_t start = m_position;
    WireLocation location;
    // These reads need no check of their own: once one fails, the later ones return nothing, so
    // m_failed answers for all four before the optionals are dereferenced.
    const auto typeTag = U8();
    const auto classID = RefTypeID();
    const auto methodID = MethodID();
    const auto index = I64();
    // With 8-byte IDs a location takes 25 bytes. If only 20 remain, the first three reads use 17
    // and the index fails, so the position has to go back.
    if (m_failed) {
        m_position = start;
        return std::nullopt;
    }
    location.typeTag = *typeTag;
    location.classID = *classID;
    location.methodID = *methodID;
    location.index = *index;
    return location;
}

std::optional<std::vector<uint8_t>> ByteReader::Raw(size_t count) {
    if (m_failed || count > Remaining()) {
        m_failed = true;
        return std::nullopt;
    }
    const auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position);
    m_position += count;
    return std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(count));
}

}  // namespace zjdwp::test
