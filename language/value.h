// One Zemlo value of a built-in kind, or NULL of that kind.
#pragma once

#include <cstdint>
#include <string>

#include "language/decimal.h"
#include "language/kind.h"

namespace zemlo {

// What a large object carries beside its content. A BFILE's existence and length are the file store's.
struct LobState {
    bool open = false;
    bool temporary = false;
    int32_t chunkSize = 8192;
};

// A plain value: which members matter depends on the kind. Copies are independent.
struct Value {
    Kind kind = Kind::VarChar2;
    bool null = true;

    Decimal number;             // NUMBER, FLOAT
    double real = 0;            // BINARY_DOUBLE, BINARY_FLOAT (held as a double)
    int64_t integer = 0;        // KIV_INTEGER; the months of INTERVAL_YEAR_TO_MONTH; the seconds of
                                // INTERVAL_DAY_TO_SECOND
    int64_t days = 0;           // DATE and time stamps: days since 1970-01-01
    int64_t nanos = 0;          // DATE and time stamps: time of day; INTERVAL_DAY_TO_SECOND: nanoseconds of
                                // the interval's sign
    int32_t offsetMinutes = 0;  // TIMESTAMP_WITH_TIMEZONE
    bool boolean = false;       // BOOLEAN
    std::string bytes;          // text (UTF-8), binary bytes, large-object content, a BFILE's "DIR/name"
    LobState lob;               // BFILE, BLOB, CLOB, NCLOB

    // How the value is written: digits of days or years of an interval, of the fraction of seconds.
    int8_t leadingDigits = 0;
    int8_t fractionDigits = 0;

    static Value Null(Kind kind);
    static Value OfNumber(Kind kind, Decimal number);
    static Value OfReal(Kind kind, double real);
    static Value OfInteger(int64_t integer);
    static Value OfBoolean(bool boolean);
    static Value OfBytes(Kind kind, std::string bytes);
};

}  // namespace zemlo
