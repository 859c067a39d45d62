/*
 * Works out the language's operators on values in two stages. ResultKind decides from the operand
 * kinds alone whether an operation exists and what kind it yields; Apply then computes it on
 * actual values and relies on that check having passed. Apply settles concatenation and logic
 * itself, hands comparisons to Compare, and sends the remaining arithmetic to Numeric or Temporal
 * according to the result kind. Failures such as a division by zero or a result out of range come
 * back as a refused Conversion. There is no shared state, and operands are left unchanged.
 */
#include "language/operators.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "language/datetime.h"

namespace zemlo {
namespace {

// Quotients are taken to this many significant digits before they are fitted to NUMBER.
constexpr int kWorkingDigits = 40;
// The limit applies to whole days, without regard to sign.
constexpr int64_t kLargestIntervalDays = 999999999;

// These kinds hold their value in `real`; the other numeric kinds are handled as decimals.
bool IsBinaryReal(Kind kind) {
    return kind == Kind::BinaryDouble || kind == Kind::BinaryFloat;
}
bool IsInterval(Kind kind) {
    return FamilyOf(kind) == Family::DaySecond || FamilyOf(kind) == Family::YearMonth;
}

// The family two operands are compared in: a text operand takes the other's family.
std::optional<Family> ComparedFamily(Kind a, Kind b) {
    // Two different families meet only when one is text: VARCHAR2 with NUMBER gives Numeric, while
    // NUMBER with a date gives nothing.
    const Family x = FamilyOf(a), y = FamilyOf(b);
    if (x == y) return x;
    if (x == Family::Text) return y;
    if (y == Family::Text) return x;
    return std::nullopt;
}

// These families can be tested for equality only, since Order reports no direction for them.
bool Orderable(Family family) {
    return family != Family::Boolean && family != Family::Binary && family != Family::File;
}

// --- numbers

Decimal DecimalOf(const Value& value) {
    // A KIV_INTEGER keeps its value in `integer`, not `number`. Binary reals must not come here,
    // as their `number` is never set; the callers branch them off first.
    if (value.kind == Kind::KivInteger) return Decimal::FromInteger(value.integer);
    return value.number;
}

// Exact numbers reach a double by way of their text, so the result is whatever their written
// digits read as.
double RealOf(const Value& value) {
    if (IsBinaryReal(value.kind)) return value.real;
    return FromText(ToText(value), DeclaredType::Standard(Kind::BinaryDouble)).value.real;
}

// The result kind chooses the arithmetic for both operands: one binary operand makes the whole
// operation binary, so a NUMBER beside it is turned into a double first.
Conversion Numeric(BinaryOp op, const Value& a, const Value& b, Kind result) {
    if (IsBinaryReal(result)) {
        const double x = RealOf(a), y = RealOf(b);
        double r = 0;
        switch (op) {
            case BinaryOp::Add:
                r = x + y;
                break;
            case BinaryOp::Subtract:
                r = x - y;
                break;
            case BinaryOp::Multiply:
                r = x * y;
                break;
            default:
                // No zero check here: IEEE division yields an infinity or NaN, whereas the decimal
                // branch below refuses a zero divisor.
                r = x / y;
                break;
        }
        // A BINARY_FLOAT is stored in a double, so the result is rounded to float precision
        // explicitly; without this it would keep digits that its kind cannot hold.
        if (result == Kind::BinaryFloat) r = static_cast<float>(r);
        return Accepted(Value::OfReal(result, r));
    }
    const Decimal x = DecimalOf(a), y = DecimalOf(b);
    Decimal r;
    switch (op) {
        case BinaryOp::Add:
            r = Decimal::Add(x, y);
            break;
        case BinaryOp::Subtract:
            r = Decimal::Subtract(x, y);
            break;
        case BinaryOp::Multiply:
            r = Decimal::Multiply(x, y);
            break;
        default: {
            // Division alone needs a digit limit, since a quotient such as 1/3 never ends. An
            // empty result means that the divisor was zero.
            auto quotient = Decimal::Divide(x, y, kWorkingDigits);
            if (!quotient) return Refused(Refusal::DivisionByZero, x.ToText() + " divided by zero");
            r = std::move(*quotient);
        }
    }
    // The exact result may have more digits than NUMBER takes, so Fit has the last word and its
    // outcome is returned as it is.
    return Fit(Value::OfNumber(Kind::Number, std::move(r)), DeclaredType::Widest(Kind::Number));
}

// --- dates and intervals

// Seconds and nanoseconds of one sign.
void NormaliseDaySecond(int64_t* seconds, int64_t* nanos) {
    *seconds += *nanos / kNanosPerSecond;
    *nanos %= kNanosPerSecond;
    // After the carry the two parts may still differ in sign. 5 s with -300000000 ns becomes 4 s
    // with 700000000 ns; -5 s with 300000000 ns becomes -4 s with -700000000 ns. When the seconds
    // are 0, the nanoseconds alone carry the sign.
    if (*seconds > 0 && *nanos < 0) {
        --*seconds;
        *nanos += kNanosPerSecond;
    } else if (*seconds < 0 && *nanos > 0) {
        ++*seconds;
        *nanos -= kNanosPerSecond;
    }
}

// Builds a day-to-second interval from parts that may differ in sign or exceed a second. Order
// compares seconds first and nanoseconds second, which works only on the normalised form made
// here.
Value DaySecond(int64_t seconds, int64_t nanos, int fractionDigits) {
    NormaliseDaySecond(&seconds, &nanos);
    Value out = Value::Null(Kind::IntervalDs);
    out.null = false;
    out.integer = seconds;
    out.nanos = nanos;
    // Only whole days count for the leading digits, with two as the least: 8640000 seconds are 100
    // days and take three digits, 5 seconds still take two.
    const int64_t days = (seconds < 0 ? -seconds : seconds) / kSecondsPerDay;
    out.leadingDigits = static_cast<int8_t>(std::max(2, DigitCount(days)));
    out.fractionDigits = static_cast<int8_t>(fractionDigits);
    return out;
}

// Last step for computed intervals; the magnitude is used so that a negative interval has the same
// limit as a positive one.
Conversion CheckedInterval(Value value) {
    const int64_t magnitude = value.integer < 0 ? -value.integer : value.integer;
    const int64_t days = value.kind == Kind::IntervalDs ? magnitude / kSecondsPerDay : magnitude / 12 / 366;
    if (days > kLargestIntervalDays) return Refused(Refusal::TooLarge, "the interval is beyond its range");
    return Accepted(std::move(value));
}

// A moment as days and nanoseconds of UTC.
void UtcOf(const Value& moment, int64_t* days, int64_t* nanos) {
    *days = moment.days;
    *nanos = moment.nanos - static_cast<int64_t>(moment.offsetMinutes) * 60 * kNanosPerSecond;
    // One day of correction suffices as long as the time of day lies within its day and the offset
    // is shorter than a day. 00:30 at +60 minutes becomes 23:30 of the day before.
    if (*nanos < 0) {
        *nanos += kNanosPerDay;
        --*days;
    } else if (*nanos >= kNanosPerDay) {
        *nanos -= kNanosPerDay;
        ++*days;
    }
}

// The moment moved by an interval, in the moment's own kind and zone.
Conversion Shifted(const Value& moment, const Value& interval, bool subtract) {
    // The copy keeps the kind and the offset, so the shift works on local time and never passes
    // through UTC.
    Value out = moment;
    if (interval.kind == Kind::IntervalDs) {
        int64_t seconds = subtract ? -interval.integer : interval.integer;
        int64_t nanos = subtract ? -interval.nanos : interval.nanos;
        // Whole days go to `days` and the rest to `nanos`, which may now be negative or longer
        // than a day until Fit is called below.
        out.days += seconds / kSecondsPerDay;
        out.nanos += (seconds % kSecondsPerDay) * kNanosPerSecond + nanos;
        out.fractionDigits = std::max(moment.fractionDigits, interval.fractionDigits);
    } else {
        int64_t year = 0;
        int month = 0, day = 0;
        CivilFromDays(moment.days, &year, &month, &day);
        // Months are counted from January of year 0, so that adding an interval is one sum.
        // 2023-01-31 plus one month gives 24277, which splits into year 2023 and month 2; the day
        // then drops from 31 to 28.
        const int64_t months = year * 12 + (month - 1) + (subtract ? -interval.integer : interval.integer);
        // Rounds down for negative counts too, which keeps the month within 1 to 12: -1 gives year
        // -1 and month 12. Plain division would give year 0 and month 0.
        year = months >= 0 ? months / 12 : -((-months + 11) / 12);
        month = static_cast<int>(months - year * 12) + 1;
        // Checked before the day is computed, so DaysInMonth and DaysFromCivil see only years 1 to
        // 9999.
        if (year < 1 || year > 9999)
            return Refused(Refusal::TooLarge, "the date is outside 0001-01-01 to 9999-12-31");
        // The day of the month stays, or becomes the month's last.
        out.days = DaysFromCivil(year, month, std::min(day, DaysInMonth(year, month)));
    }
    // Fitting normalises the time of day and checks the range; the fraction is kept as the operands write it.
    const int8_t fraction = out.fractionDigits;
    // Fitting to the widest type of the kind can change the fraction digits, hence their
    // restoration afterwards for kinds other than DATE.
    DeclaredType widest = DeclaredType::Widest(moment.kind);
    Conversion fitted = Fit(out, widest);
    if (fitted.Ok() && moment.kind != Kind::Date) fitted.value.fractionDigits = fraction;
    return fitted;
}

// Expects non-null operands in a pairing that ResultKind accepts; the branches below test only as
// much as is needed to tell those pairings apart.
Conversion Temporal(BinaryOp op, const Value& a, const Value& b, Kind result) {
    const bool subtract = op == BinaryOp::Subtract;
    // Two moments can only be subtracted. Both go to UTC first, so the same instant written in two
    // zones differs by zero. One day less one hour arrives as 86400 seconds and -3600 seconds'
    // worth of nanoseconds, and DaySecond makes 82800 seconds of it.
    if (IsDateTime(a.kind) && IsDateTime(b.kind)) {
        int64_t dayA = 0, nanoA = 0, dayB = 0, nanoB = 0;
        UtcOf(a, &dayA, &nanoA);
        UtcOf(b, &dayB, &nanoB);
        return CheckedInterval(DaySecond((dayA - dayB) * kSecondsPerDay, nanoA - nanoB,
                                         std::max(a.fractionDigits, b.fractionDigits)));
    }
    if (IsDateTime(a.kind)) return Shifted(a, b, subtract);
    // Interval first, moment second: only addition allows this order, so `subtract` is not passed
    // on.
    if (IsDateTime(b.kind)) return Shifted(b, a, false);
    if (result == Kind::IntervalYm) {
        Value out = a;
        out.integer = subtract ? a.integer - b.integer : a.integer + b.integer;
        // The leading digits follow the years of the new total, again at least two.
        out.leadingDigits = static_cast<int8_t>(std::max({2, DigitCount(std::abs(out.integer) / 12)}));
        return CheckedInterval(std::move(out));
    }
    // Both parts of the second interval take the sign. 1.2 s minus 0.5 s gives 1 s and -300000000
    // ns, normalised to 0 s and 700000000 ns.
    const int64_t sign = subtract ? -1 : 1;
    return CheckedInterval(DaySecond(a.integer + sign * b.integer, a.nanos + sign * b.nanos,
                                     std::max(a.fractionDigits, b.fractionDigits)));
}

// --- comparison

int Sign(int64_t x) {
    return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

// A text of blanks alone becomes empty.
std::string WithoutTrailingBlanks(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Three-way comparison of two non-null values of the compared family; nothing when unordered (NaN).
std::optional<int> Order(Family family, const Value& a, const Value& b) {
    switch (family) {
        case Family::Numeric: {
            // If either side is binary, both are compared as doubles, so digits of a NUMBER beyond
            // a double's precision do not count.
            if (IsBinaryReal(a.kind) || IsBinaryReal(b.kind)) {
                const double x = RealOf(a), y = RealOf(b);
                if (std::isnan(x) || std::isnan(y)) return std::nullopt;
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            return Decimal::Compare(DecimalOf(a), DecimalOf(b));
        }
        case Family::Text: {
            // One CHAR or NCHAR operand is enough to make trailing blanks irrelevant on both
            // sides; two VARCHAR2 texts that differ only in such blanks are unequal.
            const bool blankPadded = a.kind == Kind::Char || a.kind == Kind::NChar || b.kind == Kind::Char ||
                                     b.kind == Kind::NChar;
            // The comparison is by unsigned bytes, which for UTF-8 is the order of the code
            // points.
            const int c = blankPadded ? WithoutTrailingBlanks(a.bytes).compare(WithoutTrailingBlanks(b.bytes))
                                      : a.bytes.compare(b.bytes);
            return Sign(c);
        }
        case Family::DateTime: {
            int64_t dayA = 0, nanoA = 0, dayB = 0, nanoB = 0;
            UtcOf(a, &dayA, &nanoA);
            UtcOf(b, &dayB, &nanoB);
            return dayA != dayB ? Sign(dayA - dayB) : Sign(nanoA - nanoB);
        }
        case Family::DaySecond:
            // Nanoseconds decide only between equal seconds. Because they share the interval's
            // sign, -1.7 s sorts before -1.2 s.
            return a.integer != b.integer ? Sign(a.integer - b.integer) : Sign(a.nanos - b.nanos);
        case Family::YearMonth:
            return Sign(a.integer - b.integer);
        // From here on 1 means only "different", not "greater"; ResultKind keeps the ordering
        // operators away from these families.
        case Family::Boolean:
            return a.boolean == b.boolean ? 0 : 1;
        case Family::Binary:
        case Family::File:
            return a.bytes == b.bytes ? 0 : 1;
    }
    return std::nullopt;
}

Conversion Compare(BinaryOp op, const Value& a, const Value& b) {
    // NULL equals NULL and differs from everything else, while an ordering with a NULL is FALSE,
    // even `<=` between two NULLs. This comes before any text is read, so an unreadable text
    // beside a NULL is not refused.
    if (a.null || b.null) {
        const bool both = a.null && b.null;
        if (op == BinaryOp::Equal) return Accepted(Value::OfBoolean(both));
        if (op == BinaryOp::NotEqual) return Accepted(Value::OfBoolean(!both));
        return Accepted(Value::OfBoolean(false));
    }
    // Dereferenced without a test: the kinds must have passed ResultKind.
    const Family family = *ComparedFamily(a.kind, b.kind);
    // A text operand is read as a value of the other operand's kind.
    Value x = a, y = b;
    if (FamilyOf(a.kind) != FamilyOf(b.kind)) {
        // The reference picks which of the two copies is replaced by its converted form; the
        // caller's operands stay as they were.
        Value& text = FamilyOf(a.kind) == Family::Text ? x : y;
        const Kind other = FamilyOf(a.kind) == Family::Text ? b.kind : a.kind;
        Conversion read = FromText(text.bytes, DeclaredType::Widest(other));
        // A text that cannot be read as the other kind makes the whole comparison fail instead of
        // yielding FALSE.
        if (!read.Ok()) return read;
        text = std::move(read.value);
    }
    const std::optional<int> order = Order(family, x, y);
    bool holds = false;
    if (order) {
        switch (op) {
            case BinaryOp::Equal:
                holds = *order == 0;
                break;
            case BinaryOp::NotEqual:
                holds = *order != 0;
                break;
            case BinaryOp::Less:
                holds = *order < 0;
                break;
            case BinaryOp::LessOrEqual:
                holds = *order <= 0;
                break;
            case BinaryOp::Greater:
                holds = *order > 0;
                break;
            default:
                holds = *order >= 0;
                break;
        }
    } else {
        // With a NaN on either side only `!=` holds, so even NaN == NaN is FALSE.
        holds = op == BinaryOp::NotEqual;
    }
    return Accepted(Value::OfBoolean(holds));
}

}  // namespace

// Returns string literals, which the caller need not free.
const char* SymbolOf(BinaryOp op) {
    switch (op) {
        case BinaryOp::Add:
            return "+";
        case BinaryOp::Subtract:
            return "-";
        case BinaryOp::Multiply:
            return "*";
        case BinaryOp::Divide:
            return "/";
        case BinaryOp::Concatenate:
            return "&";
        case BinaryOp::Equal:
            return "==";
        case BinaryOp::NotEqual:
            return "!=";
        case BinaryOp::Less:
            return "<";
        case BinaryOp::LessOrEqual:
            return "<=";
        case BinaryOp::Greater:
            return ">";
        case BinaryOp::GreaterOrEqual:
            return ">=";
        case BinaryOp::And:
            return "and";
        case BinaryOp::Or:
            return "or";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

// Order matters in the additive cases: pairings of dates and intervals are tried first, and what
// is left falls through to the numeric rule, which refuses anything that is not a number.
std::optional<Kind> ResultKind(BinaryOp op, Kind a, Kind b) {
    switch (op) {
        case BinaryOp::Add:
        case BinaryOp::Subtract:
            if (IsDateTime(a) && IsInterval(b)) return a;
            // An interval may stand before a moment only in a sum; interval minus moment has no
            // result.
            if (op == BinaryOp::Add && IsInterval(a) && IsDateTime(b)) return b;
            if (op == BinaryOp::Subtract && IsDateTime(a) && IsDateTime(b)) return Kind::IntervalDs;
            // Day-to-second and year-to-month intervals do not mix, as they belong to different
            // families.
            if (IsInterval(a) && FamilyOf(a) == FamilyOf(b)) return a;
            [[fallthrough]];
        case BinaryOp::Multiply:
        case BinaryOp::Divide:
            if (!IsNumeric(a) || !IsNumeric(b)) return std::nullopt;
            // BINARY_DOUBLE wins over BINARY_FLOAT, and either wins over exact kinds. Two
            // KIV_INTEGER operands give NUMBER, in division as in addition.
            if (a == Kind::BinaryDouble || b == Kind::BinaryDouble) return Kind::BinaryDouble;
            if (a == Kind::BinaryFloat || b == Kind::BinaryFloat) return Kind::BinaryFloat;
            return Kind::Number;
        case BinaryOp::Concatenate:
            // Any pair of kinds is accepted, because Apply turns both sides into text.
            return Kind::VarChar2;
        case BinaryOp::Equal:
        case BinaryOp::NotEqual:
            if (!ComparedFamily(a, b)) return std::nullopt;
            return Kind::Boolean;
        case BinaryOp::Less:
        case BinaryOp::LessOrEqual:
        case BinaryOp::Greater:
        case BinaryOp::GreaterOrEqual: {
            const auto family = ComparedFamily(a, b);
            if (!family || !Orderable(*family)) return std::nullopt;
            return Kind::Boolean;
        }
        case BinaryOp::And:
        case BinaryOp::Or:
            if (a != Kind::Boolean || b != Kind::Boolean) return std::nullopt;
            return Kind::Boolean;
    }
    return std::nullopt;
}

// Negation keeps the kind of binary reals and intervals; the other numeric kinds, KIV_INTEGER
// included, become NUMBER. Text is not converted for it.
std::optional<Kind> ResultKind(UnaryOp op, Kind a) {
    if (op == UnaryOp::Not) return a == Kind::Boolean ? std::optional<Kind>(Kind::Boolean) : std::nullopt;
    if (IsBinaryReal(a) || IsInterval(a)) return a;
    if (IsNumeric(a)) return Kind::Number;
    return std::nullopt;
}

// The operators with their own treatment of NULL are settled in the switch; only arithmetic
// reaches the NULL rule after it.
Conversion Apply(BinaryOp op, const Value& a, const Value& b) {
    switch (op) {
        case BinaryOp::Concatenate: {
            std::string text = (a.null ? "" : ToText(a)) + (b.null ? "" : ToText(b));
            // The limit is measured in bytes, not characters. Joining two NULLs gives a text that
            // is itself not NULL.
            if (text.size() > kLargeObjectLimit)
                return Refused(Refusal::TooLarge, "the text is larger than 16 MiB");
            return Accepted(Value::OfBytes(Kind::VarChar2, std::move(text)));
        }
        case BinaryOp::And:
            // Holds counts NULL as false, so logic never yields NULL. Both operands are already
            // computed here; nothing is skipped.
            return Accepted(Value::OfBoolean(Holds(a) && Holds(b)));
        case BinaryOp::Or:
            return Accepted(Value::OfBoolean(Holds(a) || Holds(b)));
        case BinaryOp::Equal:
        case BinaryOp::NotEqual:
        case BinaryOp::Less:
        case BinaryOp::LessOrEqual:
        case BinaryOp::Greater:
        case BinaryOp::GreaterOrEqual:
            return Compare(op, a, b);
        default:
            break;
    }
    const Kind result = ResultKind(op, a.kind, b.kind).value_or(Kind::Number);
    // The NULL carries the kind that the operation would have had: a date minus a NULL date is a
    // NULL day-to-second interval.
    if (a.null || b.null) return Accepted(Value::Null(result));
    if (IsNumeric(result)) return Numeric(op, a, b, result);
    return Temporal(op, a, b, result);
}

Conversion Apply(UnaryOp op, const Value& a) {
    // NOT of NULL is TRUE, since NULL does not hold.
    if (op == UnaryOp::Not) return Accepted(Value::OfBoolean(!Holds(a)));
    const Kind result = ResultKind(op, a.kind).value_or(Kind::Number);
    if (a.null) return Accepted(Value::Null(result));
    Value out = a;
    if (IsBinaryReal(a.kind)) {
        out.real = -a.real;
    } else if (IsInterval(a.kind)) {
        // Both parts change sign together, which keeps seconds and nanoseconds of one sign.
        out.integer = -a.integer;
        out.nanos = -a.nanos;
    } else {
        out = Value::OfNumber(Kind::Number, DecimalOf(a).Negated());
    }
    return Accepted(std::move(out));
}

}  // namespace zemlo
