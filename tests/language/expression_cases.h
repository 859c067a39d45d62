// One table of expressions and what they give, run by both sides of the language: by zsim, which prints
// each one in a program, and by a debugger's evaluation over the same variables read from a debuggee.
#pragma once

#include <vector>

namespace zemlo::test {

// A variable both sides hold: its declaration and its value's text, null for NULL.
struct CaseVariable {
    const char* name;
    const char* declaration;
    const char* text;
};

const std::vector<CaseVariable> kCaseVariables = {
    {"N", "NUMBER(10, 2)", "12.5"},
    {"K", "KIV_INTEGER", "7"},
    {"D", "BINARY_DOUBLE", "0.5"},
    {"F", "BINARY_FLOAT", "0.25"},
    {"FL", "FLOAT(10)", "3.25"},
    {"V", "VARCHAR2(20)", "abc"},
    {"C", "CHAR(5)", "ab"},
    {"NV", "NVARCHAR2(10)", "xyz"},
    {"B", "BOOLEAN", "TRUE"},
    {"DT", "DATE", "2024-02-29"},
    {"TS", "TIMESTAMP(3)", "2024-02-29 12:30:45.5"},
    {"TZ", "TIMESTAMP_WITH_TIMEZONE(0)", "2024-02-29 10:00:00 +02:00"},
    {"DS", "INTERVAL_DAY_TO_SECOND(2, 0)", "1 12:00:00"},
    {"YM", "INTERVAL_YEAR_TO_MONTH", "1-6"},
    {"R", "RAW(4)", "0AFF"},
    {"CL", "CLOB", "clob text"},
    {"NN", "NUMBER", nullptr},
    {"NS", "VARCHAR2(10)", nullptr},
    {"NB", "BOOLEAN", nullptr},
    {"NDT", "DATE", nullptr},
};

struct ExpressionCase {
    const char* expression;
    // The value's text, as a program prints it; null when the expression fails.
    const char* text;
    // The result's kind; or, when it fails, a part of the sentence that says why.
    const char* kindOrFault;
};

const std::vector<ExpressionCase> kExpressionCases = {
    // exact decimals, integers, binary numbers
    {"N + K", "19.5", "NUMBER"},
    {"N * 2 - K / 2", "21.5", "NUMBER"},
    {"-N", "-12.5", "NUMBER"},
    {"K * K * K", "343", "NUMBER"},
    {"1 / 4 + FL", "3.5", "NUMBER"},
    {"0.1 + 0.2 == 0.3", "TRUE", "BOOLEAN"},
    {"D + 1", "1.5", "BINARY_DOUBLE"},
    {"D + 0.25", "0.75", "BINARY_DOUBLE"},
    {"F * 2", "0.5", "BINARY_FLOAT"},
    {"D / 0", "Infinity", "BINARY_DOUBLE"},
    {"-D - F", "-0.75", "BINARY_DOUBLE"},
    {"1e+300", "1e+300", "BINARY_DOUBLE"},
    {"1e+300 * 10", "1e+301", "BINARY_DOUBLE"},
    {"1e-200 > 0 and 1e-200 < 1e-199", "TRUE", "BOOLEAN"},
    {"N / 0", nullptr, "12.5 divided by zero"},
    {"1e400", nullptr, "beyond the range of NUMBER and of BINARY_DOUBLE"},
    // NULL in arithmetic, comparison, logic
    {"NN + 1", "NULL", "NUMBER"},
    {"-NN", "NULL", "NUMBER"},
    {"NULL * 2", "NULL", "NUMBER"},
    {"NN == NULL", "TRUE", "BOOLEAN"},
    {"NN != 1", "TRUE", "BOOLEAN"},
    {"NN < 1", "FALSE", "BOOLEAN"},
    {"NN >= NN", "FALSE", "BOOLEAN"},
    {"not NB", "TRUE", "BOOLEAN"},
    {"NB or TRUE", "TRUE", "BOOLEAN"},
    {"NB and TRUE", "FALSE", "BOOLEAN"},
    {"NN is null", "TRUE", "BOOLEAN"},
    {"N is not null", "TRUE", "BOOLEAN"},
    {"NN + 1 is null", "TRUE", "BOOLEAN"},
    {"NS & \"\" is null", "FALSE", "BOOLEAN"},
    {"not NB is null", "FALSE", "BOOLEAN"},
    {"NULL is null and K is not null", "TRUE", "BOOLEAN"},
    // dates, time stamps and intervals
    {"DT + DS", "2024-03-01 12:00:00", "DATE"},
    {"DT + YM", "2025-08-29", "DATE"},
    {"DATE \"2024-03-31\" - INTERVAL_YEAR_TO_MONTH \"0-1\"", "2024-02-29", "DATE"},
    {"DT - DATE \"2024-02-01\"", "+28 00:00:00", "INTERVAL_DAY_TO_SECOND"},
    {"TS + INTERVAL_DAY_TO_SECOND \"0 00:00:00.75\"", "2024-02-29 12:30:46.250", "TIMESTAMP"},
    {"TZ - DT", "+00 08:00:00", "INTERVAL_DAY_TO_SECOND"},
    {"YM + INTERVAL_YEAR_TO_MONTH \"0-7\"", "+02-01", "INTERVAL_YEAR_TO_MONTH"},
    {"-DS", "-01 12:00:00", "INTERVAL_DAY_TO_SECOND"},
    {"DS + DS", "+03 00:00:00", "INTERVAL_DAY_TO_SECOND"},
    {"NDT + DS", "NULL", "DATE"},
    {"DT + NN", nullptr, "cannot apply '+' to a DATE and a NUMBER"},
    {"DT + DT", nullptr, "cannot apply '+' to a DATE and a DATE"},
    {"DS + YM", nullptr, "cannot apply '+' to an INTERVAL_DAY_TO_SECOND and an INTERVAL_YEAR_TO_MONTH"},
    // concatenation
    {"V & K", "abc7", "VARCHAR2"},
    {"C & \"|\"", "ab   |", "VARCHAR2"},
    {"V & NS & \"!\"", "abc!", "VARCHAR2"},
    {"\"n=\" & N + 1", "n=13.5", "VARCHAR2"},
    {"DT & \" \" & B & NB & \" \" & R & \" \" & NV", "2024-02-29 TRUE 0AFF xyz", "VARCHAR2"},
    // comparisons
    {"N > K", "TRUE", "BOOLEAN"},
    {"K == 7", "TRUE", "BOOLEAN"},
    {"C == \"ab\"", "TRUE", "BOOLEAN"},
    {"V < \"abd\"", "TRUE", "BOOLEAN"},
    {"N == \"12.50\"", "TRUE", "BOOLEAN"},
    {"DT < \"2024-03-01\"", "TRUE", "BOOLEAN"},
    {"TZ == TIMESTAMP_WITH_TIMEZONE \"2024-02-29 08:00:00 +00:00\"", "TRUE", "BOOLEAN"},
    {"DT == TS", "FALSE", "BOOLEAN"},
    {"DS > INTERVAL_DAY_TO_SECOND \"1 11:59:59\"", "TRUE", "BOOLEAN"},
    {"B == TRUE and R == RAW \"0aff\"", "TRUE", "BOOLEAN"},
    {"N == \"x\"", nullptr, "\"x\" is not a NUMBER"},
    {"DS > YM", nullptr, "cannot compare an INTERVAL_DAY_TO_SECOND with an INTERVAL_YEAR_TO_MONTH by '>'"},
    {"R < R", nullptr, "cannot compare a RAW with a RAW by '<'"},
    {"B < TRUE", nullptr, "cannot compare a BOOLEAN with a BOOLEAN by '<'"},
    // logic: the right side runs only when the left does not decide
    {"B and K > 5", "TRUE", "BOOLEAN"},
    {"NB and 1 / 0 == 1", "FALSE", "BOOLEAN"},
    {"B or 1 / 0 == 1", "TRUE", "BOOLEAN"},
    {"not B or K < 0", "FALSE", "BOOLEAN"},
    {"K > 1 and K < 10 and not (N == 0)", "TRUE", "BOOLEAN"},
    {"not B and 1 / 0 == 1 or TRUE", "TRUE", "BOOLEAN"},
    {"B and 1 / 0 == 1", nullptr, "1 divided by zero"},
    {"K and B", nullptr, "cannot apply 'and' to a KIV_INTEGER and a BOOLEAN"},
    {"not K", nullptr, "cannot apply 'not' to a KIV_INTEGER"},
    // built-in functions
    {"length(V) + length(C)", "8", "NUMBER"},
    {"length(\"h\xc3\xa9\") & length(R) & length(CL)", "229", "VARCHAR2"},
    {"upper(V) & lower(\"XY\")", "ABCxy", "VARCHAR2"},
    {"substr(V, 2) & \"|\" & substr(V, 2, 1) & \"|\" & substr(V, 0, 2)", "bc|b|ab", "VARCHAR2"},
    {"round(N) & \" \" & round(N / 3, 2) & \" \" & round(1250, -2)", "13 4.17 1300", "VARCHAR2"},
    {"text(DT)", "2024-02-29", "VARCHAR2"},
    {"is_open(CL)", "FALSE", "BOOLEAN"},
    {"new_blob(\"0aff\") == R", "TRUE", "BOOLEAN"},
    {"new_clob(V & \"!\")", "abc!", "CLOB"},
    {"length(NS)", "NULL", "NUMBER"},
    {"round(NN, 2)", "NULL", "NUMBER"},
    {"substr(V, NN)", "NULL", "VARCHAR2"},
    {"length(K)", nullptr, "LENGTH takes a text, bytes or a large object, not a KIV_INTEGER"},
    {"substr(V, \"x\")", nullptr, "SUBSTR takes a number, not a VARCHAR2"},
    {"upper(V, 1)", nullptr, "UPPER takes 1 argument, not 2"},
    {"substr(V, 9999999999)", nullptr, "the start of SUBSTR: 9999999999 is outside the range of KIV_INTEGER"},
    // literals and names
    {"NUMBER \"1.50\" & \" \" & BOOLEAN \"true\" & \" \" & INTERVAL_YEAR_TO_MONTH \"1-2\"", "1.5 TRUE +01-02",
     "VARCHAR2"},
    {"DATE \"2024-13-01\"", nullptr, "\"2024-13-01\" is not a DATE"},
    {"ZZ + 1", nullptr, "unknown variable ZZ"},
};

}  // namespace zemlo::test
