/*
 * Translates between numeric IDs and the big-endian bytes the packet reader and writer work on. ID
 * reads go through In::Id and ID writes through Out::Id, with a member pointer choosing the
 * reader's or writer's method for the kind of ID. Failed reads yield zero or empty values, which
 * lets a command do all its reads before it checks Ok().
 */
#include "tools/zsim/wire/packet_io.h"

#include <cstring>

namespace zsim {

// Bytes 01 02 with size 2 give 0x0102. Size 0 gives 0, and beyond 8 bytes the leading ones are
// shifted out.
uint64_t IdFromBytes(const uint8_t* bytes, int32_t size) {
    uint64_t id = 0;
    for (int32_t i = 0; i < size; ++i) id = (id << 8) | bytes[i];
    return id;
}

// Fills from the last byte back: 0x80000001 in 4 bytes is 80 00 00 01, in 8 it gets four leading
// zero bytes, and in 2 only 00 01 is left.
void IdToBytes(uint64_t id, int32_t size, uint8_t* bytes) {
    for (int32_t i = size - 1; i >= 0; --i, id >>= 8) bytes[i] = static_cast<uint8_t>(id);
}

uint8_t In::Byte() {
    uint8_t value = 0;
    m_reader.ReadByte(&value);
    return value;
}

int32_t In::Int() {
    int32_t value = 0;
    m_reader.ReadInt(&value);
    return value;
}

int64_t In::Long() {
    int64_t value = 0;
    m_reader.ReadLong(&value);
    return value;
}

std::string In::String() {
    std::string text;
    m_reader.ReadUtf8(&text);
    return text;
}

uint64_t In::Id(ReadId read) {
    uint8_t bytes[zjdwp::kMaxIdSize] = {};
    // The distance the reader moves is the ID's width, so this class need not know the sizes
    // itself.
    const int32_t before = m_reader.Position();
    if ((m_reader.*read)(bytes) != 0) return 0;
    return IdFromBytes(bytes, m_reader.Position() - before);
}

uint64_t In::Object() {
    return Id(&JDWPReader::ReadObjectID);
}
uint64_t In::Type() {
    return Id(&JDWPReader::ReadRefTypID);
}
uint64_t In::Method() {
    return Id(&JDWPReader::ReadMethodID);
}
uint64_t In::Field() {
    return Id(&JDWPReader::ReadFieldID);
}
uint64_t In::Frame() {
    return Id(&JDWPReader::ReadFrameID);
}

WireLocation In::Location() {
    WireLocation location;
    // Separate statements fix the order of the reads, which must mirror Out::Location.
    location.typeTag = Byte();
    location.type = Type();
    location.method = Method();
    location.index = Long();
    return location;
}

zjdwp::WireValue In::Value(uint8_t tag) {
    zjdwp::WireValue value;
    if (m_reader.ReadValue(tag, &value) != 0) return zjdwp::WireValue{};
    return value;
}

void Out::Id(WriteId write, int32_t size, uint64_t id) {
    uint8_t bytes[zjdwp::kMaxIdSize] = {};
    // A refused width skips the conversion, whose loop would index the buffer by it; the writer is
    // still called, with zero bytes.
    if (zjdwp::IsUsableIdSize(size)) IdToBytes(id, size, bytes);
    (m_writer.*write)(bytes);
}

void Out::Object(uint64_t id) {
    Id(&JDWPWriter::WriteObjectID, m_sizes.object.load(std::memory_order_relaxed), id);
}
void Out::Type(uint64_t id) {
    Id(&JDWPWriter::WriteRefTypID, m_sizes.refType.load(std::memory_order_relaxed), id);
}
void Out::Method(uint64_t id) {
    Id(&JDWPWriter::WriteMethodID, m_sizes.method.load(std::memory_order_relaxed), id);
}
void Out::Field(uint64_t id) {
    Id(&JDWPWriter::WriteFieldID, m_sizes.field.load(std::memory_order_relaxed), id);
}
void Out::Frame(uint64_t id) {
    Id(&JDWPWriter::WriteFrameID, m_sizes.frame.load(std::memory_order_relaxed), id);
}

void Out::Location(const WireLocation& location) {
    Byte(location.typeTag);
    Type(location.type);
    Method(location.method);
    Long(location.index);
}

}  // namespace zsim
