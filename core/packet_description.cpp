/*
 * Appends a readable account of a JDWP packet to a string: direction, command or reply, id,
 * command name, length, and the body field by field. A reply's header does not name its command,
 * so each command that expects an answer is noted by id under its direction, and a reply is looked
 * up under the opposite one. The command found selects a layout, a string of name:type fields,
 * which a recursive walker follows through a JDWPReader. A body that does not fit is shown in
 * hexadecimal instead. ID widths are given by the caller or learned from an IDSizes reply, so
 * packets must be described in the order they passed.
 */
#include "core/packet_description.h"

#include <cstdio>
#include <cstring>

#include "core/byte_order.h"
#include "core/packet_layouts.h"
#include "core/packet_reader.h"
#include "core/utf8.h"
#include "core/wire_value.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/protocol.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

namespace {

// Turns each row of a name list into a case that returns the row's name as text, so a row added to
// the list shows up here by itself. Two rows with one number would not compile.
#define ZJDWP_NAME_CASE(name, number) \
    case number:                      \
        return #name;

// Null means that the number has no row. AppendNamed then writes the number, so an unknown kind
// still shows; the other name functions here keep to the same rule.
const char* ModifierKindName(uint8_t kind) {
    switch (kind) {
        ZJDWP_MODIFIER_KINDS(ZJDWP_NAME_CASE)
        default:
            return nullptr;
    }
}

const char* TypeTagName(uint8_t tag) {
    switch (tag) {
        ZJDWP_TYPE_TAGS(ZJDWP_NAME_CASE)
        default:
            return nullptr;
    }
}

#undef ZJDWP_NAME_CASE

const char* PolicyName(uint8_t policy) {
    switch (policy) {
        case JSuspendPolicy::NONE:
            return "NONE";
        case JSuspendPolicy::EVENT_THREAD:
            return "EVENT_THREAD";
        case JSuspendPolicy::ALL:
            return "ALL";
        default:
            return nullptr;
    }
}

// Takes an int32_t and not a byte, because Value reads step sizes and depths as four-byte numbers.
const char* StepSizeName(int32_t size) {
    switch (size) {
        case JStepSize::MIN:
            return "MIN";
        case JStepSize::LINE:
            return "LINE";
        default:
            return nullptr;
    }
}

// The shown names drop the constants' prefix: STEP_INTO is written as INTO.
const char* StepDepthName(int32_t depth) {
    switch (depth) {
        case JStepDepth::STEP_INTO:
            return "INTO";
        case JStepDepth::STEP_OVER:
            return "OVER";
        case JStepDepth::STEP_OUT:
            return "OUT";
        default:
            return nullptr;
    }
}

void AppendNumber(std::string* out, int64_t number) {
    // The longest number, -9223372036854775808, takes 20 characters and a terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(number));
    out->append(text);
}

// A name from a table, or the number when the table has no row for it.
void AppendNamed(std::string* out, const char* name, int64_t number) {
    if (name)
        out->append(name);
    else
        AppendNumber(out, number);
}

// A name of the protocol table as JProtocol hands it out (its rows are ASCII), or the number.
void AppendNamed(std::string* out, const wchar_t* name, int64_t number) {
    if (!name) return AppendNumber(out, number);
    for (; *name; ++name) out->push_back(static_cast<char>(*name));
}

// JDWP's own names of error codes: NONE for 0, "INVALID_SLOT (35)"; the number alone for a code with no row
// (the library's own codes among them).
void AppendError(std::string* out, int16_t code) {
    if (code == 0) {
        out->append("NONE");
        return;
    }
    // Codes from TRANSPORT_ERROR up are not looked up in the protocol's table, so they show as a
    // bare number.
    const wchar_t* name = code < JResult::TRANSPORT_ERROR ? JProtocol::ResultName(code) : nullptr;
    AppendNamed(out, name, code);
    // Without a name AppendNamed has written the number already; going on would give "35 (35)".
    if (!name) return;
    out->append(" (");
    AppendNumber(out, code);
    out->push_back(')');
}

// Two lower-case digits per byte, high half first: the byte 0x2a gives "2a". The string is grown
// once and then filled by index.
void AppendHex(std::string* out, const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    const size_t at = out->size();
    out->resize(at + 2 * count);
    for (size_t i = 0; i < count; ++i) {
        (*out)[at + 2 * i] = kDigits[bytes[i] >> 4];
        (*out)[at + 2 * i + 1] = kDigits[bytes[i] & 0xf];
    }
}

// Text as it came, quoted, with the quote, the backslash and control characters escaped; ill-formed UTF-8
// shows as U+FFFD.
void AppendQuoted(std::string* out, const uint8_t* bytes, size_t count) {
    const std::u32string text = DecodeUtf8As<char32_t>(bytes, count);
    out->push_back('"');
    size_t run = 0;  // where the characters not escaped begin
    // Runs one step past the end, where nothing counts as plain, so that the last run is written
    // too. For a"b the quote at 1 writes a and the escape and sets run to 2; the step at 3 writes
    // b and leaves the loop.
    for (size_t i = 0; i <= text.size(); ++i) {
        const char32_t c = i < text.size() ? text[i] : U'\0';
        const bool plain = i < text.size() && c >= 0x20 && c != 0x7f && c != U'"' && c != U'\\';
        if (plain) continue;
        out->append(EncodeUtf8As(text.data() + run, i - run));
        run = i + 1;
        // The end is told by the index, not by the character: a zero character inside the text
        // goes on to the switch and shows as \x00.
        if (i == text.size()) break;
        switch (c) {
            case U'"':
                out->append("\\\"");
                break;
            case U'\\':
                out->append("\\\\");
                break;
            case U'\n':
                out->append("\\n");
                break;
            case U'\r':
                out->append("\\r");
                break;
            case U'\t':
                out->append("\\t");
                break;
            default: {
                // Only control characters below 0x20 and 0x7f get here, so the text is four
                // characters, such as \x1f, and a terminator.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
                out->append(escaped);
            }
        }
    }
    out->push_back('"');
}

// Walks a body by its layout, writing "name=value" for each field. Stops at the first read that fails
// (the reader keeps it); the caller then shows the body in hexadecimal instead.
class BodyWalker {
  public:
    // The reader, the widths and the string are held by reference or pointer and must outlive the
    // walker. The reader is shared with AppendBody, which asks it afterwards what was left unread.
    BodyWalker(JDWPReader& in, const IdSizes& sizes, std::string* out)
        : m_in(in), m_sizes(sizes), m_out(out) {}

    // Covers both ways to fail: a read that the reader refused, and bytes that were read but
    // cannot be shown by the layout, which only m_failed records.
    bool Ok() const { return m_in.Result() == JResult::SUCCESS && !m_failed; }

    // The fields of a layout, separated by spaces.
    void Fields(const char* layout, size_t length) {
        // For "id:int name:string" the first round finds the colon at 2 and the type's end at 6,
        // writes id= and the number, and goes on at 6; the space there is skipped, and the next
        // field is written after a separating space.
        bool first = true;
        size_t at = 0;
        while (Ok() && at < length) {
            if (layout[at] == ' ') {
                ++at;
                continue;
            }
            const size_t nameEnd = Find(layout, length, at, ':');
            const size_t typeEnd = TypeEnd(layout, length, nameEnd + 1);
            if (!first) m_out->push_back(' ');
            first = false;
            // The name is written before its value is read, so a failing read leaves a
            // half-written field behind; AppendBody cuts it off.
            m_out->append(layout + at, nameEnd - at);
            m_out->push_back('=');
            Value(layout + nameEnd + 1, typeEnd - nameEnd - 1);
            at = typeEnd;
        }
    }

  private:
    static size_t Find(const char* layout, size_t length, size_t from, char wanted) {
        while (from < length && layout[from] != wanted) ++from;
        // Without a match this is `length`, so that a type at the end of a layout ends there.
        return from;
    }
    // A type runs to the next space, or past the bracket that closes its opening one.
    static size_t TypeEnd(const char* layout, size_t length, size_t from) {
        // Counts brackets so that spaces inside a list do not end its type. In "[a:int b:[c:int]]"
        // the depth goes 1, 2, 1, 0, and the result is 17, just past the last bracket.
        if (from < length && layout[from] == '[') {
            int depth = 0;
            for (size_t at = from; at < length; ++at) {
                if (layout[at] == '[') ++depth;
                if (layout[at] == ']' && --depth == 0) return at + 1;
            }
            return length;
        }
        return Find(layout, length, from, ' ');
    }
    // The type is a slice of the layout with no terminator of its own, so the lengths are compared
    // first. This also keeps "type" from matching the start of "typeTag".
    static bool Is(const char* type, size_t length, const char* name) {
        return std::strlen(name) == length && std::memcmp(type, name, length) == 0;
    }
    // Names each type that may hold an ID; "value" is one because its tag is not known until it is
    // read. A new type with an ID in it belongs here too. Lists need no entry, since Value checks
    // their inner types as it reaches them.
    static bool NeedsIdSizes(const char* type, size_t length) {
        for (const char* name : {"object", "type", "method", "field", "frame", "tagged", "value", "location",
                                 "region", "modifiers", "events"})
            if (Is(type, length, name)) return true;
        return false;
    }
    // Any space counts, also one inside a nested list: "x:[a:int b:int]" is a single field but is
    // still shown in braces.
    static bool HasOneField(const char* layout, size_t length) {
        for (size_t at = 0; at < length; ++at)
            if (layout[at] == ' ') return false;
        return true;
    }

    void Fail() { m_failed = true; }

    // `read` and `width` must be for the same kind of ID: the method decides how many bytes are
    // consumed, the width how many are shown. An eight-byte ID of 42 shows as 0x000000000000002a.
    void Id(int32_t (JDWPReader::*read)(uint8_t*), const std::atomic<int32_t>& width) {
        uint8_t id[8] = {};
        if ((m_in.*read)(id)) return;
        m_out->append("0x");
        AppendHex(m_out, id, static_cast<size_t>(width.load(std::memory_order_relaxed)));
    }

    // Narrowing to the tag's own width brings back the sign: the bits 0xff of a byte show as -1,
    // the bits 0xfffe of a short as -2.
    void Primitive(const WireValue& value) {
        switch (value.tag) {
            case JTag::BOOLEAN:
                m_out->append(value.bits ? "true" : "false");
                return;
            case JTag::BYTE:
                return AppendNumber(m_out, static_cast<int8_t>(value.bits));
            case JTag::SHORT:
                return AppendNumber(m_out, static_cast<int16_t>(value.bits));
            case JTag::INT:
                return AppendNumber(m_out, static_cast<int32_t>(value.bits));
            case JTag::LONG:
                return AppendNumber(m_out, static_cast<int64_t>(value.bits));
            // Shown by number, U+0041 for A, because a Java char is one UTF-16 unit and may be
            // half of a surrogate pair, which has no UTF-8 form.
            case JTag::CHAR: {
                char text[12];
                std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(value.bits));
                m_out->append(text);
                return;
            }
            case JTag::FLOAT: {
                // The low 32 bits are copied into a float as they are, not converted as a number:
                // 0x3fc00000 gives 1.5.
                const auto bits = static_cast<uint32_t>(value.bits);
                float number = 0;
                std::memcpy(&number, &bits, sizeof number);
                char text[32];
                // Nine significant digits tell any two floats apart, as the 17 below do for
                // doubles.
                std::snprintf(text, sizeof text, "%.9g", static_cast<double>(number));
                m_out->append(text);
                return;
            }
            case JTag::DOUBLE: {
                double number = 0;
                std::memcpy(&number, &value.bits, sizeof number);
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", number);
                m_out->append(text);
                return;
            }
            default:  // void: no bits
                return;
        }
    }

    // "INT 42", "OBJECT 0x000000000000002a", "TAG_VOID".
    void WireValueText(const WireValue& value) {
        AppendNamed(m_out, JProtocol::TagName(value.tag), value.tag);
        if (IsObjectTag(value.tag)) {
            m_out->append(" 0x");
            AppendHex(m_out, value.objectID,
                      static_cast<size_t>(m_sizes.object.load(std::memory_order_relaxed)));
        } else if (PrimitiveWidth(value.tag) > 0) {
            m_out->push_back(' ');
            Primitive(value);
        }
    }

    void TaggedValue() {
        WireValue value;
        if (m_in.ReadTaggedValue(&value) == JResult::SUCCESS) WireValueText(value);
    }

    // Unlike TaggedValue, reads an object ID after the tag whatever the tag is, since fields of
    // this type never carry a primitive.
    void TaggedObject() {
        uint8_t tag = 0;
        if (m_in.ReadByte(&tag)) return;
        WireValue value;
        value.tag = tag;
        if (m_in.ReadObjectID(value.objectID)) return;
        AppendNamed(m_out, JProtocol::TagName(tag), tag);
        m_out->append(" 0x");
        AppendHex(m_out, value.objectID, static_cast<size_t>(m_sizes.object.load(std::memory_order_relaxed)));
    }

    void Location() {
        uint8_t tag = 0;
        // The result can be left unchecked: a failure stays in the reader, Ok() is then false, and
        // AppendBody drops the whole text.
        m_in.ReadByte(&tag);
        m_out->push_back('(');
        AppendNamed(m_out, TypeTagName(tag), tag);
        m_out->push_back(' ');
        Id(&JDWPReader::ReadRefTypID, m_sizes.refType);
        m_out->push_back(' ');
        Id(&JDWPReader::ReadMethodID, m_sizes.method);
        int64_t index = 0;
        if (m_in.ReadLong(&index)) return;
        m_out->push_back(' ');
        AppendNumber(m_out, index);
        m_out->push_back(')');
    }

    void Bytes() {
        const uint8_t* bytes = nullptr;
        int32_t count = 0;
        // The same form as a string: a count, then the bytes.
        if (m_in.ReadUtf8View(&bytes, &count)) return;
        // The bytes 01 02 03 show as "3 bytes 010203".
        AppendNumber(m_out, count);
        m_out->append(" bytes ");
        AppendHex(m_out, bytes, static_cast<size_t>(count));
    }

    // The rest of the body: values written without their tags, of widths only their fields' types say.
    void Untagged() {
        // Takes everything still unread, so a field of this type has to be the last of its layout.
        const int32_t count = m_in.Remaining();
        AppendNumber(m_out, count);
        m_out->append(" bytes untagged ");
        uint8_t byte = 0;
        // Byte by byte through the reader, which alone knows where the packet ends.
        for (int32_t i = 0; i < count && m_in.ReadByte(&byte) == JResult::SUCCESS; ++i)
            AppendHex(m_out, &byte, 1);
    }

    // An array region: a tag, a count, then untagged values for a primitive tag or tagged ones otherwise.
    void Region() {
        uint8_t tag = 0;
        int32_t count = 0;
        if (m_in.ReadByte(&tag) || m_in.ReadCount(&count)) return;
        const bool primitive = !IsObjectTag(tag);
        // An unknown tag ends here as well as void: without a width there is no telling where the
        // next value begins.
        if (primitive && PrimitiveWidth(tag) <= 0) return Fail();  // no array holds voids
        AppendNamed(m_out, JProtocol::TagName(tag), tag);
        m_out->append(" [");
        // The count comes from the packet and may be far too large; the first read past the end
        // makes Ok() false and stops the loop. Two ints show as "INT [1, 2]", and a count of zero
        // as "INT []".
        for (int32_t i = 0; i < count && Ok(); ++i) {
            if (i) m_out->append(", ");
            if (primitive) {
                WireValue value;
                if (m_in.ReadValue(tag, &value) == JResult::SUCCESS) Primitive(value);
            } else {
                // In an array of objects each element brings its own tag, which may differ from
                // the region's leading one.
                TaggedValue();
            }
        }
        m_out->push_back(']');
    }

    // A count, then entries each led by a kind byte whose layout `layoutOf` gives: "[BREAKPOINT {...}]".
    void Kinded(const char* (*layoutOf)(uint8_t), void (*appendName)(std::string*, uint8_t)) {
        // `layoutOf` and `appendName` must speak of the same kind numbers. Since an entry's fields
        // go back through Fields, they may hold lists and locations like any other layout.
        int32_t count = 0;
        if (m_in.ReadCount(&count)) return;
        m_out->push_back('[');
        for (int32_t i = 0; i < count && Ok(); ++i) {
            uint8_t kind = 0;
            if (m_in.ReadByte(&kind)) break;
            const char* layout = layoutOf(kind);
            // An entry of unknown kind has an unknown length, so no later entry could be found:
            // the whole body is given up.
            if (!layout) return Fail();
            if (i) m_out->append(", ");
            appendName(m_out, kind);
            m_out->append(" {");
            Fields(layout, std::strlen(layout));
            m_out->push_back('}');
        }
        m_out->push_back(']');
    }

    // A count, then as many entries of the inner layout; an entry of one field shows its value alone.
    void List(const char* layout, size_t length) {
        int32_t count = 0;
        if (m_in.ReadCount(&count)) return;
        // With a bare layout such as "id:int" two entries show as [1, 2]; with "a:int b:int" each
        // one shows as {a=1 b=2}.
        const bool bare = HasOneField(layout, length);
        m_out->push_back('[');
        for (int32_t i = 0; i < count && Ok(); ++i) {
            // Needed because an entry can succeed without reading: an untagged field with nothing
            // left takes no bytes, and a large count would then go on writing empty entries.
            const int32_t before = m_in.Position();
            if (i) m_out->append(", ");
            if (bare) {
                const size_t colon = Find(layout, length, 0, ':');
                Value(layout + colon + 1, length - colon - 1);
            } else {
                m_out->push_back('{');
                Fields(layout, length);
                m_out->push_back('}');
            }
            // Every entry takes bytes: a count cannot make more entries than the packet holds.
            if (m_in.Position() == before) Fail();
        }
        m_out->push_back(']');
    }

    void Value(const char* type, size_t length) {
        // Hands List what is between the brackets: one character is skipped at the front, and the
        // length loses two.
        if (length >= 2 && type[0] == '[') return List(type + 1, length - 2);
        // Without the widths, nothing after an ID can be found.
        if (NeedsIdSizes(type, length) && !m_sizes.known.load(std::memory_order_relaxed)) return Fail();
        uint8_t byte = 0;
        int32_t number = 0;
        if (Is(type, length, "byte")) {
            // Shown unsigned, 0 to 255, whereas a value tagged BYTE is shown signed by Primitive.
            if (m_in.ReadByte(&byte) == JResult::SUCCESS) AppendNumber(m_out, byte);
        } else if (Is(type, length, "bool")) {
            if (m_in.ReadByte(&byte) == JResult::SUCCESS) m_out->append(byte ? "true" : "false");
        } else if (Is(type, length, "int")) {
            if (m_in.ReadInt(&number) == JResult::SUCCESS) AppendNumber(m_out, number);
        } else if (Is(type, length, "long")) {
            int64_t wide = 0;
            if (m_in.ReadLong(&wide) == JResult::SUCCESS) AppendNumber(m_out, wide);
        } else if (Is(type, length, "string")) {
            const uint8_t* bytes = nullptr;
            int32_t count = 0;
            if (m_in.ReadUtf8View(&bytes, &count) == JResult::SUCCESS)
                AppendQuoted(m_out, bytes, static_cast<size_t>(count));
        } else if (Is(type, length, "object")) {
            Id(&JDWPReader::ReadObjectID, m_sizes.object);
        } else if (Is(type, length, "type")) {
            Id(&JDWPReader::ReadRefTypID, m_sizes.refType);
        } else if (Is(type, length, "method")) {
            Id(&JDWPReader::ReadMethodID, m_sizes.method);
        } else if (Is(type, length, "field")) {
            Id(&JDWPReader::ReadFieldID, m_sizes.field);
        } else if (Is(type, length, "frame")) {
            Id(&JDWPReader::ReadFrameID, m_sizes.frame);
        } else if (Is(type, length, "tagged")) {
            TaggedObject();
        } else if (Is(type, length, "value")) {
            TaggedValue();
        } else if (Is(type, length, "location")) {
            Location();
        } else if (Is(type, length, "tag")) {
            if (m_in.ReadByte(&byte) == JResult::SUCCESS) AppendNamed(m_out, JProtocol::TagName(byte), byte);
        } else if (Is(type, length, "typeTag")) {
            if (m_in.ReadByte(&byte) == JResult::SUCCESS) AppendNamed(m_out, TypeTagName(byte), byte);
        } else if (Is(type, length, "eventKind")) {
            if (m_in.ReadByte(&byte) == JResult::SUCCESS)
                AppendNamed(m_out, JProtocol::EventKindName(byte), byte);
        } else if (Is(type, length, "policy")) {
            if (m_in.ReadByte(&byte) == JResult::SUCCESS) AppendNamed(m_out, PolicyName(byte), byte);
        } else if (Is(type, length, "stepSize")) {
            if (m_in.ReadInt(&number) == JResult::SUCCESS) AppendNamed(m_out, StepSizeName(number), number);
        } else if (Is(type, length, "stepDepth")) {
            if (m_in.ReadInt(&number) == JResult::SUCCESS) AppendNamed(m_out, StepDepthName(number), number);
        } else if (Is(type, length, "bytes")) {
            Bytes();
        } else if (Is(type, length, "region")) {
            Region();
        } else if (Is(type, length, "modifiers")) {
            // The lambda captures nothing, which lets it convert to the plain function pointer
            // that Kinded takes.
            Kinded(ModifierLayout,
                   [](std::string* out, uint8_t kind) { AppendNamed(out, ModifierKindName(kind), kind); });
        } else if (Is(type, length, "events")) {
            Kinded(EventLayout, [](std::string* out, uint8_t kind) {
                AppendNamed(out, JProtocol::EventKindName(kind), kind);
            });
        } else if (Is(type, length, "untagged")) {
            Untagged();
        } else {
            Fail();  // a type the table does not use
        }
    }

    JDWPReader& m_in;
    const IdSizes& m_sizes;
    std::string* m_out;
    // Never cleared: a walker serves for one body, and AppendBody makes a new one each time.
    bool m_failed = false;
};

// A set without a name shows only the numbers, such as (200.5). A named set with an unknown
// command shows the command's number after the dot, and the pair of numbers still follows in
// brackets.
void AppendCommandName(std::string* out, uint8_t commandSet, uint8_t command) {
    const wchar_t* set = JProtocol::CommandSetName(commandSet);
    if (set) {
        AppendNamed(out, set, commandSet);
        out->push_back('.');
        AppendNamed(out, JProtocol::CommandName(commandSet, command), command);
        out->push_back(' ');
    }
    out->push_back('(');
    AppendNumber(out, commandSet);
    out->push_back('.');
    AppendNumber(out, command);
    out->push_back(')');
}

// ": " and the body by its layout; the body in hexadecimal where there is no layout or it does not fit.
void AppendBody(std::string* out, const JDWPMessage& packet, const char* layout, const IdSizes& sizes) {
    // An empty body is passed over only when no fields are expected. If the layout has fields the
    // walk is still tried, so that a reply cut short does not look like one that is meant to be
    // empty.
    if (packet.data.empty() && (!layout || !*layout)) return;
    out->append(": ");
    if (layout) {
        // Marks where the body's text begins, so that a failed walk can be undone without touching
        // what the caller had in the string.
        const size_t at = out->size();
        JDWPReader in(&sizes, &packet);
        BodyWalker walker(in, sizes, out);
        walker.Fields(layout, std::strlen(layout));
        if (walker.Ok()) {
            // Bytes beyond the layout are not a failure: the fields stay, and the rest follows as
            // hexadecimal. With 10 data bytes and 3 unread it starts at offset 7 and reads "+3
            // bytes ...".
            if (in.Remaining() > 0) {
                const size_t rest = static_cast<size_t>(in.Remaining());
                out->append(at == out->size() ? "" : " ");
                out->push_back('+');
                AppendNumber(out, static_cast<int64_t>(rest));
                out->append(" bytes ");
                AppendHex(out, packet.data.data() + packet.data.size() - rest, rest);
            }
            return;
        }
        out->resize(at);
        // While the widths are unknown that is the reason given, whichever field stopped the walk.
        out->append(sizes.known.load(std::memory_order_relaxed) ? "not as laid out: "
                                                                : "ID sizes not known: ");
    }
    // Reached without a layout, as for an error reply or one to an unseen command, and after a
    // failed walk.
    AppendHex(out, packet.data.data(), packet.data.size());
}

}  // namespace

// All five widths are checked before the first is stored, so a refused set leaves the former
// widths whole. The order is that of the IDSizes reply: field, method, object, reference type,
// frame.
bool PacketDescriber::SetIdSizes(const int32_t sizes[5]) {
    for (int i = 0; i < 5; ++i)
        if (!IsUsableIdSize(sizes[i])) return false;
    m_sizes.field.store(sizes[0], std::memory_order_relaxed);
    m_sizes.method.store(sizes[1], std::memory_order_relaxed);
    m_sizes.object.store(sizes[2], std::memory_order_relaxed);
    m_sizes.refType.store(sizes[3], std::memory_order_relaxed);
    m_sizes.frame.store(sizes[4], std::memory_order_relaxed);
    m_sizes.known.store(true, std::memory_order_relaxed);
    return true;
}

// Changes m_asked, and at times m_sizes, without taking a lock here, so calls on one describer
// must not overlap.
void PacketDescriber::Describe(PacketDirection direction, const JDWPMessage& packet, std::string* out) {
    const auto side = static_cast<size_t>(direction);
    out->append(direction == PacketDirection::ToDebuggee ? "-> " : "<- ");
    if (!packet.IsReply()) {
        out->append("command id=");
        AppendNumber(out, packet.id);
        out->push_back(' ');
        AppendCommandName(out, packet.commandSet, packet.command);
        if (packet.flags) {
            char flags[16];
            std::snprintf(flags, sizeof flags, " flags=0x%02x", packet.flags);
            out->append(flags);
        }
        out->append(" length=");
        AppendNumber(out, packet.length);
        // The other side answers it (an event set is never answered); a side that leaves commands without
        // replies cannot make the table grow without end.
        std::unordered_map<int32_t, uint16_t>& asked = m_asked[side];
        // Drops the whole table at the bound, not the oldest entry: replies still due for the
        // commands forgotten then show as "to no command seen", with their bodies in hexadecimal.
        if (asked.size() >= kMostAsked) asked.clear();
        // Set and command share one number, the set in the high byte: 15 and 1 become 0x0f01. An
        // id used again replaces the earlier command.
        if (!packet.IsEventSet())
            asked[packet.id] = static_cast<uint16_t>(packet.commandSet << 8 | packet.command);
        const PacketLayout* layout = FindPacketLayout(packet.commandSet, packet.command);
        return AppendBody(out, packet, layout ? layout->command : nullptr, m_sizes);
    }
    out->append("reply id=");
    AppendNumber(out, packet.id);
    out->push_back(' ');
    // The command it answers was sent the other way.
    std::unordered_map<int32_t, uint16_t>& asked = m_asked[1 - side];
    // Each side numbers its own commands, so the same id may be pending both ways; only the table
    // of the opposite direction gives the right command.
    const auto found = asked.find(packet.id);
    const PacketLayout* layout = nullptr;
    uint8_t commandSet = 0;
    uint8_t command = 0;
    if (found == asked.end()) {
        out->append("to no command seen");
    } else {
        commandSet = static_cast<uint8_t>(found->second >> 8);
        command = static_cast<uint8_t>(found->second & 0xff);
        // A command is answered once, so its entry goes now, after both bytes were taken from it.
        // A second reply with the same id finds nothing.
        asked.erase(found);
        AppendCommandName(out, commandSet, command);
        layout = FindPacketLayout(commandSet, command);
    }
    out->append(" error=");
    AppendError(out, packet.errorCode);
    out->append(" length=");
    AppendNumber(out, packet.length);
    // A reply with an error code does not follow the command's reply layout, so any data it has is
    // shown in hexadecimal.
    const bool answered = packet.errorCode == 0 && layout;
    AppendBody(out, packet, answered ? layout->reply : nullptr, m_sizes);
    // The widths the rest of the connection is read with, unless given before.
    if (answered && !IdSizesKnown() && commandSet == JVirtualMachine::CmdSet &&
        command == JVirtualMachine::Cmd_IDSizes) {
        // The reader wants widths, but only plain ints are read here, so a set with nothing filled
        // in will do.
        IdSizes none;
        JDWPReader in(&none, &packet);
        int32_t sizes[5] = {};
        for (int32_t& size : sizes) in.ReadInt(&size);
        // Short data leaves the widths unknown, and so does a set that SetIdSizes refuses; a later
        // IDSizes reply can still supply them.
        if (in.Result() == JResult::SUCCESS) SetIdSizes(sizes);
    }
}

// Takes exactly one whole packet: a length of 14 needs 14 bytes, three of them data. When the
// result is false, `out` is untouched and no command was noted.
bool PacketDescriber::Describe(PacketDirection direction, const uint8_t* bytes, size_t count,
                               std::string* out) {
    if (!bytes || count < static_cast<size_t>(kHeaderSize)) return false;
    JDWPMessage packet;
    // ReadHeader refuses lengths below 11, so the length is positive by the time it is converted
    // to size_t.
    if (!packet.ReadHeader(bytes) || static_cast<size_t>(packet.length) != count) return false;
    packet.data.assign(bytes + kHeaderSize, bytes + count);
    Describe(direction, packet, out);
    return true;
}

}  // namespace zjdwp
