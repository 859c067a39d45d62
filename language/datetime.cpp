/*
 * Converts between the written forms of dates, clock times, offsets and intervals and plain
 * integer counts of days, seconds, nanoseconds and months. The parsers move one index through the
 * text with small readers that advance it past what they accept, and a parse succeeds when the
 * index ends exactly at the end of the text. Dates pass through a day number counted from
 * 1970-01-01, for which DaysFromCivil and CivilFromDays are inverses. The interval and offset
 * formatters take the sign off before dividing, so that it is printed once in front.
 */
#include "language/datetime.h"

#include <cstdio>

namespace zemlo {
namespace {

// Reads exactly `count` digits at text[*at]; false when there are not that many.
bool ReadFixedDigits(std::string_view text, size_t* at, int count, int64_t* value) {
    int64_t v = 0;
    for (int i = 0; i < count; ++i) {
        // The index may already have moved when this fails; the callers then give up the whole
        // parse, so it is not put back.
        if (*at >= text.size() || text[*at] < '0' || text[*at] > '9') return false;
        v = v * 10 + (text[(*at)++] - '0');
    }
    *value = v;
    return true;
}

// Reads 1 to `most` digits; *count tells how many.
bool ReadDigits(std::string_view text, size_t* at, int most, int64_t* value, int* count) {
    int64_t v = 0;
    int n = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
        // One digit too many fails the read instead of being left over: a tenth fraction digit
        // refuses the text rather than being dropped. The limit also keeps `v` from overflowing.
        if (n == most) return false;
        v = v * 10 + (text[(*at)++] - '0');
        ++n;
    }
    *value = v;
    *count = n;
    return n > 0;
}

bool Take(std::string_view text, size_t* at, char c) {
    if (*at < text.size() && text[*at] == c) {
        ++*at;
        return true;
    }
    return false;
}

// "HH:MM:SS[.fraction]" at text[*at].
bool ReadClock(std::string_view text, size_t* at, int64_t* secondsOfDay, int64_t* nanos,
               int* fractionDigits) {
    int64_t h = 0, m = 0, s = 0;
    if (!ReadFixedDigits(text, at, 2, &h) || !Take(text, at, ':') || !ReadFixedDigits(text, at, 2, &m) ||
        !Take(text, at, ':') || !ReadFixedDigits(text, at, 2, &s)) {
        return false;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    *secondsOfDay = h * 3600 + m * 60 + s;
    *nanos = 0;
    *fractionDigits = 0;
    if (Take(text, at, '.')) {
        int64_t fraction = 0;
        if (!ReadDigits(text, at, 9, &fraction, fractionDigits)) return false;
        // Scales the digits as written to nanoseconds: ".25" reads as 25 with two digits, and
        // seven multiplications by ten give 250000000.
        for (int i = *fractionDigits; i < 9; ++i) fraction *= 10;
        *nanos = fraction;
    }
    return true;
}

std::string Clock(int64_t secondsOfDay) {
    char buffer[32];  // room for any int the compiler can see
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(secondsOfDay / 3600),
                  static_cast<int>(secondsOfDay / 60 % 60), static_cast<int>(secondsOfDay % 60));
    return buffer;
}

std::string Fraction(int64_t nanos, int digits) {
    if (digits <= 0) return "";
    char buffer[16];
    // All nine places are printed with leading zeros before the cut, so 5000000 nanoseconds at
    // three digits give ".005". `digits` must not exceed 9, the places printed.
    std::snprintf(buffer, sizeof buffer, "%09lld", static_cast<long long>(nanos));
    return "." + std::string(buffer, static_cast<size_t>(digits));
}

std::string Padded(int64_t value, int digits) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    return text;
}

}  // namespace

int64_t DaysFromCivil(int64_t year, int month, int day) {
    // The era-based algorithm of civil-to-days conversion.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too, where plain division would round toward zero: year -1
    // belongs to era -1, with yoe 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    // Months are counted from March, so the leap day ends the shifted year and moves no month's
    // start. With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for
    // April, 61 for May.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves day 0 from 0000-03-01 to 1970-01-01. For the latter era is 4, yoe 369 and
    // doy 306, so doe is 135080 and 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int64_t* year, int* month, int* day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era.
    // The last term keeps the era's final day, doe 146096, in year 399 instead of 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

int DaysInMonth(int64_t year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // `month` must be 1 to 12, since it indexes the table; ParseMoment checks that first.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

int64_t FirstDay() {
    return DaysFromCivil(1, 1, 1);
}
int64_t LastDay() {
    return DaysFromCivil(9999, 12, 31);
}

std::optional<MomentText> ParseMoment(std::string_view text) {
    size_t at = 0;
    int64_t year = 0, month = 0, day = 0;
    if (!ReadFixedDigits(text, &at, 4, &year) || !Take(text, &at, '-') ||
        !ReadFixedDigits(text, &at, 2, &month) || !Take(text, &at, '-') ||
        !ReadFixedDigits(text, &at, 2, &day)) {
        return std::nullopt;
    }
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, static_cast<int>(month))) {
        return std::nullopt;
    }
    MomentText out;
    out.days = DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day));
    if (Take(text, &at, ' ')) {
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            --at;  // a date followed by an offset: the space belongs to the offset
        } else {
            int64_t seconds = 0;
            if (!ReadClock(text, &at, &seconds, &out.nanos, &out.fractionDigits)) return std::nullopt;
            out.nanos += seconds * kNanosPerSecond;
            out.hasTime = true;
        }
    }
    // The step back above leaves its space to be taken here, so an offset after a bare date and
    // one after a time go through this same branch.
    if (Take(text, &at, ' ')) {
        if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
        const bool negative = text[at++] == '-';
        int64_t h = 0, m = 0;
        if (!ReadFixedDigits(text, &at, 2, &h) || !Take(text, &at, ':') ||
            !ReadFixedDigits(text, &at, 2, &m)) {
            return std::nullopt;
        }
        const int64_t minutes = h * 60 + m;
        if (m > 59 || (negative ? minutes > 12 * 60 : minutes > 14 * 60)) return std::nullopt;
        out.hasOffset = true;
        out.offsetMinutes = static_cast<int32_t>(negative ? -minutes : minutes);
    }
    if (at != text.size()) return std::nullopt;
    return out;
}

std::string FormatDay(int64_t days) {
    int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d", static_cast<long long>(year), month, day);
    return buffer;
}

std::string FormatMoment(int64_t days, int64_t nanos, int fractionDigits) {
    return FormatDay(days) + " " + Clock(nanos / kNanosPerSecond) +
           Fraction(nanos % kNanosPerSecond, fractionDigits);
}

std::string FormatOffset(int32_t offsetMinutes) {
    const int32_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return buffer;
}

std::optional<DaySecondText> ParseDaySecond(std::string_view text) {
    size_t at = 0;
    DaySecondText out;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) out.negative = text[at++] == '-';
    if (!ReadDigits(text, &at, 9, &out.days, &out.dayDigits)) return std::nullopt;
    if (Take(text, &at, ' ')) {
        if (!ReadClock(text, &at, &out.secondsOfDay, &out.nanos, &out.fractionDigits)) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    return out;
}

std::string FormatDaySecond(int64_t seconds, int64_t nanos, int dayDigits, int fractionDigits) {
    // Both parts are tested because minus half a second has `seconds` 0 and negative `nanos`. For
    // example, -93784 seconds with two day digits and no fraction give "-01 02:03:04".
    const bool negative = seconds < 0 || nanos < 0;
    if (negative) {
        seconds = -seconds;
        nanos = -nanos;
    }
    return std::string(negative ? "-" : "+") + Padded(seconds / kSecondsPerDay, dayDigits) + " " +
           Clock(seconds % kSecondsPerDay) + Fraction(nanos, fractionDigits);
}

std::optional<YearMonthText> ParseYearMonth(std::string_view text) {
    size_t at = 0;
    YearMonthText out;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) out.negative = text[at++] == '-';
    int monthDigits = 0;
    if (!ReadDigits(text, &at, 9, &out.years, &out.yearDigits) || !Take(text, &at, '-') ||
        !ReadDigits(text, &at, 2, &out.months, &monthDigits) || out.months > 11 || at != text.size()) {
        return std::nullopt;
    }
    return out;
}

std::string FormatYearMonth(int64_t totalMonths, int yearDigits) {
    // Splitting the magnitude keeps a single minus in front: -15 months with two year digits give
    // "-01-03".
    const bool negative = totalMonths < 0;
    const int64_t magnitude = negative ? -totalMonths : totalMonths;
    return std::string(negative ? "-" : "+") + Padded(magnitude / 12, yearDigits) + "-" +
           Padded(magnitude % 12, 2);
}

int DigitCount(int64_t value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace zemlo
