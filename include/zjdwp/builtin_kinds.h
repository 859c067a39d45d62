// Zemlo's 26 built-in kinds in one table. The value kinds (JTypeEnum), the type mirror and value classes of
// every kind (JZemloNumberType, JZemloNumber, ...), their pseudo-class signatures and the factories that
// make them are all made from these rows, so they cannot disagree.
//
// X(kind, value, class stem, pseudo-class name, attribute fields, type mirror base, value base):
// the row of NUMBER makes JTypeEnum::NUMBER = 5, JZemloNumberType for "L$Ruvano/Builtin/NUMBER;" reading
// the fields of JZemloNumberAttributes, and JZemloNumber on JZemloPrecisionScaleValue.
#pragma once

#define ZJDWP_BUILTIN_KINDS(X)                                                                             \
    X(BINARY_DOUBLE, 1, BinaryDouble, "BINARY_DOUBLE", JZemloNoAttributes, JZemloType, JZemloValue)        \
    X(BINARY_FLOAT, 2, BinaryFloat, "BINARY_FLOAT", JZemloNoAttributes, JZemloType, JZemloValue)           \
    X(KIVINTEGER, 3, KivInteger, "KIV_INTEGER", JZemloKivIntegerAttributes, JZemloType,                    \
      JZemloKivIntegerValue)                                                                               \
    X(BOOLEAN, 4, Boolean, "BOOLEAN", JZemloNoAttributes, JZemloType, JZemloValue)                         \
    X(NUMBER, 5, Number, "NUMBER", JZemloNumberAttributes, JZemloType, JZemloPrecisionScaleValue)          \
    X(FLOAT, 6, Float, "FLOAT", JZemloFloatAttributes, JZemloType, JZemloBinaryPrecisionValue)             \
    X(CHAR, 7, Char, "CHAR", JZemloLengthAttributes, JZemloType, JZemloLengthValue)                        \
    X(NCHAR, 8, NChar, "NCHAR", JZemloLengthAttributes, JZemloType, JZemloLengthValue)                     \
    X(VARCHAR2, 9, VarChar2, "VARCHAR2", JZemloMaxLengthAttributes, JZemloType, JZemloShownMaxLengthValue) \
    X(NVARCHAR2, 10, NVarChar2, "NVARCHAR2", JZemloMaxLengthAttributes, JZemloType,                        \
      JZemloShownMaxLengthValue)                                                                           \
    X(LONG, 11, Long, "LONG", JZemloMaxLengthAttributes, JZemloType, JZemloShownMaxLengthValue)            \
    X(LONGRAW, 12, LongRaw, "LONGRAW", JZemloMaxLengthAttributes, JZemloType, JZemloMaxLengthValue)        \
    X(MLSLABEL, 13, MlsLabel, "MLSLABEL", JZemloMaxLengthAttributes, JZemloType, JZemloMaxLengthValue)     \
    X(RAW, 14, Raw, "RAW", JZemloMaxLengthAttributes, JZemloType, JZemloShownMaxLengthValue)               \
    X(UROWID, 15, URowId, "UROWID", JZemloMaxLengthAttributes, JZemloType, JZemloMaxLengthValue)           \
    X(ROWID, 16, RowId, "ROWID", JZemloMaxLengthAttributes, JZemloType, JZemloMaxLengthValue)              \
    X(DATE, 17, Date, "DATE", JZemloNoAttributes, JZemloType, JZemloValue)                                 \
    X(TIMESTAMP, 18, TimeStamp, "TIMESTAMP", JZemloTimeStampAttributes, JZemloType,                        \
      JZemloSecondsPrecisionValue)                                                                         \
    X(TIMESTAMPLTZ, 19, TimeStampLTZ, "TIMESTAMP_WITH_LOCAL_TIMEZONE", JZemloTimeStampAttributes,          \
      JZemloType, JZemloSecondsPrecisionValue)                                                             \
    X(TIMESTAMPTZ, 20, TimeStampTZ, "TIMESTAMP_WITH_TIMEZONE", JZemloTimeStampAttributes, JZemloType,      \
      JZemloSecondsPrecisionValue)                                                                         \
    X(INTERVALDS, 21, IntervalDS, "INTERVAL_DAY_TO_SECOND", JZemloIntervalDSAttributes, JZemloType,        \
      JZemloDaysSecondsPrecisionValue)                                                                     \
    X(INTERVALYM, 22, IntervalYM, "INTERVAL_YEAR_TO_MONTH", JZemloIntervalYMAttributes, JZemloType,        \
      JZemloYearsPrecisionValue)                                                                           \
    X(BFILE, 23, BFile, "BFILE", JZemloBFileAttributes, JZemloLobType, JZemloLob)                          \
    X(BLOB, 24, Blob, "BLOB", JZemloBlobAttributes, JZemloLobType, JZemloLob)                              \
    X(CLOB, 25, Clob, "CLOB", JZemloBlobAttributes, JZemloLobType, JZemloLob)                              \
    X(NCLOB, 26, NClob, "NCLOB", JZemloBlobAttributes, JZemloLobType, JZemloLob)

// The signature of a kind's pseudo-class from its row's name.
#define ZJDWP_BUILTIN_SIGNATURE(name) L"L$Ruvano/Builtin/" name L";"
