/*
 * Exact decimal arithmetic on strings of digits: a value is a sign, a coefficient and a power of
 * ten, so 12.5 is "125" with exponent -1. Results are built through the constructor, which
 * normalizes them to a coefficient without leading or trailing zeros, and zero to an empty one;
 * comparison, addition and division rely on that form. Addition, subtraction and multiplication
 * are exact, while division computes extra digits and then rounds. Both roundings, to a scale and
 * to significant digits, work out how many digits to drop and share DropDigits.
 */
#include "language/decimal.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace zemlo {
namespace {

// Exponents in text beyond this are out of every kind's range; the callers refuse them.
constexpr int64_t kExponentLimit = 100000;

// Compares two coefficients written with the same exponent (no leading zeros).
int CompareMagnitude(const std::string& a, const std::string& b) {
    // The longer number is the larger one just because neither has leading zeros; "099" would
    // wrongly beat "98".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string StripLeadingZeros(std::string digits) {
    const size_t first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() : first);
    return digits;
}

// a -= b of two digit strings without leading zeros, a >= b, in place: the long division's step.
void SubtractInPlace(std::string& a, const std::string& b) {
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Once b is used up and nothing is borrowed, the remaining higher digits of a stay as they
        // are. In 100 - 1 the borrow runs on to the first digit, leaving "099", which is then
        // stripped to "99".
        if (i >= b.size() && borrow == 0) break;
        const size_t at = a.size() - 1 - i;
        int d = a[at] - '0' - borrow;
        if (i < b.size()) d -= b[b.size() - 1 - i] - '0';
        borrow = d < 0 ? 1 : 0;
        a[at] = static_cast<char>('0' + d + borrow * 10);
    }
    const size_t first = a.find_first_not_of('0');
    a.erase(0, first == std::string::npos ? a.size() : first);
}

// a + b of two digit strings.
std::string AddDigits(const std::string& a, const std::string& b) {
    std::string out;
    int carry = 0;
    // The carry keeps the loop going past the longer number, so 99 + 1 gains a third digit.
    for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int sum = carry;
        if (i < a.size()) sum += a[a.size() - 1 - i] - '0';
        if (i < b.size()) sum += b[b.size() - 1 - i] - '0';
        out.push_back(static_cast<char>('0' + sum % 10));
        carry = sum / 10;
    }
    std::reverse(out.begin(), out.end());
    return StripLeadingZeros(std::move(out));
}

// a - b of two digit strings, a >= b.
std::string SubtractDigits(const std::string& a, const std::string& b) {
    std::string out;
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int d = a[a.size() - 1 - i] - '0' - borrow;
        if (i < b.size()) d -= b[b.size() - 1 - i] - '0';
        borrow = d < 0 ? 1 : 0;
        out.push_back(static_cast<char>('0' + d + borrow * 10));
    }
    std::reverse(out.begin(), out.end());
    return StripLeadingZeros(std::move(out));
}

}  // namespace

Decimal::Decimal(bool negative, std::string digits, int64_t exponent)
    : m_negative(negative), m_digits(std::move(digits)), m_exponent(exponent) {
    Normalize();
}

void Decimal::Normalize() {
    m_digits = StripLeadingZeros(std::move(m_digits));
    // Zero gets one form, without sign or exponent, so a negative zero cannot come out of a
    // calculation and Compare can trust the sign.
    if (m_digits.empty()) {
        m_negative = false;
        m_exponent = 0;
        return;
    }
    const size_t last = m_digits.find_last_not_of('0');
    // Trailing zeros move into the exponent without changing the value: "00120" with exponent 0
    // becomes "12" with exponent 1.
    m_exponent += static_cast<int64_t>(m_digits.size() - 1 - last);
    m_digits.resize(last + 1);
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string digits;
    int64_t exponent = 0;
    bool any = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits.push_back(text[i++]);
        any = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            digits.push_back(text[i++]);
            --exponent;
            any = true;
        }
    }
    // At least one digit is needed on either side of the point: "5." and ".5" are numbers, "." is
    // not.
    if (!any) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        int64_t written = 0;
        bool anyExponent = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // Stops at the limit on each digit, so an exponent of any length is read to its end
            // without overflowing.
            written = std::min(kExponentLimit, written * 10 + (text[i++] - '0'));
            anyExponent = true;
        }
        if (!anyExponent) return std::nullopt;
        exponent += negativeExponent ? -written : written;
    }
    if (i != text.size()) return std::nullopt;
    return Decimal(negative, std::move(digits), exponent);
}

Decimal Decimal::FromInteger(int64_t value) {
    const bool negative = value < 0;
    // The magnitude of INT64_MIN does not fit int64: go through unsigned.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return Decimal(negative, std::to_string(magnitude), 0);
}

std::string Decimal::ToText() const {
    if (IsZero()) return "0";
    std::string out = m_negative ? "-" : "";
    if (m_exponent >= 0) {
        out += m_digits;
        out.append(static_cast<size_t>(m_exponent), '0');
        return out;
    }
    const int64_t fraction = -m_exponent;
    const auto size = static_cast<int64_t>(m_digits.size());
    // The point falls before all the digits: "5" with exponent -3 has fraction 3 and size 1,
    // giving "0." plus two zeros plus "5", or 0.005. Otherwise the point splits them, as in 12.5.
    if (fraction >= size) {
        out += "0.";
        out.append(static_cast<size_t>(fraction - size), '0');
        out += m_digits;
    } else {
        out += m_digits.substr(0, static_cast<size_t>(size - fraction));
        out += '.';
        out += m_digits.substr(static_cast<size_t>(size - fraction));
    }
    return out;
}

int64_t Decimal::Magnitude() const {
    if (IsZero()) return 0;
    // The power of ten of the first digit: 1 for 12.5 and -2 for 0.05.
    return static_cast<int64_t>(m_digits.size()) - 1 + m_exponent;
}

int Decimal::Compare(const Decimal& a, const Decimal& b) {
    if (a.m_negative != b.m_negative) return a.m_negative ? -1 : 1;
    if (a.IsZero() || b.IsZero()) {
        if (a.IsZero() && b.IsZero()) return 0;
        return a.IsZero() ? (b.m_negative ? 1 : -1) : (a.m_negative ? -1 : 1);
    }
    int magnitude = 0;
    if (a.Magnitude() != b.Magnitude()) {
        magnitude = a.Magnitude() < b.Magnitude() ? -1 : 1;
    } else {
        // Same leading power: compare the digits left-aligned.
        const size_t length = std::max(a.m_digits.size(), b.m_digits.size());
        std::string x = a.m_digits, y = b.m_digits;
        // Padding on the right lines up the digits by place: 1.2 against 1.25 compares "120" with
        // "125".
        x.resize(length, '0');
        y.resize(length, '0');
        magnitude = x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.m_negative ? -magnitude : magnitude;
}

Decimal Decimal::Add(const Decimal& a, const Decimal& b) {
    // Zero has no digits, so padding it below would make a string of zeros that CompareMagnitude
    // cannot order.
    if (a.IsZero()) return b;
    if (b.IsZero()) return a;
    // Both coefficients are brought to the smaller exponent: 1.5 + 0.25 becomes 150 + 25 at
    // exponent -2, or 1.75.
    const int64_t exponent = std::min(a.m_exponent, b.m_exponent);
    std::string x = a.m_digits, y = b.m_digits;
    x.append(static_cast<size_t>(a.m_exponent - exponent), '0');
    y.append(static_cast<size_t>(b.m_exponent - exponent), '0');
    if (a.m_negative == b.m_negative) return Decimal(a.m_negative, AddDigits(x, y), exponent);
    const int order = CompareMagnitude(x, y);
    if (order == 0) return Decimal();
    if (order > 0) return Decimal(a.m_negative, SubtractDigits(x, y), exponent);
    return Decimal(b.m_negative, SubtractDigits(y, x), exponent);
}

Decimal Decimal::Subtract(const Decimal& a, const Decimal& b) {
    return Add(a, b.Negated());
}

Decimal Decimal::Multiply(const Decimal& a, const Decimal& b) {
    if (a.IsZero() || b.IsZero()) return Decimal();
    std::string product(a.m_digits.size() + b.m_digits.size(), '0');
    for (size_t i = a.m_digits.size(); i-- > 0;) {
        int carry = 0;
        for (size_t j = b.m_digits.size(); j-- > 0;) {
            // A cell holds at most 9 + 81 + 8 = 98, so the carry stays a single digit.
            const int cell = product[i + j + 1] - '0' + (a.m_digits[i] - '0') * (b.m_digits[j] - '0') + carry;
            product[i + j + 1] = static_cast<char>('0' + cell % 10);
            carry = cell / 10;
        }
        // No earlier row has reached this cell, so it still holds '0' and adding the carry leaves
        // a valid digit.
        product[i] = static_cast<char>(product[i] + carry);
    }
    return Decimal(a.m_negative != b.m_negative, product, a.m_exponent + b.m_exponent);
}

std::optional<Decimal> Decimal::Divide(const Decimal& a, const Decimal& b, int significantDigits) {
    if (b.IsZero()) return std::nullopt;
    if (a.IsZero()) return Decimal();
    // Extend a's digits with zeros so that the integer quotient has at least one digit more than asked
    // for; the floor of the quotient then rounds correctly on its last digit.
    const auto extra = std::max<int64_t>(0, significantDigits + static_cast<int64_t>(b.m_digits.size()) -
                                                static_cast<int64_t>(a.m_digits.size()) + 1);
    std::string dividend = a.m_digits;
    dividend.append(static_cast<size_t>(extra), '0');
    std::string quotient;
    quotient.reserve(dividend.size());
    // The remainder has no leading zeros; empty is zero.
    std::string remainder;
    remainder.reserve(b.m_digits.size() + 1);
    for (char digit : dividend) {
        // A zero is not appended to an empty remainder, which would give it the leading zero that
        // CompareMagnitude does not allow.
        if (!remainder.empty() || digit != '0') remainder.push_back(digit);
        char count = '0';
        // The remainder was below the divisor before this digit came in, so at most nine
        // subtractions follow and `count` stays a digit. For 1 / 3 to two digits the dividend is
        // "1000" and the quotient "0333", which rounds to 0.33.
        while (CompareMagnitude(remainder, b.m_digits) >= 0) {
            SubtractInPlace(remainder, b.m_digits);
            ++count;
        }
        quotient.push_back(count);
    }
    Decimal result(a.m_negative != b.m_negative, std::move(quotient), a.m_exponent - b.m_exponent - extra);
    return result.RoundedToSignificant(significantDigits);
}

Decimal Decimal::Negated() const {
    Decimal out = *this;
    if (!out.IsZero()) out.m_negative = !out.m_negative;
    return out;
}

Decimal Decimal::DropDigits(int64_t drop) const {
    if (drop <= 0) return *this;
    const auto size = static_cast<int64_t>(m_digits.size());
    // With more places dropped than there are digits, the value is below a tenth of the last kept
    // place and rounds to zero: 0.07 to scale 0.
    if (drop > size) return Decimal();
    std::string kept = m_digits.substr(0, static_cast<size_t>(size - drop));
    // Halves round away from zero, as the sign plays no part. When all digits are dropped the
    // first one decides: 0.7 to scale 0 keeps nothing, rounds up and gives 1.
    const bool roundUp = m_digits[static_cast<size_t>(size - drop)] >= '5';
    if (roundUp) kept = AddDigits(kept.empty() ? "0" : kept, "1");
    return Decimal(m_negative, kept, m_exponent + drop);
}

Decimal Decimal::RoundedToScale(int64_t scale) const {
    // Negative scales round left of the point: 1250 is "125" with exponent 1, so scale -2 drops
    // one digit and gives 1300.
    if (IsZero()) return *this;
    // Keep the digits down to 10^-scale.
    return DropDigits(-scale - m_exponent);
}

Decimal Decimal::RoundedToSignificant(int digits) const {
    if (IsZero()) return *this;
    return DropDigits(static_cast<int64_t>(m_digits.size()) - digits);
}

std::optional<int64_t> Decimal::ToInteger() const {
    if (!IsIntegral()) return std::nullopt;
    if (IsZero()) return 0;
    // Keeps the value to nineteen digits, so the unsigned multiplications below cannot wrap.
    if (Magnitude() > 18) return std::nullopt;
    // Nineteen digits fit an unsigned 64-bit word, not always a signed one: the bound is checked there.
    uint64_t magnitude = 0;
    for (char c : m_digits) magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    for (int64_t i = 0; i < m_exponent; ++i) magnitude *= 10;
    const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (magnitude > largest + (m_negative ? 1 : 0)) return std::nullopt;
    if (!m_negative) return static_cast<int64_t>(magnitude);
    // The smallest value is returned by name because its magnitude, one above the largest, cannot
    // be negated as a signed number.
    return magnitude == largest + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

}  // namespace zemlo
