/*
 * Holds a primitive value as a tag and 64 raw bits, and converts between that form, C++ types and
 * text. The Create methods and CreateFromText reduce their input to bits and pass it to Make,
 * which checks the tag and allocates. The typed accessors and Text go the other way and choose the
 * reading by the tag. Both directions rely on one rule: the bits are zero-extended from the
 * value's own width.
 */
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <new>
#include <string>
#include <system_error>

#include "core/guarded.h"
#include "core/text.h"
#include "core/wire_value.h"
#include "zjdwp/constants.h"
#include "zjdwp/values.h"

using namespace zjdwp;

namespace {

// The base class takes an object ID, which a primitive does not have, so all primitives pass this
// one.
constexpr uint8_t kNoObject[8] = {};

// An int8_t of -1 becomes 0xFF and an int32_t of -2 becomes 0xFFFFFFFE, with the upper bytes zero.
// It does not take bool, for which make_unsigned is not defined.
template <class T>
uint64_t BitsOf(T value) {
    static_assert(sizeof(T) <= sizeof(uint64_t), "no primitive is wider than 8 bytes");
    if constexpr (std::is_floating_point_v<T>) {
        // A float is copied into an integer of its own 4 bytes and widened on return, so 1.0f
        // gives 0x3F800000 on big- and little-endian machines alike.
        std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    } else {
        // Zero-extended from the value's own width: the writer sends that many bytes.
        return static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
    }
}

// The inverse of BitsOf: bits above the width of T are dropped, then the sign is restored, so 0xFF
// as int8_t is first 255 and then -1.
template <class T>
T ValueOf(uint64_t bits) {
    if constexpr (std::is_floating_point_v<T>) {
        std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> narrow =
            static_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(bits);
        T value;
        std::memcpy(&value, &narrow, sizeof value);
        return value;
    } else {
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
    }
}

// The text's characters as ASCII, spaces around them dropped; false for any other character.
bool NarrowTrimmed(const wchar_t* text, std::string* out) {
    const wchar_t* end = text + std::wcslen(text);
    while (text < end && (*text == L' ' || *text == L'\t')) ++text;
    while (end > text && (end[-1] == L' ' || end[-1] == L'\t')) --end;
    for (; text < end; ++text) {
        // The test for 0 or less matters where wchar_t is signed. Control characters inside the
        // text pass here and are refused later by the number parser.
        if (*text <= 0 || *text > 0x7e) return false;
        out->push_back(static_cast<char>(*text));
    }
    // Text that is empty or only blanks is refused, so ParseNumber gets at least one character.
    return !out->empty();
}

// The whole text as a number of type T, in its range.
template <class T>
bool ParseNumber(const std::string& text, T* value) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a leading minus but no plus, so the plus is stepped over here.
    if (*first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, *value);
    // Both tests are needed. "300" as int8_t fails with a range error, while "12x" and "0x10"
    // parse without error but stop at the x, short of the end.
    return error == std::errc() && end == last;
}

// The bits are written only when the parse succeeds.
template <class T>
bool ParseInto(const std::string& text, uint64_t* bits) {
    T value{};
    if (!ParseNumber(text, &value)) return false;
    *bits = BitsOf(value);
    return true;
}

// A char: its one character, bare or in single quotes, within one UTF-16 unit.
bool ParseChar(const wchar_t* text, uint64_t* bits) {
    const size_t length = std::wcslen(text);
    const wchar_t* at = text;
    // The length test keeps a lone quote apart: ' by itself has length 1 and is taken as that
    // character, while 'a' in quotes gives 0x61.
    if (length == 3 && text[0] == L'\'' && text[2] == L'\'')
        at = text + 1;
    else if (length != 1)
        return false;
    const auto unit = static_cast<uint32_t>(*at);
    // Where wchar_t is 32 bits wide, one element can be a character beyond 0xFFFF, which a char
    // cannot hold.
    if (unit > 0xFFFF) return false;
    *bits = unit;
    return true;
}

template <class T>
std::string Shown(T value) {
    char buffer[64];
    // For float and double this form of to_chars writes the shortest text that reads back as the
    // same value, so 0.1f shows as 0.1. It writes no terminating zero, hence the string is built
    // from both ends.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

JPrimitiveValue::JPrimitiveValue(JVirtualMachine* vm, uint8_t tag, uint64_t bits)
    : JValue(vm, tag, kNoObject), m_bits(bits) {}

void JPrimitiveValue::Dispose() {
    delete this;
}

int32_t JPrimitiveValue::Make(JVirtualMachine* vm, uint8_t tag, uint64_t bits, JPrimitiveValue** made) {
    *made = nullptr;
    // PrimitiveWidth tells primitive tags from the rest. The bits are not checked against that
    // width, so callers must pass them already zero-extended.
    if (PrimitiveWidth(tag) <= 0) return JDWPError::ILLEGAL_ARGUMENT;
    *made = new (std::nothrow) JPrimitiveValue(vm, tag, bits);
    return *made ? JResult::SUCCESS : JDWPError::OUT_OF_MEMORY;
}

// A boolean is stored as exactly 1 or 0.
int32_t JPrimitiveValue::CreateBoolean(JVirtualMachine* vm, bool value, JPrimitiveValue** made) {
    return Make(vm, JTag::BOOLEAN, value ? 1 : 0, made);
}
int32_t JPrimitiveValue::CreateByte(JVirtualMachine* vm, int8_t value, JPrimitiveValue** made) {
    return Make(vm, JTag::BYTE, BitsOf(value), made);
}
int32_t JPrimitiveValue::CreateChar(JVirtualMachine* vm, uint16_t value, JPrimitiveValue** made) {
    // An unsigned 16-bit value widens with zeros by itself, so BitsOf is not needed.
    return Make(vm, JTag::CHAR, value, made);
}
int32_t JPrimitiveValue::CreateShort(JVirtualMachine* vm, int16_t value, JPrimitiveValue** made) {
    return Make(vm, JTag::SHORT, BitsOf(value), made);
}
int32_t JPrimitiveValue::CreateInt(JVirtualMachine* vm, int32_t value, JPrimitiveValue** made) {
    return Make(vm, JTag::INT, BitsOf(value), made);
}
int32_t JPrimitiveValue::CreateLong(JVirtualMachine* vm, int64_t value, JPrimitiveValue** made) {
    return Make(vm, JTag::LONG, BitsOf(value), made);
}
int32_t JPrimitiveValue::CreateFloat(JVirtualMachine* vm, float value, JPrimitiveValue** made) {
    return Make(vm, JTag::FLOAT, BitsOf(value), made);
}
int32_t JPrimitiveValue::CreateDouble(JVirtualMachine* vm, double value, JPrimitiveValue** made) {
    return Make(vm, JTag::DOUBLE, BitsOf(value), made);
}

int32_t JPrimitiveValue::CreateFromText(JVirtualMachine* vm, uint8_t tag, const wchar_t* text,
                                        JPrimitiveValue** made) {
    *made = nullptr;
    // The tag is tested before the text, so a wrong tag gives ILLEGAL_ARGUMENT even when the text
    // is null.
    if (PrimitiveWidth(tag) <= 0) return JDWPError::ILLEGAL_ARGUMENT;
    if (!text) return JDWPError::INVALID_STRING;
    return Guarded([&] {
        uint64_t bits = 0;
        bool parsed = false;
        // A char gets the text untrimmed, because a single space is a valid char that trimming
        // would remove.
        if (tag == JTag::CHAR) {
            parsed = ParseChar(text, &bits);
        } else {
            std::string narrow;
            if (!NarrowTrimmed(text, &narrow)) return JDWPError::INVALID_STRING;
            switch (tag) {
                case JTag::BOOLEAN:
                    parsed = EqualsFolded(text, L"true") || EqualsFolded(text, L"false");
                    bits = EqualsFolded(text, L"true") ? 1 : 0;
                    break;
                case JTag::BYTE:
                    // The template argument sets the range: "200" is refused for a byte but
                    // accepted for a short.
                    parsed = ParseInto<int8_t>(narrow, &bits);
                    break;
                case JTag::SHORT:
                    parsed = ParseInto<int16_t>(narrow, &bits);
                    break;
                case JTag::INT:
                    parsed = ParseInto<int32_t>(narrow, &bits);
                    break;
                case JTag::LONG:
                    parsed = ParseInto<int64_t>(narrow, &bits);
                    break;
                case JTag::FLOAT:
                    parsed = ParseInto<float>(narrow, &bits);
                    break;
                case JTag::DOUBLE:
                    parsed = ParseInto<double>(narrow, &bits);
                    break;
            }
        }
        // A tag with no case in the switch leaves parsed false and ends here too.
        if (!parsed) return JDWPError::INVALID_STRING;
        return Make(vm, tag, bits, made);
    });
}

namespace {

// The accessor's answer: the value when the tag is the accessor's.
template <class T>
int32_t Answer(uint8_t tag, uint8_t wanted, uint64_t bits, T* value) {
    // Values are not converted between types: asking a short for its IntValue is TYPE_MISMATCH,
    // and the caller's variable is left as it was.
    if (tag != wanted) return JDWPError::TYPE_MISMATCH;
    *value = ValueOf<T>(bits);
    return JResult::SUCCESS;
}

}  // namespace

int32_t JPrimitiveValue::BooleanValue(bool* value) const {
    // The test is written out because ValueOf, which Answer uses, cannot be instantiated for bool.
    if (m_tag != JTag::BOOLEAN) return JDWPError::TYPE_MISMATCH;
    *value = m_bits != 0;
    return JResult::SUCCESS;
}
int32_t JPrimitiveValue::ByteValue(int8_t* value) const {
    return Answer(m_tag, JTag::BYTE, m_bits, value);
}
int32_t JPrimitiveValue::CharValue(uint16_t* value) const {
    return Answer(m_tag, JTag::CHAR, m_bits, value);
}
int32_t JPrimitiveValue::ShortValue(int16_t* value) const {
    return Answer(m_tag, JTag::SHORT, m_bits, value);
}
int32_t JPrimitiveValue::IntValue(int32_t* value) const {
    return Answer(m_tag, JTag::INT, m_bits, value);
}
int32_t JPrimitiveValue::LongValue(int64_t* value) const {
    return Answer(m_tag, JTag::LONG, m_bits, value);
}
int32_t JPrimitiveValue::FloatValue(float* value) const {
    return Answer(m_tag, JTag::FLOAT, m_bits, value);
}
int32_t JPrimitiveValue::DoubleValue(double* value) const {
    return Answer(m_tag, JTag::DOUBLE, m_bits, value);
}

int32_t JPrimitiveValue::Text(wchar_t** text) const {
    *text = nullptr;
    return Guarded([&] {
        std::string shown;
        switch (m_tag) {
            case JTag::BOOLEAN:
                shown = m_bits ? "true" : "false";
                break;
            case JTag::CHAR: {
                // One UTF-16 unit; a lone surrogate shows as the replacement character.
                wchar_t unit[2] = {static_cast<wchar_t>(m_bits), L'\0'};
                // Where wchar_t has 16 bits, the surrogate is kept as it is.
                if (m_bits >= 0xD800 && m_bits <= 0xDFFF && sizeof(wchar_t) > 2) unit[0] = 0xFFFD;
                // A char returns here because the widening below works only for the ASCII text of
                // the other cases.
                return AllocWCharStr(text, unit);
            }
            case JTag::BYTE:
                // Adding 0 promotes the int8_t to int, so bits 0xFF are read as -1 and formatted
                // as the int -1.
                shown = Shown(ValueOf<int8_t>(m_bits) + 0);
                break;
            case JTag::SHORT:
                shown = Shown(ValueOf<int16_t>(m_bits));
                break;
            case JTag::INT:
                shown = Shown(ValueOf<int32_t>(m_bits));
                break;
            case JTag::LONG:
                shown = Shown(ValueOf<int64_t>(m_bits));
                break;
            case JTag::FLOAT:
                shown = Shown(ValueOf<float>(m_bits));
                break;
            case JTag::DOUBLE:
                shown = Shown(ValueOf<double>(m_bits));
                break;
        }
        // Copying char by char is a correct widening because shown holds only ASCII.
        const std::wstring wide(shown.begin(), shown.end());
        return AllocWCharStr(text, wide.c_str());
    });
}
