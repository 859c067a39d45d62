// Appends a command's data to its packet: with the reader, the only code that knows byte order and ID widths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/packet.h"
#include "core/wire_value.h"
#include "zjdwp/wire.h"

class JMirror;
namespace zjdwp {
struct IdSizes;
}  // namespace zjdwp

// Every primitive returns SUCCESS or OUT_OF_MEMORY (nothing appended); ID writes answer INTERNAL while the
// debuggee has not announced a usable width for that kind of ID. The writer keeps its first failure: after
// one, every further write appends nothing and answers it again, and the command that owns the writer answers
// it instead of sending. A command body writes its arguments one after the other and tests nothing.
class JDWPWriter {
  public:
    // Over an EventRequest.Set packet the writer reserves the 6-byte prefix (event kind, suspend policy,
    // modifier count) that the request fills in at the end.
    JDWPWriter(const JMirror* mirror, JDWPMessage* message);
    // With the ID widths given directly, for a side that announces them itself (the simulated debuggee).
    JDWPWriter(const zjdwp::IdSizes* sizes, JDWPMessage* message);
    JDWPWriter(const JDWPWriter&) = delete;
    JDWPWriter& operator=(const JDWPWriter&) = delete;

    int32_t WriteByte(uint8_t value);
    int32_t WriteInt(int32_t value);
    int32_t WriteLong(int64_t value);
    // int32 byte count of the UTF-8 form, then the bytes. An empty text answers INTERNAL.
    int32_t WriteString(const wchar_t* text);
    // UTF-8 bytes as they are, the empty string included (a debuggee's answers may hold one).
    int32_t WriteUtf8(std::string_view text);
    int32_t WriteFieldID(const uint8_t* id);
    int32_t WriteMethodID(const uint8_t* id);
    int32_t WriteObjectID(const uint8_t* id);
    int32_t WriteFrameID(const uint8_t* id);
    int32_t WriteRefTypID(const uint8_t* id);
    int32_t WriteLocation(const JDWPLocation* location);
    // The value in the width its tag names, without the tag (SetValues takes its values so); INVALID_TAG for
    // a tag of no known width.
    int32_t WriteValue(const zjdwp::WireValue& value);
    // The tag, then the value.
    int32_t WriteTaggedValue(const zjdwp::WireValue& value);

    // The EventRequest.Set prefix.
    int32_t SetEventKind(uint8_t kind);
    int32_t SetSuspendPolicy(uint8_t policy);
    int32_t SetModifierCount(int32_t count);

    size_t Capacity() const { return m_message->data.capacity(); }
    // SUCCESS, or the first failure of a write.
    int32_t Result() const { return m_result; }

  private:
    static constexpr size_t kGrowth = 256;
    static constexpr size_t kEventRequestPrefix = 6;

    // Keeps the first failure and answers it.
    int32_t Fail(int32_t result);
    int32_t Append(const void* bytes, size_t count);
    int32_t WriteID(const uint8_t* id, int32_t size);
    const zjdwp::IdSizes& Sizes();

    const JMirror* m_mirror;
    JDWPMessage* m_message;
    const zjdwp::IdSizes* m_sizes = nullptr;
    int32_t m_result = 0;
};
