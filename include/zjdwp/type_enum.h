// The value kinds: Zemlo's built-in data types, told apart by the signatures of their pseudo-classes.
#pragma once

#include <cstdint>

#include "zjdwp/export.h"

// REFERENCE is every signature that names no built-in kind; OPAQUETYPE is handled like REFERENCE.
struct ZJDWP_API JTypeEnum {
    static constexpr uint8_t REFERENCE = 0;
    static constexpr uint8_t BINARY_DOUBLE = 1;
    static constexpr uint8_t BINARY_FLOAT = 2;
    static constexpr uint8_t KIVINTEGER = 3;
    static constexpr uint8_t BOOLEAN = 4;
    static constexpr uint8_t NUMBER = 5;
    static constexpr uint8_t FLOAT = 6;
    static constexpr uint8_t CHAR = 7;
    static constexpr uint8_t NCHAR = 8;
    static constexpr uint8_t VARCHAR2 = 9;
    static constexpr uint8_t NVARCHAR2 = 10;
    static constexpr uint8_t LONG = 11;
    static constexpr uint8_t LONGRAW = 12;
    static constexpr uint8_t MLSLABEL = 13;
    static constexpr uint8_t RAW = 14;
    static constexpr uint8_t UROWID = 15;
    static constexpr uint8_t ROWID = 16;
    static constexpr uint8_t DATE = 17;
    static constexpr uint8_t TIMESTAMP = 18;
    static constexpr uint8_t TIMESTAMPLTZ = 19;
    static constexpr uint8_t TIMESTAMPTZ = 20;
    static constexpr uint8_t INTERVALDS = 21;
    static constexpr uint8_t INTERVALYM = 22;
    static constexpr uint8_t BFILE = 23;
    static constexpr uint8_t BLOB = 24;
    static constexpr uint8_t CLOB = 25;
    static constexpr uint8_t NCLOB = 26;
    static constexpr uint8_t OPAQUETYPE = 27;

    // A built-in kind, made by the Zemlo value layer; REFERENCE and OPAQUETYPE are ordinary objects.
    static constexpr bool IsBuiltIn(uint8_t kind) { return kind != REFERENCE && kind != OPAQUETYPE; }
};
