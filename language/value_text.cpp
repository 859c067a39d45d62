/*
 * Reads text into typed values, writes values as text, and fits values to declared types. Text
 * goes through Parse, which yields a value of the kind's family before any declared limit applies,
 * and then through Fit, which picks a routine by family to round, pad or refuse. Convert goes
 * straight to Fit within a family, through ToText when the target is text, and through FromText
 * when the source is text. Failures travel back as a Conversion holding a Refusal and a phrase, so
 * callers test Ok() before using the value.
 */
#include "language/value_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "language/datetime.h"
#include "language/utf8_text.h"

namespace zemlo {
namespace {

// NUMBER keeps 38 significant digits; beyond these powers of ten a number is out of range or zero.
constexpr int kNumberDigits = 38;
// Both bounds are inclusive and are compared with Decimal::Magnitude(), the power of ten of the
// leading digit: 9.9E125 is in range, 1E126 is not.
constexpr int64_t kLargestMagnitude = 125;
constexpr int64_t kSmallestMagnitude = -130;

// The article follows the first letter of the kind's name: "an" before I, "a" before any other
// letter.
Conversion NotA(std::string_view text, Kind kind) {
    return Refused(Refusal::BadValue, Quoted(text) + " is not " +
                                          (InfoOf(kind).name[0] == 'I' ? "an " : "a ") + InfoOf(kind).name);
}

// Strips blanks and tabs but not line ends. The result is a view into the caller's characters and
// must not outlive them.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Folds `text` alone, so `upper` has to be passed in capitals or nothing matches.
bool SameLetters(std::string_view text, std::string_view upper) {
    return AsciiUpper(text) == upper;
}

// --- numbers

// Decimals keep within the range of NUMBER: too small ones become zero.
bool WithinNumberRange(Decimal* number) {
    if (number->IsZero()) return true;
    if (number->Magnitude() > kLargestMagnitude) return false;
    // Underflow is not a refusal: the caller's number is replaced by zero and accepted, so callers
    // must go on with the changed number.
    if (number->Magnitude() < kSmallestMagnitude) *number = Decimal();
    return true;
}

// Without a precision, to_chars writes the shortest digits that read back to the same value. The
// float overload matters for that: 0.1 held as a float prints as 0.1, while the same value printed
// as a double would show 0.10000000149011612.
std::string RealText(double real, bool single) {
    if (std::isnan(real)) return "NaN";
    if (std::isinf(real)) return real < 0 ? "-Infinity" : "Infinity";
    char buffer[64];
    const auto result = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(real))
                               : std::to_chars(buffer, buffer + sizeof buffer, real);
    return std::string(buffer, result.ptr);
}

// The exact decimal of a numeric value; false for NaN and the infinities.
bool DecimalOf(const Value& value, Decimal* out) {
    switch (value.kind) {
        case Kind::Number:
        case Kind::Float:
            *out = value.number;
            return true;
        case Kind::KivInteger:
            *out = Decimal::FromInteger(value.integer);
            return true;
        default: {
            // The remaining numeric kinds are the binary reals. They become decimals through their
            // shortest text, so a double 0.1 gives 0.1 and not its long binary expansion. NaN and
            // the infinities must leave here, because the parse result below is dereferenced
            // without a check.
            if (!std::isfinite(value.real)) return false;
            *out = *Decimal::Parse(RealText(value.real, value.kind == Kind::BinaryFloat));
            return true;
        }
    }
}

// The nearest double; false when the decimal is beyond the doubles (one too small becomes zero).
bool RealOf(const Decimal& number, double* real) {
    const std::string text = number.ToText();
    *real = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), *real);
    // from_chars reports overflow and underflow with the same code, so the decimal's magnitude
    // tells them apart: 1E400 is refused, 1E-400 becomes a zero that keeps its sign.
    if (result.ec == std::errc::result_out_of_range) {
        if (number.Magnitude() > 0) return false;
        *real = number.IsNegative() ? -0.0 : 0.0;
    }
    return true;
}

// Turns binary digits into decimal digits with log10(2) = 0.30103, rounded up in integer
// arithmetic: 126 gives 3892977 / 100000 = 38, and 53 gives 16.
int FloatDigits(int32_t binaryPrecision) {
    return static_cast<int>((binaryPrecision * 30103 + 99999) / 100000);
}

// A NUMBER with precision and scale is rounded at a decimal place; FLOAT and plain NUMBER are
// rounded to a count of significant digits. The range of NUMBER is checked last for both.
Conversion FitDecimal(const Decimal& number, const DeclaredType& type) {
    Decimal fitted;
    if (type.kind == Kind::Number && !type.IsUnconstrainedNumber()) {
        const int32_t precision = type.attributes[0], scale = type.attributes[1];
        fitted = number.RoundedToScale(scale);
        // Tested after rounding, since rounding can carry into a new digit: for precision 3 and
        // scale 1, 99.96 becomes 100.0, whose magnitude 2 reaches 3 - 1 and is refused, while 99.9
        // has magnitude 1 and fits.
        if (!fitted.IsZero() && fitted.Magnitude() >= static_cast<int64_t>(precision) - scale) {
            return Refused(Refusal::TooLarge, number.ToText() + " has too many digits for " + type.Name());
        }
    } else {
        // For FLOAT the attribute is a precision in binary digits, hence the conversion before
        // rounding.
        const int digits = type.kind == Kind::Float ? FloatDigits(type.attributes[0]) : kNumberDigits;
        fitted = number.RoundedToSignificant(digits);
    }
    if (!WithinNumberRange(&fitted))
        return Refused(Refusal::TooLarge, number.ToText() + " is beyond the range of NUMBER");
    return Accepted(Value::OfNumber(type.kind, std::move(fitted)));
}

// Takes a non-null value of any numeric kind. Real targets work on doubles; the others go through
// Decimal, and KIV_INTEGER is then rounded and checked against its bounds.
Conversion FitNumeric(const Value& value, const DeclaredType& type) {
    if (type.kind == Kind::BinaryDouble || type.kind == Kind::BinaryFloat) {
        double real = value.real;
        // A real source keeps its double as it is, NaN and infinities included. The other sources
        // are decimals or integers, for which DecimalOf does not fail, so its result is not
        // tested.
        if (value.kind != Kind::BinaryDouble && value.kind != Kind::BinaryFloat) {
            Decimal number;
            DecimalOf(value, &number);
            if (!RealOf(number, &real)) {
                return Refused(Refusal::TooLarge, "a number of magnitude 10^" +
                                                      std::to_string(number.Magnitude()) +
                                                      " is beyond the range of " + InfoOf(type.kind).name);
            }
        }
        if (type.kind == Kind::BinaryFloat) {
            // Infinities pass, since BINARY_FLOAT has them too. Finite values past FLT_MAX must be
            // stopped before the cast, whose result the language leaves undefined for them.
            if (std::isfinite(real) && std::fabs(real) > FLT_MAX) {
                return Refused(Refusal::TooLarge,
                               RealText(real, false) + " is beyond the range of BINARY_FLOAT");
            }
            // The value stays in a double but loses the digits a float cannot hold, so the later
            // cast back to float in RealText is exact.
            real = static_cast<float>(real);
        }
        return Accepted(Value::OfReal(type.kind, real));
    }
    Decimal number;
    // NaN and the infinities have no decimal form, so NUMBER, FLOAT and KIV_INTEGER refuse them as
    // bad values, not as too large.
    if (!DecimalOf(value, &number)) {
        return Refused(Refusal::BadValue,
                       RealText(value.real, false) + " is not a number " + type.Name() + " holds");
    }
    if (type.kind != Kind::KivInteger) return FitDecimal(std::move(number), type);
    // Rounding comes before the range test: with bounds 1 to 10, 10.4 becomes 10 and is taken,
    // while 10.6 becomes 11 and is refused.
    const Decimal rounded = number.RoundedToScale(0);
    const auto integer = rounded.ToInteger();
    // The attributes are inclusive lower and upper bounds. The empty result must be tested first,
    // because the comparisons dereference it.
    if (!integer || *integer < type.attributes[0] || *integer > type.attributes[1]) {
        return Refused(
            Refusal::TooLarge,
            rounded.ToText() + " is outside " +
                (type.Name() == "KIV_INTEGER" ? std::string("the range of KIV_INTEGER") : type.Name()));
    }
    return Accepted(Value::OfInteger(*integer));
}

// --- text and bytes

Conversion FitText(const Value& value, const DeclaredType& type) {
    // Checked before anything else because the lengths below are counted in characters, which has
    // a meaning just for well-formed UTF-8.
    if (!IsValidUtf8(value.bytes)) return Refused(Refusal::BadValue, "the text is not valid UTF-8");
    Value out = Value::OfBytes(type.kind, value.bytes);
    if (type.kind == Kind::Clob || type.kind == Kind::NClob) {
        if (out.bytes.size() > kLargeObjectLimit)
            return Refused(Refusal::TooLarge, "the text is larger than 16 MiB");
        // A large object keeps its state when the kind stays the same; a change between CLOB and
        // NCLOB starts a new state with the default chunk size.
        out.lob = value.kind == type.kind ? value.lob : LobState{false, true, LobState().chunkSize};
        return Accepted(std::move(out));
    }
    // The declared length counts characters, not bytes: a two-byte letter uses one of them.
    const size_t length = CharacterCount(out.bytes);
    const auto limit = static_cast<size_t>(type.attributes[0]);
    if (type.kind == Kind::Char || type.kind == Kind::NChar) {
        if (length > limit) {
            // Blanks beyond the length are cut; anything else is too long.
            const size_t kept = PrefixBytes(out.bytes, limit);
            // The search starts at the byte after the last kept character. For a length of 3, "abc
            // " is cut to "abc" and "abcd" is refused.
            if (out.bytes.find_first_not_of(' ', kept) != std::string::npos) {
                return Refused(Refusal::TooLarge, "a text of " + std::to_string(length) +
                                                      " characters is longer than " + type.Name());
            }
            out.bytes.resize(kept);
        } else {
            // A blank is one byte, so the number of missing characters is also the number of bytes
            // to add: "ab" in a length of 3 becomes "ab ".
            out.bytes.append(limit - length, ' ');
        }
        return Accepted(std::move(out));
    }
    // Kinds of varying length get no such cut: trailing blanks count, and "abc " is refused for a
    // length of 3.
    if (length > limit) {
        return Refused(Refusal::TooLarge,
                       "a text of " + std::to_string(length) + " characters is longer than " + type.Name());
    }
    return Accepted(std::move(out));
}

// Byte strings are neither padded nor cut: they fit whole or are refused. The limit is the fixed
// large object size for BLOB and the declared byte count for the others.
Conversion FitBinary(const Value& value, const DeclaredType& type) {
    Value out = Value::OfBytes(type.kind, value.bytes);
    if (type.kind == Kind::Blob) {
        if (out.bytes.size() > kLargeObjectLimit)
            return Refused(Refusal::TooLarge, "the bytes are more than 16 MiB");
        // As with text, the state survives from BLOB to BLOB; bytes from another binary kind start
        // with a new one.
        out.lob = value.kind == Kind::Blob ? value.lob : LobState{false, true, LobState().chunkSize};
        return Accepted(std::move(out));
    }
    if (out.bytes.size() > static_cast<size_t>(type.attributes[0])) {
        return Refused(Refusal::TooLarge,
                       std::to_string(out.bytes.size()) + " bytes are more than " + type.Name() + " holds");
    }
    return Accepted(std::move(out));
}

std::string HexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative, and without this cast the shift
        // would give a negative index into the digits.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 15]);
    }
    return out;
}

// Takes digits of either case and answers -1 for any other character, which BytesOfHex tests for.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads two digits a byte, so an odd count is refused. Empty text succeeds with no bytes. After a
// false return `out` may hold the bytes read before the bad pair.
bool BytesOfHex(std::string_view hex, std::string* out) {
    if (hex.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        out->push_back(static_cast<char>(high * 16 + low));
    }
    return true;
}

// "DIR/name": a directory name of letters, digits and '_' (kept in capitals), then the file's name.
bool IsFileLocator(std::string_view text) {
    const size_t slash = text.find('/');
    // Neither part may be empty. The split is at the first slash, so the file's name may contain
    // more of them.
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == text.size()) return false;
    for (size_t i = 0; i < slash; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        // A digit is allowed anywhere but at the start of the directory name.
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return IsValidUtf8(text);
}

// --- dates, time stamps and intervals

int64_t FractionUnit(int digits) {
    // The nanoseconds in one step of the last kept digit: 3 digits give 1000000, 9 digits give 1.
    int64_t unit = 1;
    for (int i = digits; i < 9; ++i) unit *= 10;
    return unit;
}

// Rounds a non-negative count of nanoseconds to `digits` digits of the second, half away from zero.
int64_t RoundNanos(int64_t nanos, int digits) {
    // With 3 digits, 123456789 becomes 123000000. The result can reach the next whole second, as
    // 999600000 becomes 1000000000, so callers must carry it over.
    const int64_t unit = FractionUnit(digits);
    return (nanos + unit / 2) / unit * unit;
}

// Takes days and nanoseconds of the day, moves them to UTC if the target has no offset of its own,
// cuts or rounds the fraction, and then carries whole days. The order matters, since both the
// offset and the rounding can change the day.
Conversion FitMoment(const Value& value, const DeclaredType& type) {
    Value out = Value::Null(type.kind);
    out.null = false;
    out.days = value.days;
    out.nanos = value.nanos;
    out.offsetMinutes = 0;
    // Days and nanos of a TimeStampTz are local to its offset. Removing it can leave nanos
    // negative or beyond a day: 01:00 at +120 minutes becomes minus one hour, which the steps
    // below turn into 23:00 of the day before.
    if (value.kind == Kind::TimeStampTz && type.kind != Kind::TimeStampTz) {
        // Into the session's time zone, UTC.
        out.nanos -= static_cast<int64_t>(value.offsetMinutes) * 60 * kNanosPerSecond;
    } else if (value.kind == Kind::TimeStampTz) {
        out.offsetMinutes = value.offsetMinutes;
    }
    if (type.kind == Kind::Date) {
        // DATE drops the fraction downwards and does not round it. Adding a second before the
        // second remainder keeps the remainder non-negative when nanos is below zero, so -0.5 s
        // goes to -1 s and not to 0.
        out.nanos -= ((out.nanos % kNanosPerSecond) + kNanosPerSecond) % kNanosPerSecond;
        out.fractionDigits = 0;
    } else {
        out.fractionDigits = static_cast<int8_t>(type.attributes[0]);
    }
    // Normalise the time of day into [0, one day), rounding the fraction first.
    int64_t dayShift =
        out.nanos >= 0 ? out.nanos / kNanosPerDay : -((-out.nanos + kNanosPerDay - 1) / kNanosPerDay);
    // dayShift is a floored quotient, unlike plain integer division, so this leaves nanos
    // non-negative, as RoundNanos requires.
    out.nanos -= dayShift * kNanosPerDay;
    if (type.kind != Kind::Date) out.nanos = RoundNanos(out.nanos, type.attributes[0]);
    // Rounding can reach midnight: 23:59:59.9996 with 3 digits is exactly one day and becomes
    // 00:00 of the next.
    if (out.nanos >= kNanosPerDay) {
        out.nanos -= kNanosPerDay;
        ++dayShift;
    }
    out.days += dayShift;
    // Tested last, because an offset or a carry can push a valid day over either end of the
    // calendar.
    if (out.days < FirstDay() || out.days > LastDay()) {
        return Refused(Refusal::TooLarge, "the date is outside 0001-01-01 to 9999-12-31");
    }
    return Accepted(std::move(out));
}

Conversion FitDaySecond(const Value& value, const DeclaredType& type) {
    const int32_t dayDigits = type.attributes[0], fractionDigits = type.attributes[1];
    // The sign sits on both the seconds and the nanos, so a value such as -0.5 s, with zero
    // seconds, is still seen as negative. Work goes on with magnitudes so that halves round away
    // from zero.
    const bool negative = value.integer < 0 || value.nanos < 0;
    int64_t seconds = negative ? -value.integer : value.integer;
    int64_t nanos = RoundNanos(negative ? -value.nanos : value.nanos, fractionDigits);
    // Carry from rounding: -1.9996 s with 3 digits has nanos 1000000000 here and becomes -2 s.
    if (nanos >= kNanosPerSecond) {
        nanos -= kNanosPerSecond;
        ++seconds;
    }
    const int64_t days = seconds / kSecondsPerDay;
    // Counted after the carry, which can add a day. Two digits take 99 days and refuse 100; zero
    // digits take intervals shorter than a day.
    if ((dayDigits == 0 && days > 0) || (days > 0 && DigitCount(days) > dayDigits)) {
        return Refused(Refusal::TooLarge, ToText(value) + " has more day digits than " + type.Name());
    }
    Value out = Value::Null(type.kind);
    out.null = false;
    out.integer = negative ? -seconds : seconds;
    out.nanos = negative ? -nanos : nanos;
    out.leadingDigits = static_cast<int8_t>(dayDigits);
    out.fractionDigits = static_cast<int8_t>(fractionDigits);
    return Accepted(std::move(out));
}

// The value is a signed count of months. With two year digits, 1199 months are 99 years and fit,
// while 1200 are refused. Nothing is rounded, so the rest of the value is copied unchanged.
Conversion FitYearMonth(const Value& value, const DeclaredType& type) {
    const int64_t years = (value.integer < 0 ? -value.integer : value.integer) / 12;
    const int32_t yearDigits = type.attributes[0];
    if ((yearDigits == 0 && years > 0) || (years > 0 && DigitCount(years) > yearDigits)) {
        return Refused(Refusal::TooLarge, ToText(value) + " has more year digits than " + type.Name());
    }
    Value out = value;
    out.leadingDigits = static_cast<int8_t>(yearDigits);
    return Accepted(std::move(out));
}

// --- text to a value of the kind, before it is fitted

Conversion Parse(std::string_view text, Kind kind) {
    // Text kinds leave before trimming, so blanks around the text remain part of the value.
    if (FamilyOf(kind) == Family::Text) {
        if (!IsValidUtf8(text)) return Refused(Refusal::BadValue, "the text is not valid UTF-8");
        Value value = Value::OfBytes(kind, std::string(text));
        // A large object made from a text is the session's own.
        value.lob.temporary = true;
        return Accepted(std::move(value));
    }
    const std::string_view trimmed = Trimmed(text);
    switch (FamilyOf(kind)) {
        case Family::Numeric: {
            if (kind == Kind::BinaryDouble || kind == Kind::BinaryFloat) {
                // These words, in any case, are values of the binary real kinds alone; for the
                // other numeric kinds they go to the decimal parser below.
                if (SameLetters(trimmed, "NAN")) return Accepted(Value::OfReal(kind, NAN));
                if (SameLetters(trimmed, "INFINITY") || SameLetters(trimmed, "+INFINITY")) {
                    return Accepted(Value::OfReal(kind, INFINITY));
                }
                if (SameLetters(trimmed, "-INFINITY")) return Accepted(Value::OfReal(kind, -INFINITY));
            }
            auto number = Decimal::Parse(trimmed);
            if (!number) return NotA(text, kind);
            // Held as a NUMBER even when a real or integer kind was asked for, so no digit is lost
            // before FitNumeric rounds once to the target.
            return Accepted(Value::OfNumber(Kind::Number, std::move(*number)));
        }
        case Family::Boolean:
            if (SameLetters(trimmed, "TRUE")) return Accepted(Value::OfBoolean(true));
            if (SameLetters(trimmed, "FALSE")) return Accepted(Value::OfBoolean(false));
            return NotA(text, kind);
        case Family::Binary: {
            std::string bytes;
            if (!BytesOfHex(trimmed, &bytes))
                return Refused(Refusal::BadValue, Quoted(text) + " is not hexadecimal bytes");
            Value value = Value::OfBytes(kind, std::move(bytes));
            value.lob.temporary = true;
            return Accepted(std::move(value));
        }
        case Family::File: {
            if (!IsFileLocator(trimmed)) {
                return Refused(Refusal::BadValue,
                               Quoted(text) + " is not a BFILE: write DIRECTORY/file name");
            }
            // IsFileLocator has made sure that a slash exists. The directory goes to capitals and
            // the file's name keeps its case: docs/Read.me becomes DOCS/Read.me.
            const size_t slash = trimmed.find('/');
            return Accepted(Value::OfBytes(
                kind, AsciiUpper(trimmed.substr(0, slash)) + std::string(trimmed.substr(slash))));
        }
        case Family::DateTime: {
            const auto moment = ParseMoment(trimmed);
            // A DATE takes no fraction of a second, and neither DATE nor a plain TimeStamp takes
            // an offset; refusing them avoids dropping part of the text silently.
            if (!moment || (kind == Kind::Date && moment->fractionDigits > 0) ||
                (moment->hasOffset && (kind == Kind::Date || kind == Kind::TimeStamp))) {
                return NotA(text, kind);
            }
            // The kind follows the text, not the target, so that FitMoment sees an offset when one
            // was written and shifts to UTC for TimeStampLtz.
            Value out = Value::Null(moment->hasOffset ? Kind::TimeStampTz : Kind::TimeStamp);
            out.null = false;
            out.days = moment->days;
            out.nanos = moment->nanos;
            out.offsetMinutes = moment->offsetMinutes;
            out.fractionDigits = static_cast<int8_t>(moment->fractionDigits);
            return Accepted(std::move(out));
        }
        case Family::DaySecond: {
            const auto interval = ParseDaySecond(trimmed);
            if (!interval) return NotA(text, kind);
            Value out = Value::Null(kind);
            out.null = false;
            const int64_t seconds = interval->days * kSecondsPerDay + interval->secondsOfDay;
            // Both parts get the sign, as FitDaySecond expects: minus 1 day and 1.5 seconds is
            // stored as -86401 and -500000000.
            out.integer = interval->negative ? -seconds : seconds;
            out.nanos = interval->negative ? -interval->nanos : interval->nanos;
            out.leadingDigits = static_cast<int8_t>(interval->dayDigits);
            out.fractionDigits = static_cast<int8_t>(interval->fractionDigits);
            return Accepted(std::move(out));
        }
        case Family::YearMonth: {
            const auto interval = ParseYearMonth(trimmed);
            if (!interval) return NotA(text, kind);
            Value out = Value::Null(kind);
            out.null = false;
            // Years and months become one count: 2 years and 3 months are 27.
            const int64_t months = interval->years * 12 + interval->months;
            out.integer = interval->negative ? -months : months;
            out.leadingDigits = static_cast<int8_t>(interval->yearDigits);
            return Accepted(std::move(out));
        }
        case Family::Text:
            break;
    }
    return NotA(text, kind);
}

}  // namespace

// Uses the bounds of WithinNumberRange but leaves the number alone, and says false for one so
// small that fitting would accept it as zero. Digits beyond the precision are not considered.
bool NumberHolds(const Decimal& number) {
    return number.IsZero() ||
           (number.Magnitude() <= kLargestMagnitude && number.Magnitude() >= kSmallestMagnitude);
}

std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 40;
    // Text of exactly 40 characters is shown whole; with 41, the first 40 are followed by dots.
    // Malformed text is replaced by a fixed word, so raw bytes do not get into messages.
    if (CharacterCount(text) <= kShown && IsValidUtf8(text)) return "\"" + std::string(text) + "\"";
    const std::string cut = IsValidUtf8(text) ? CharacterSlice(text, 0, kShown) : "(bytes)";
    return "\"" + cut + "...\"";
}

// Judges the kinds alone: true here does not promise that Convert accepts a given value, as "abc"
// to NUMBER shows.
bool Converts(Kind from, Kind to) {
    const Family a = FamilyOf(from), b = FamilyOf(to);
    return a == b || a == Family::Text || b == Family::Text;
}

// The value must already be of the type's family or null, because the family routines read its
// fields without checking; Convert brings other values to that point.
Conversion Fit(const Value& value, const DeclaredType& type) {
    // NULL is settled first, whatever its kind, so the routines below never see it.
    if (value.null) {
        if (!type.canBeNull)
            return Refused(Refusal::NullRefused, "a not-null " + type.Name() + " refuses NULL");
        return Accepted(Value::Null(type.kind));
    }
    switch (FamilyOf(type.kind)) {
        case Family::Numeric:
            return FitNumeric(value, type);
        case Family::Text:
            return FitText(value, type);
        case Family::Binary:
            return FitBinary(value, type);
        case Family::DateTime:
            return FitMoment(value, type);
        case Family::DaySecond:
            return FitDaySecond(value, type);
        case Family::YearMonth:
            return FitYearMonth(value, type);
        case Family::Boolean:
            return Accepted(Value::OfBoolean(value.boolean));
        case Family::File: {
            Value out = value;
            out.kind = Kind::BFile;
            return Accepted(std::move(out));
        }
    }
    return Accepted(value);
}

Conversion Convert(const Value& value, const DeclaredType& type) {
    if (value.null || FamilyOf(value.kind) == FamilyOf(type.kind)) return Fit(value, type);
    // The written form must then fit the declared length: the number 12 in a CHAR of 5 gets three
    // blanks, and a BLOB arrives as hexadecimal digits.
    if (FamilyOf(type.kind) == Family::Text) return Fit(Value::OfBytes(type.kind, ToText(value)), type);
    if (FamilyOf(value.kind) == Family::Text) return FromText(value.bytes, type);
    return Refused(Refusal::BadValue, std::string("a ") + InfoOf(value.kind).name + " does not convert to " +
                                          InfoOf(type.kind).name);
}

Conversion FromText(std::string_view text, const DeclaredType& type) {
    Conversion parsed = Parse(text, type.kind);
    if (!parsed.Ok()) return parsed;
    return Fit(parsed.value, type);
}

Conversion LiteralFromText(std::string_view text, Kind kind) {
    Conversion parsed = Parse(text, kind);
    if (!parsed.Ok()) return parsed;
    DeclaredType type = DeclaredType::Widest(kind);
    // An empty text still gets length 1 and so becomes one blank. Text longer than the widest type
    // keeps that type's limit and is left for Fit to cut or refuse.
    if (kind == Kind::Char || kind == Kind::NChar) {
        // A fixed-length literal is as long as its text, not padded to the longest CHAR.
        type.attributes[0] =
            static_cast<int32_t>(std::min<size_t>(std::max<size_t>(1, CharacterCount(parsed.value.bytes)),
                                                  static_cast<size_t>(type.attributes[0])));
    }
    Conversion fitted = Fit(parsed.value, type);
    if (fitted.Ok()) {
        // Fit has set the digit counts of the widest type. They are put back to those of the text,
        // with at least 2 leading digits, so that the literal is shown much as it was written.
        fitted.value.leadingDigits = std::max<int8_t>(parsed.value.leadingDigits, 2);
        fitted.value.fractionDigits = parsed.value.fractionDigits;
        if (kind == Kind::Date) fitted.value.fractionDigits = 0;
    }
    return fitted;
}

std::string ToText(const Value& value) {
    if (value.null) return "NULL";
    switch (value.kind) {
        case Kind::Number:
        case Kind::Float:
            return value.number.ToText();
        case Kind::BinaryDouble:
            return RealText(value.real, false);
        case Kind::BinaryFloat:
            return RealText(value.real, true);
        case Kind::KivInteger:
            return std::to_string(value.integer);
        case Kind::Boolean:
            return value.boolean ? "TRUE" : "FALSE";
        case Kind::Raw:
        case Kind::LongRaw:
        case Kind::Blob:
            return HexOf(value.bytes);
        case Kind::Date:
            // A DATE at midnight is shown as the day alone; any other time of day is added without
            // a fraction.
            return value.nanos == 0 ? FormatDay(value.days) : FormatMoment(value.days, value.nanos, 0);
        case Kind::TimeStamp:
        case Kind::TimeStampLtz:
            return FormatMoment(value.days, value.nanos, value.fractionDigits);
        case Kind::TimeStampTz:
            // Days and nanos are already local to the offset, so they are written without a shift.
            return FormatMoment(value.days, value.nanos, value.fractionDigits) + " " +
                   FormatOffset(value.offsetMinutes);
        case Kind::IntervalDs:
            return FormatDaySecond(value.integer, value.nanos, value.leadingDigits, value.fractionDigits);
        case Kind::IntervalYm:
            return FormatYearMonth(value.integer, value.leadingDigits);
        // The kinds left are the text kinds and BFILE, whose bytes are themselves the text to
        // show.
        default:
            return value.bytes;
    }
}

}  // namespace zemlo
