// Programs of every construct of the language and what they print when they run.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/zsim/zsim_test_support.h"

namespace zsim::test {
namespace {

// A row of the table below holds all that its test needs, so a further construct is covered by
// adding a row and no code. Rows are filled by position, which fixes the order of the fields. The
// one with a default comes last so that programs with a clean end can leave it out.
struct ProgramCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores; GoogleTest refuses other names when it registers the tests.
    const char* name;
    // The whole program. InBlock wraps plain statements, and rows that need packages, procedures
    // or files put them in front of it. Escapes pass through two languages: \\t here reaches the
    // program as \t, which it turns into a tab. Letters outside ASCII are written as UTF-8 bytes,
    // and a hex escape must not be followed by a character that is itself a hex digit, or C++
    // would read it as part of the escape.
    std::string source;
    // One entry for each print that runs, in order and without its line end. A NULL printed alone
    // shows as NULL but adds nothing when joined: "x" & NULL & "y" gives xy. What was printed
    // before an uncaught exception stays in the list, so UncaughtEndsTheSession expects "before"
    // and no "after".
    std::vector<std::string> printed;
    // Exceptions declared in a program carry their full name, as in "APP.P.STOP: halt", while the
    // language's own stand bare, as in "BAD_VALUE: the step of the loop is 0".
    std::string uncaught = "";  // "NAME: message", empty for a clean end
};

const ProgramCase kPrograms[] = {
    // values and operators
    {"Arithmetic",
     InBlock(
         "    print 1 + 2 * 3\n    print (1 + 2) * 3\n    print 10 / 4\n    print 1 / 3\n    print -5 + 2\n"
         "    print 2 - -2"),
     {"7", "9", "2.5", "0.33333333333333333333333333333333333333", "-3", "4"}},
    {"NumbersFitTheirDeclaration",
     InBlock("    var n: NUMBER(5, 2) = 3.14159\n    print n\n    n = 2.675\n    print n\n    n = -2.675\n   "
             " print n\n"
             "    var k: KIV_INTEGER(0, 9) = 3.6\n    print k"),
     {"3.14", "2.68", "-2.68", "4"}},
    {"BinaryNumbers",
     InBlock(
         "    var d: BINARY_DOUBLE = 0.1\n    print d + 0.2\n    print d / 0\n    var f: BINARY_FLOAT = 1\n"
         "    print f / 3\n    print d * f"),
     {"0.30000000000000004", "Infinity", "0.33333334", "0.1"}},
    {"TextAndConcatenation",
     InBlock("    var c: CHAR(5) = \"ab\"\n    print \"[\" & c & \"]\"\n    print \"x\" & NULL & \"y\"\n"
             "    print \"n=\" & 1 + 2\n    print \"tab\\there \\\"quoted\\\" \\\\\""),
     {"[ab   ]", "xy", "n=3", "tab\there \"quoted\" \\"}},
    {"Comparisons",
     InBlock("    var c: CHAR(5) = \"ab\"\n    print c == \"ab\"\n    print \"abc\" < \"abd\"\n    print 2 "
             ">= 2.0\n"
             "    print NULL == NULL\n    print 1 != NULL\n    print NULL < 1\n    print DATE \"2024-01-01\" "
             "< \"2024-01-02\""),
     {"TRUE", "TRUE", "TRUE", "TRUE", "TRUE", "FALSE", "TRUE"}},
    {"Logic",
     InBlock("    var b: BOOLEAN\n    print TRUE and FALSE\n    print TRUE or b\n    print not b\n    print "
             "b and TRUE\n"
             "    print not (1 < 2)"),
     {"FALSE", "TRUE", "TRUE", "FALSE", "FALSE"}},
    {"PrintShowsNull",
     InBlock("    var n: NUMBER\n    print n\n    print NULL\n    print n + 1"),
     {"NULL", "NULL", "NULL"}},
    {"DatesTimesAndIntervals",
     InBlock("    print DATE \"2024-02-29\" + INTERVAL_YEAR_TO_MONTH \"1-0\"\n"
             "    print DATE \"2024-03-31\" - INTERVAL_YEAR_TO_MONTH \"0-1\"\n"
             "    print DATE \"2024-03-01\" - DATE \"2024-02-28\"\n"
             "    print TIMESTAMP \"2024-02-29 23:59:59.5\" + INTERVAL_DAY_TO_SECOND \"0 00:00:00.75\"\n"
             "    var tz: TIMESTAMP_WITH_TIMEZONE(0) = \"2024-02-29 10:00:00 +02:00\"\n"
             "    var utc: TIMESTAMP_WITH_LOCAL_TIMEZONE(0) = \"2024-02-29 08:00:00\"\n    print tz == utc\n"
             "    print -INTERVAL_DAY_TO_SECOND \"1 12:00:00\" + INTERVAL_DAY_TO_SECOND \"0 06:00:00\""),
     {"2025-02-28", "2024-02-29", "+02 00:00:00", "2024-03-01 00:00:00.25", "TRUE", "-01 06:00:00"}},
    {"LargeObjects",
     "file \"DOCS/terms.txt\" = \"Pay in 30 days.\"\n" +
         InBlock("    var b: BLOB = new_blob(\"0aff\")\n    print b & \" \" & length(b) & \" \" & "
                 "is_open(b)\n    open(b)\n"
                 "    print is_open(b)\n    close(b)\n    print is_open(b)\n"
                 "    var c: CLOB = new_clob(\"h\xc3\xa9llo\")\n    append(c, \" world\")\n    print c & \" "
                 "\" & length(c)\n"
                 "    var f: BFILE = BFILE \"DOCS/terms.txt\"\n    print f & \" \" & file_exists(f) & \" \" "
                 "& length(f)\n"
                 "    open(f)\n    print is_open(f)\n    var g: BFILE = \"docs/none.txt\"\n    print "
                 "file_exists(g)"),
     {"0AFF 2 FALSE", "TRUE", "FALSE", "h\xc3\xa9llo world 11", "DOCS/terms.txt TRUE 15", "TRUE", "FALSE"}},
    {"TypedLiteralsOfEveryKind",
     InBlock(
         "    print BINARY_DOUBLE \"1.5\" & \" \" & BINARY_FLOAT \"0.25\" & \" \" & KIV_INTEGER \"7\" & \" "
         "\" & "
         "BOOLEAN \"true\"\n"
         "    print NUMBER \"1.50\" & \" \" & FLOAT \"2e1\" & \" [\" & CHAR \"c\" & \"] \" & NCHAR \"n\"\n"
         "    print VARCHAR2 \"v\" & NVARCHAR2 \"w\" & LONG \"l\" & \" \" & LONGRAW \"0a\" & \" \" & "
         "MLSLABEL \"m\" & \" \" & RAW \"ff\"\n"
         "    print UROWID \"u1\" & \" \" & ROWID \"r1\" & \" \" & DATE \"2024-02-29\"\n"
         "    print TIMESTAMP \"2024-02-29 01:02:03.5\"\n"
         "    print TIMESTAMP_WITH_LOCAL_TIMEZONE \"2024-02-29 01:02:03 +01:00\"\n"
         "    print TIMESTAMP_WITH_TIMEZONE \"2024-02-29 01:02:03 +01:00\"\n"
         "    print INTERVAL_DAY_TO_SECOND \"1 02:03:04\" & \" \" & INTERVAL_YEAR_TO_MONTH \"1-2\"\n"
         "    print BFILE \"d/f\" & \" \" & BLOB \"0b\" & \" \" & CLOB \"c\" & NCLOB \"n\"\n"
         "    print is_open(CLOB \"c\")"),
     {"1.5 0.25 7 TRUE", "1.5 20 [c] n", "vwl 0A m FF", "u1 r1 2024-02-29", "2024-02-29 01:02:03.5",
      "2024-02-29 00:02:03", "2024-02-29 01:02:03 +01:00", "+01 02:03:04 +01-02", "D/f 0B cn", "FALSE"}},
    {"Builtins",
     InBlock("    print upper(\"abc\") & lower(\"DEF\")\n    print substr(\"hello\", 2, 3) & \"|\" & "
             "substr(\"hello\", 4)\n"
             "    print round(2.5) & \" \" & round(3.14159, 2) & \" \" & round(1250, -2)\n    print text(12) "
             "& text(NULL)\n"
             "    print length(\"h\xc3\xa9\")\n    print length(NULL)\n    print session()\n    print "
             "error_name()"),
     {"ABCdef", "ell|lo", "3 3.14 1300", "12", "2", "NULL", "1", "NULL"}},
    // statements
    {"IfElseIfElse",
     InBlock(
         "    for i in 1 to 3 {\n        if i == 1 {\n            print \"one\"\n        } else if i == 2 {\n"
         "            print \"two\"\n        } else {\n            print \"many\"\n        }\n    }"),
     {"one", "two", "many"}},
    {"WhileLoop",
     InBlock("    var n: NUMBER = 1\n    while n < 100 {\n        n = n * 3\n    }\n    print n"),
     {"243"}},
    {"ForLoops",
     InBlock("    var s: NUMBER = 0\n    for i in 1 to 10 step 3 {\n        s = s + i\n    }\n    print s\n"
             "    for i in 3 to 1 step -1 {\n        print i\n    }\n    for i in 1 to 0 {\n        print "
             "\"never\"\n    }"),
     {"22", "3", "2", "1"}},
    {"ForLoopStepZero",
     InBlock("    for i in 1 to 3 step 0 {\n    }"),
     {},
     "BAD_VALUE: the step of the loop is 0"},
    // units and calls
    {"FunctionsAndRecursion",
     "function APP.FACT(n: NUMBER) -> NUMBER {\n    if n <= 1 {\n        return 1\n    }\n    return n * "
     "APP.FACT(n - 1)\n}\n" +
         InBlock("    print APP.FACT(20)"),
     {"2432902008176640000"}},
    {"OutAndInOutArguments",
     "procedure APP.SPLIT(total: NUMBER, out half: NUMBER, inout count: KIV_INTEGER) {\n    print half\n"
     "    half = total / 2\n    count = count + 1\n}\n" +
         InBlock("    var h: NUMBER(10, 2) = 9\n    var k: KIV_INTEGER = 4\n    APP.SPLIT(7, h, k)\n    "
                 "print h & \" \" & k"),
     {"NULL", "3.5 5"}},
    {"ArgumentsFitTheParameters",
     "procedure APP.P(n: NUMBER(3, 1)) {\n    print n\n}\n" + InBlock("    APP.P(2.25)\n    APP.P(1234)"),
     {"2.3"},
     "TOO_LARGE: the parameter N of APP.P: 1234 has too many digits for NUMBER(3, 1)"},
    {"LocalUnits",
     "procedure APP.OUTER(x: NUMBER) {\n    function TWICE(y: NUMBER) -> NUMBER {\n        return y * 2\n    "
     "}\n"
     "    procedure SHOW(z: NUMBER) {\n        print \"shown \" & TWICE(z)\n    }\n    SHOW(x + 1)\n}\n" +
         InBlock("    APP.OUTER(4)"),
     {"shown 10"}},
    {"PackagesAndTheirBodies",
     "package APP.P {\n    var counter: KIV_INTEGER! = 10\n}\npackage body APP.P {\n    var secret: NUMBER = "
     "counter * 2\n"
     "    procedure BUMP(by: NUMBER) {\n        counter = counter + by\n        print \"bumped to \" & "
     "counter\n    }\n"
     "    function SECRET() -> NUMBER {\n        return secret\n    }\n}\n" +
         InBlock(
             "    print APP.P.counter\n    APP.P.BUMP(5)\n    print APP.P.SECRET()\n    APP.P.counter = 1\n"
             "    print APP.P.counter"),
     {"10", "bumped to 15", "20", "1"}},
    {"Triggers",
     "package APP.P {\n    var total: NUMBER(6, 2)\n}\ntrigger APP.AUDIT on APP.P.total {\n    print \"was "
     "\" & old & \", now \" & new\n}\n"
     "trigger APP.COUNT on APP.P.total {\n    print \"written\"\n}\n" +
         InBlock("    APP.P.total = 1.5\n    APP.P.total = 2\n    print APP.P.total"),
     {"was , now 1.5", "written", "was 1.5, now 2", "written", "2"}},
    // exceptions
    {"RaiseAndCatchInOneUnit",
     "package APP.P {\n    exception EMPTY\n}\n" +
         InBlock("    try {\n        raise APP.P.EMPTY(\"nothing \" & 1)\n        print \"not here\"\n"
                 "    } catch APP.P.EMPTY {\n        print error_name() & \": \" & error_text()\n    }\n    "
                 "print \"after\""),
     {"APP.P.EMPTY: nothing 1", "after"}},
    {"CatchInACaller",
     "procedure APP.FAIL() {\n    exception BROKEN\n    raise BROKEN\n}\n" +
         InBlock("    try {\n        APP.FAIL()\n    } catch APP.FAIL.BROKEN {\n        print \"caught \" & "
                 "error_name() & \" [\" & error_text() & \"]\"\n    }"),
     {"caught APP.FAIL.BROKEN []"}},
    {"FirstMatchingHandler",
     InBlock("    try {\n        print 1 / 0\n    } catch TOO_LARGE {\n        print \"large\"\n"
             "    } catch DIVISION_BY_ZERO, BAD_VALUE {\n        print \"zero: \" & error_text()\n    } "
             "catch any {\n        print \"any\"\n    }"),
     {"zero: 1 divided by zero"}},
    {"RaiseAgain",
     InBlock(
         "    try {\n        try {\n            var v: VARCHAR2(2) = \"abc\"\n        } catch TOO_LARGE {\n"
         "            print \"inner\"\n            raise\n        }\n    } catch any {\n        print "
         "\"outer \" & error_name()\n    }"),
     {"inner", "outer TOO_LARGE"}},
    {"HandlerRaisesPastItsOwnTry",
     InBlock(
         "    try {\n        try {\n            print 1 / 0\n        } catch any {\n            print 1 / 0\n"
         "        }\n    } catch DIVISION_BY_ZERO {\n        print \"outer\"\n    }"),
     {"outer"}},
    {"RefusalsAreExceptions",
     InBlock("    try {\n        var x: NUMBER! = 1\n        var y: NUMBER\n        x = y\n    } catch "
             "NULL_REFUSED {\n"
             "        print error_text()\n    }\n    try {\n        var d: DATE = \"2024-02-30\"\n    } "
             "catch BAD_VALUE {\n"
             "        print error_text()\n    }\n    try {\n        var r: RAW(1) = new_blob(\"0102\")\n    "
             "} catch TOO_LARGE {\n"
             "        print error_text()\n    }"),
     {"X: a not-null NUMBER refuses NULL", "D: \"2024-02-30\" is not a DATE",
      "R: 2 bytes are more than RAW(1) holds"}},
    {"NoResult",
     "function APP.F() -> NUMBER {\n    print \"no return\"\n}\n" + InBlock("    print APP.F()"),
     {"no return"},
     "NO_RESULT: the function APP.F ended without returning a value"},
    {"ResultFitsTheReturnKind",
     "function APP.F() -> NUMBER(2)! {\n    return NULL + 1\n}\n" + InBlock("    print APP.F()"),
     {},
     "NULL_REFUSED: the result of APP.F: a not-null NUMBER(2, 0) refuses NULL"},
    {"CallTooDeep",
     "procedure APP.DEEP(n: NUMBER) {\n    APP.DEEP(n + 1)\n}\n" + InBlock("    APP.DEEP(1)"),
     {},
     "CALL_TOO_DEEP: calls are nested deeper than 64, calling APP.DEEP"},
    {"FileNotFound",
     InBlock("    var f: BFILE = BFILE \"DOCS/none.txt\"\n    open(f)"),
     {},
     "FILE_NOT_FOUND: the file DOCS/none.txt of F does not exist"},
    {"OpenNull",
     InBlock("    var c: CLOB\n    open(c)"),
     {},
     "BAD_VALUE: C is NULL: there is no large object to change"},
    {"UncaughtEndsTheSession",
     "package APP.P {\n    exception STOP\n}\n" +
         InBlock("    print \"before\"\n    raise APP.P.STOP(\"halt\")\n    print \"after\""),
     {"before"},
     "APP.P.STOP: halt"},
    {"FailedInitialiserIsRunAgain",
     "package APP.P {\n    var a: NUMBER(1) = APP.P2.seed\n}\npackage APP.P2 {\n    var seed: NUMBER = "
     "10\n}\n" +
         InBlock(
             "    try {\n        print APP.P.a\n    } catch TOO_LARGE {\n        print \"refused\"\n    }\n"
             "    APP.P2.seed = 5\n    print APP.P.a"),
     {"refused", "5"}},
    {"SeveralBlocksRunInOrder",
     "block APP.FIRST {\n    print 1\n}\nblock APP.SECOND {\n    print 2\n}\n",
     {"1", "2"}},
};

// Holds no state, so nothing passes from one row to another through the fixture. Each row is a
// test of its own that can be run alone, for example
// Constructs/Programs.PrintWhatTheyShould/Arithmetic.
class Programs : public ::testing::TestWithParam<ProgramCase> {};

// Some rows check an order of events through values. In PackagesAndTheirBodies, secret is 20
// although counter is 15 by the time it is printed: the body's variable was set from 10 before
// BUMP added 5. In Triggers, both triggers run for each write, in the order they are declared, and
// the first sees an old value of NULL, hence "was , now 1.5". In OutAndInOutArguments, h holds 9
// before the call, yet half prints NULL, since an out parameter does not receive the caller's
// value.
TEST_P(Programs, PrintWhatTheyShould) {
    // A reference is enough, as GoogleTest keeps the parameter alive while the test runs.
    const ProgramCase& c = GetParam();
    // The outcome brings back both the lines and the exception, so a program that fails is a
    // result to compare and not an error of the test. FailedInitialiserIsRunAgain needs both
    // attempts within one run: a seed of 10 does not fit NUMBER(1), and after the program sets it
    // to 5 the next use of a initialises it anew.
    const Outcome outcome = RunSource(c.source);
    // The lists must match in full, so a line too many fails as well. The empty loop from 1 to 0
    // in ForLoops relies on this: were its body to run, "never" would appear after 3, 2, 1. The
    // sum 22 before them is 1 + 4 + 7 + 10, which shows that the upper end belongs to the loop.
    EXPECT_EQ(outcome.printed, c.printed);
    // Checked even when the lines differ, because the exception often tells why output is missing.
    // Rows without an expected exception demand an empty text here, so a program that prints the
    // right lines and then fails does not pass.
    EXPECT_EQ(outcome.uncaught, c.uncaught);
}

// Without the name generator GoogleTest would number the cases, and a row put in the middle would
// rename the ones after it.
INSTANTIATE_TEST_SUITE_P(Constructs, Programs, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

// Four sessions each read and write the shared variable 50 times, 200 rounds in all. Adding 0
// leaves the value the same however the sessions interleave, so the test asks whether they can
// share a package and finish, not how their updates combine.
TEST(Sessions, RunTheProgramAtOnceWithPackageVariablesShared) {
    const auto program = Load(
        "package APP.P {\n    var count: KIV_INTEGER! = 0\n}\n"
        "block APP.B {\n    for i in 1 to 50 {\n        APP.P.count = APP.P.count + 0\n    }\n    print "
        "\"session \" & session()\n}\n");
    // Has to stop the test, since the next step dereferences the program.
    ASSERT_TRUE(program);
    // One loaded program serves all four sessions; session() numbers them from 1, which lets each
    // print a line of its own.
    Outcome outcome = RunProgram(*program, 4);
    // The sessions may finish in any order, so the lines are sorted first. The sort is by text,
    // which agrees with the numbers up to 9: "session 10" would come before "session 2", so a
    // larger count needs the expected list in that order.
    std::sort(outcome.printed.begin(), outcome.printed.end());
    // Comparing the whole list catches a session that is missing, runs twice or is given another's
    // number.
    EXPECT_EQ(outcome.printed,
              (std::vector<std::string>{"session 1", "session 2", "session 3", "session 4"}));
    // The lines alone would not show an exception raised after the print, so the clean end is
    // checked separately.
    EXPECT_EQ(outcome.uncaught, "");
}

}  // namespace
}  // namespace zsim::test
