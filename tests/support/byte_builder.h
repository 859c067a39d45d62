// Packet bodies as the debuggee sees them: written and read big-endian, with IDs of the announced widths.
// The fake debuggee's own encoding, kept apart from the library's packet classes so that each checks the
// other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zjdwp::test {

// ID widths in bytes, in the order of the VirtualMachine.IDSizes reply.
struct IdSizes {
    int field = 8;
    int method = 8;
    int object = 8;
    int refType = 8;
    int frame = 8;
};

// A code location as it crosses the wire: type tag, class ID, method ID, code index.
struct WireLocation {
    uint8_t typeTag = 0;
    uint64_t classID = 0;
    uint64_t methodID = 0;
    int64_t index = 0;

    bool operator==(const WireLocation& other) const {
        return typeTag == other.typeTag && classID == other.classID && methodID == other.methodID &&
               index == other.index;
    }
    bool operator!=(const WireLocation& other) const { return !(*this == other); }
};

// Builds reply and event bodies.
class ByteBuilder {
  public:
    explicit ByteBuilder(IdSizes sizes = {});

    ByteBuilder& U8(uint8_t value);
    ByteBuilder& Bool(bool value);
    ByteBuilder& I16(int16_t value);
    ByteBuilder& I32(int32_t value);
    ByteBuilder& I64(int64_t value);
    // A JDWP string: int32 byte count, then the bytes, no terminator.
    ByteBuilder& String(std::string_view utf8);

    ByteBuilder& ObjectID(uint64_t id) { return Id(id, m_sizes.object); }
    ByteBuilder& RefTypeID(uint64_t id) { return Id(id, m_sizes.refType); }
    ByteBuilder& MethodID(uint64_t id) { return Id(id, m_sizes.method); }
    ByteBuilder& FieldID(uint64_t id) { return Id(id, m_sizes.field); }
    ByteBuilder& FrameID(uint64_t id) { return Id(id, m_sizes.frame); }
    // The low `size` bytes of value, big-endian; sizes above 8 are padded with leading zeros, 0 or less
    // writes nothing (a debuggee may announce any width, and tests of refusal need the odd ones).
    ByteBuilder& Id(uint64_t value, int size);
    ByteBuilder& Location(uint8_t typeTag, uint64_t classID, uint64_t methodID, int64_t index);
    ByteBuilder& Location(const WireLocation& location);

    ByteBuilder& Raw(std::initializer_list<uint8_t> bytes);
    ByteBuilder& Raw(const std::vector<uint8_t>& bytes);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }
    const IdSizes& Sizes() const { return m_sizes; }

  private:
    ByteBuilder& BigEndian(uint64_t value, int size);

    IdSizes m_sizes;
    std::vector<uint8_t> m_bytes;
};

// Takes command data apart in tests. Every read is bounds-checked: a read that would pass the end returns
// nothing, consumes nothing, and so does every read after it (the failure sticks, so a test may check
// Failed() once after a group of reads).
class ByteReader {
  public:
    // Keeps its own copy, so that reading Commands()[i].data of a temporary list is safe.
    explicit ByteReader(std::vector<uint8_t> bytes, IdSizes sizes = {});

    std::optional<uint8_t> U8();
    std::optional<bool> Bool();
    std::optional<int16_t> I16();
    std::optional<int32_t> I32();
    std::optional<int64_t> I64();
    // A negative count fails like a short one.
    std::optional<std::string> String();

    std::optional<uint64_t> ObjectID() { return Id(m_sizes.object); }
    std::optional<uint64_t> RefTypeID() { return Id(m_sizes.refType); }
    std::optional<uint64_t> MethodID() { return Id(m_sizes.method); }
    std::optional<uint64_t> FieldID() { return Id(m_sizes.field); }
    std::optional<uint64_t> FrameID() { return Id(m_sizes.frame); }
    // An ID of `size` bytes, 0 to 8; a wider one fails, as it cannot be held.
    std::optional<uint64_t> Id(int size);
    std::optional<WireLocation> Location();
    std::optional<std::vector<uint8_t>> Raw(size_t count);

    size_t Remaining() const { return m_bytes.size() - m_position; }
    bool AtEnd() const { return Remaining() == 0; }
    bool Failed() const { return m_failed; }

  private:
    std::optional<uint64_t> BigEndian(size_t count);

    std::vector<uint8_t> m_bytes;
    IdSizes m_sizes;
    size_t m_position = 0;
    bool m_failed = false;
};

}  // namespace zjdwp::test
