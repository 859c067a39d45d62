// Takes a reply or event packet apart: with the writer, the only code that knows byte order and ID widths.
#pragma once

#include <cstdint>
#include <string>

#include "core/packet.h"
#include "core/wire_value.h"
#include "zjdwp/wire.h"

class JMirror;
namespace zjdwp {
struct IdSizes;
}  // namespace zjdwp

// Every read answers SUCCESS or INTERNAL when the packet holds too few unread bytes (nothing is then
// consumed). The reader also keeps its first failure: after one, every further read fails the same way
// without touching its output, so a command can do a group of reads and test Result() once.
class JDWPReader {
  public:
    JDWPReader(const JMirror* mirror, const JDWPMessage* message);
    // With the ID widths given directly, for a side that announces them itself (the simulated debuggee).
    JDWPReader(const zjdwp::IdSizes* sizes, const JDWPMessage* message);
    // The bytes [from, to) of the message's data alone, as if they were all of it: a part of a reply that is
    // still arriving.
    JDWPReader(const JMirror* mirror, const JDWPMessage* message, int32_t from, int32_t to);
    JDWPReader(const JDWPReader&) = delete;
    JDWPReader& operator=(const JDWPReader&) = delete;

    int32_t ReadByte(uint8_t* value);
    int32_t ReadBoolean(bool* value);
    int32_t ReadInt(int32_t* value);
    int32_t ReadLong(int64_t* value);
    // A new malloc'd, zero-terminated text that the caller frees; *text is null on failure. The count is
    // consumed even when its bytes are missing.
    int32_t ReadString(wchar_t** text);
    // The string's UTF-8 bytes as they came, unchecked.
    int32_t ReadUtf8(std::string* text);
    // The same without a copy: *bytes points into the packet, which must outlive its use.
    int32_t ReadUtf8View(const uint8_t** bytes, int32_t* count);
    // The next `count` bytes as they are, without a copy (*bytes points into the packet): for a reader of a
    // fixed layout that takes several fields apart at once after one check.
    int32_t ReadRaw(int32_t count, const uint8_t** bytes);
    int32_t ReadFieldID(uint8_t* id);
    int32_t ReadMethodID(uint8_t* id);
    int32_t ReadObjectID(uint8_t* id);
    int32_t ReadRefTypID(uint8_t* id);
    int32_t ReadFrameID(uint8_t* id);
    int32_t ReadTaggedObjectID(uint8_t* tag, uint8_t* id);
    // A new location that the caller deletes; null on failure.
    int32_t ReadLocation(JDWPLocation** location);
    // A value of the tag's width after a tag read already: INVALID_TAG (500) for a tag of no known width,
    // which leaves the rest of the packet unreadable.
    int32_t ReadValue(uint8_t tag, zjdwp::WireValue* value);
    // A tag, then its value.
    int32_t ReadTaggedValue(zjdwp::WireValue* value);
    int32_t SkipInt();
    int32_t SkipString();

    // A count, then as many entries, each read by `entry()`, which answers SUCCESS or the failure that ends
    // the list. A negative count is a malformed packet: INTERNAL, and no entry is read.
    template <class Entry>
    int32_t ReadList(Entry&& entry) {
        int32_t count = 0;
        if (int32_t result = ReadCount(&count)) return result;
        for (int32_t i = 0; i < count; ++i)
            if (int32_t result = entry()) return result;
        return JResult::SUCCESS;
    }
    // The count of a list: INTERNAL for a negative one.
    int32_t ReadCount(int32_t* count);

    int32_t Result() const { return m_result; }
    int32_t Remaining() const { return m_size - m_position; }
    int32_t Position() const { return m_position; }

  private:
    int32_t ReadBits(int32_t width, uint64_t* bits);
    bool Has(int32_t count) const { return m_result == 0 && count >= 0 && Remaining() >= count; }
    int32_t Fail();
    const uint8_t* Take(int32_t count);
    int32_t ReadID(uint8_t* id, int32_t size);
    const zjdwp::IdSizes& Sizes();

    const JMirror* m_mirror;
    const uint8_t* m_data;
    int32_t m_size;
    int32_t m_position = 0;
    int32_t m_result = 0;
    const zjdwp::IdSizes* m_sizes = nullptr;
};
