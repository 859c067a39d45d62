// Reading a command and writing its answer with the project's packet reader and writer, IDs as numbers:
// zsim's IDs are plain counters, written in the width it announced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/id_sizes.h"
#include "core/packet.h"
#include "core/packet_reader.h"
#include "core/packet_writer.h"
#include "core/wire_value.h"

namespace zsim {

// A code location as the wire carries it.
struct WireLocation {
    uint8_t typeTag = 1;
    uint64_t type = 0;
    uint64_t method = 0;
    int64_t index = 0;
};

// Reads in wire order. A read past the packet answers 0 and leaves the reader failed: a command checks
// Ok() once, after its reads.
class In {
  public:
    In(const zjdwp::IdSizes& sizes, const JDWPMessage& packet) : m_reader(&sizes, &packet) {}

    uint8_t Byte();
    bool Boolean() { return Byte() != 0; }
    int32_t Int();
    int64_t Long();
    std::string String();
    uint64_t Object();
    uint64_t Type();
    uint64_t Method();
    uint64_t Field();
    uint64_t Frame();
    WireLocation Location();
    // A value after its tag, in the width the tag names.
    zjdwp::WireValue Value(uint8_t tag);
    zjdwp::WireValue TaggedValue() { return Value(Byte()); }

    bool Ok() const { return m_reader.Result() == 0; }
    int32_t Remaining() const { return m_reader.Remaining(); }

  private:
    using ReadId = int32_t (JDWPReader::*)(uint8_t*);
    uint64_t Id(ReadId read);

    JDWPReader m_reader;
};

// Writes in wire order; a failure is kept and answered by Result().
class Out {
  public:
    Out(const zjdwp::IdSizes& sizes, JDWPMessage& packet) : m_writer(&sizes, &packet), m_sizes(sizes) {}

    void Byte(uint8_t value) { m_writer.WriteByte(value); }
    void Boolean(bool value) { m_writer.WriteByte(value ? 1 : 0); }
    void Int(int32_t value) { m_writer.WriteInt(value); }
    void Long(int64_t value) { m_writer.WriteLong(value); }
    void String(std::string_view text) { m_writer.WriteUtf8(text); }
    void Object(uint64_t id);
    void Type(uint64_t id);
    void Method(uint64_t id);
    void Field(uint64_t id);
    void Frame(uint64_t id);
    void Location(const WireLocation& location);
    void TaggedObject(uint8_t tag, uint64_t id) {
        Byte(tag);
        Object(id);
    }
    // The value's bits or ID as its tag says, without the tag.
    void Value(const zjdwp::WireValue& value) { m_writer.WriteValue(value); }

    int32_t Result() const { return m_writer.Result(); }

  private:
    using WriteId = int32_t (JDWPWriter::*)(const uint8_t*);
    void Id(WriteId write, int32_t size, uint64_t id);

    JDWPWriter m_writer;
    const zjdwp::IdSizes& m_sizes;
};

// An ID's leading `size` bytes hold it, big-endian; a number from them.
uint64_t IdFromBytes(const uint8_t* bytes, int32_t size);
void IdToBytes(uint64_t id, int32_t size, uint8_t* bytes);

}  // namespace zsim
