// An exact decimal number: the values of NUMBER and FLOAT and every number literal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zemlo {

// Sign, digits and a power of ten: value = digits * 10^exponent. Zero has no digits. Addition,
// subtraction and multiplication are exact; division stops at a given number of significant digits.
// The callers keep values within the range of the kinds, so exponents stay small.
class Decimal {
  public:
    Decimal() = default;

    // "[+-]digits[.digits][(e|E)[+-]digits]" or "[+-].digits...", surrounding spaces not allowed.
    static std::optional<Decimal> Parse(std::string_view text);
    static Decimal FromInteger(int64_t value);

    // Plain notation, no exponent, no trailing zeros after the point: "150.25", "-0.5", "1200".
    std::string ToText() const;

    bool IsZero() const { return m_digits.empty(); }
    bool IsNegative() const { return m_negative; }
    bool IsIntegral() const { return m_exponent >= 0; }
    // The power of ten of the leading digit: 150.25 gives 2, 0.05 gives -2. Zero gives 0.
    int64_t Magnitude() const;
    // Digits kept after the point (0 for integers).
    int64_t Scale() const { return m_exponent < 0 ? -static_cast<int64_t>(m_exponent) : 0; }

    // -1, 0 or 1.
    static int Compare(const Decimal& a, const Decimal& b);
    static Decimal Add(const Decimal& a, const Decimal& b);
    static Decimal Subtract(const Decimal& a, const Decimal& b);
    static Decimal Multiply(const Decimal& a, const Decimal& b);
    // Nothing when b is zero.
    static std::optional<Decimal> Divide(const Decimal& a, const Decimal& b, int significantDigits);

    Decimal Negated() const;
    // Rounded half away from zero to `scale` digits after the point (a negative scale rounds to tens,
    // hundreds, ...).
    Decimal RoundedToScale(int64_t scale) const;
    Decimal RoundedToSignificant(int digits) const;

    // The value when it is an integer within int64.
    std::optional<int64_t> ToInteger() const;

  private:
    Decimal(bool negative, std::string digits, int64_t exponent);
    void Normalize();
    // Rounds away the last `drop` digits of the coefficient (half away from zero).
    Decimal DropDigits(int64_t drop) const;

    bool m_negative = false;
    std::string m_digits;  // most significant first, no leading or trailing zeros
    int64_t m_exponent = 0;
};

}  // namespace zemlo
