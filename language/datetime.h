// Civil dates, times of day and intervals: the text forms and the day arithmetic of the date, time-stamp
// and interval kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zemlo {

constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kNanosPerDay = kSecondsPerDay * kNanosPerSecond;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day);
void CivilFromDays(int64_t days, int64_t* year, int* month, int* day);
int DaysInMonth(int64_t year, int month);

// The dates a value may hold: 0001-01-01 to 9999-12-31.
int64_t FirstDay();
int64_t LastDay();

// "YYYY-MM-DD[ HH:MM:SS[.fraction]][ +HH:MM]" taken apart. Only what the text holds is set.
struct MomentText {
    int64_t days = 0;
    int64_t nanos = 0;  // time of day
    bool hasTime = false;
    int fractionDigits = 0;  // as written, 0 to 9
    bool hasOffset = false;
    int32_t offsetMinutes = 0;
};
std::optional<MomentText> ParseMoment(std::string_view text);

// "YYYY-MM-DD HH:MM:SS" and, with fractionDigits > 0, ".fff..." of that many digits (truncated).
std::string FormatMoment(int64_t days, int64_t nanos, int fractionDigits);
std::string FormatDay(int64_t days);
// "+HH:MM" or "-HH:MM".
std::string FormatOffset(int32_t offsetMinutes);

// "[+-]D[ HH:MM:SS[.fraction]]" taken apart: a day-to-second interval of `seconds` and `nanos`
// (both of the sign of the whole), with how many digits its days and its fraction were written with.
struct DaySecondText {
    bool negative = false;
    int64_t days = 0;
    int64_t secondsOfDay = 0;
    int64_t nanos = 0;
    int dayDigits = 0;
    int fractionDigits = 0;
};
std::optional<DaySecondText> ParseDaySecond(std::string_view text);
// "+DD HH:MM:SS[.fff]" of an interval of `seconds` and `nanos` (both of the interval's sign), the days
// padded to dayDigits and the fraction cut to fractionDigits.
std::string FormatDaySecond(int64_t seconds, int64_t nanos, int dayDigits, int fractionDigits);

// "[+-]Y-M" taken apart: years and months (0 to 11).
struct YearMonthText {
    bool negative = false;
    int64_t years = 0;
    int64_t months = 0;
    int yearDigits = 0;
};
std::optional<YearMonthText> ParseYearMonth(std::string_view text);
// "+YY-MM" of a count of months, the years padded to yearDigits.
std::string FormatYearMonth(int64_t totalMonths, int yearDigits);

// Decimal digits of a non-negative number (1 for 0).
int DigitCount(int64_t value);

}  // namespace zemlo
