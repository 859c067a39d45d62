// zdb's breakpoints beyond a line: conditions, ignore counts, log points and routines by name, each a table
// of scripts over a launched zsim with what zdb must print, errors among them. The loop model calls
// APP.ADD(n) for n from 1 to 10; its print stands at line 5 of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zdb/zdb_driver.h"

namespace zjdwp::test {
namespace {

// One row of a table: a script, what zdb must print for it and how zdb must exit. Rows share
// nothing, as the test starts a new zdb and zsim for each.
struct ScriptCase {
    // Names the row in test reports, through the operator below.
    const char* what;
    std::string script;
    // Pieces of the output, not whole lines: other text may stand between two of them, but a piece
    // can't begin before the previous one has ended.
    std::vector<std::string> output;  // in this order
    // 0 if the script ran without a failed command, 1 if at least one was refused or failed.
    int exitCode;
};

// GoogleTest prints a parameter with this operator when a test fails. Without it, the report would
// show the bytes of the struct instead of the row's name.
std::ostream& operator<<(std::ostream& out, const ScriptCase& test) {
    return out << test.what;
}

// This and kPrint have to stay above kConditions, which builds its scripts from them: objects of
// one file are initialised in the order of their definitions.
const std::string kLoop = LOOP_MODEL;
const std::string kPrint = kLoop + ":5";

// Empty because the fixture keeps no state; it only gives the table's rows a suite to run in.
class ZdbLoop : public ::testing::TestWithParam<ScriptCase> {};

// Runs one row: the script goes in as standard input, and exit code and output are compared once
// zdb has ended.
TEST_P(ZdbLoop, RunsTheScript) {
    const ScriptCase& test = GetParam();
    // --keep-going is passed for all rows, since several hold refused commands in the middle and
    // go on to show that the breakpoints still work.
    ZdbRun zdb({"--keep-going", "--zsim", ZSIM_PROGRAM, "--model", kLoop, "launch"}, test.script);
    ASSERT_TRUE(zdb.Started());
    // Comes before the comparison of the output, because it waits for zdb to end and the text is
    // complete only then. A zdb that hangs gives no exit code, which differs from any number in
    // the table.
    EXPECT_EQ(zdb.Exit(), test.exitCode) << zdb.Output();
    EXPECT_TRUE(InOrder(zdb.Output(), test.output));
}

// The values follow from the loop, where twice is 2 * n. With n > 8 the stops come at 9 and 10, so
// "add 16", printed for n = 8, precedes the first of them. With ignore 1 3, hits 1 to 3 pass and
// the fourth stops with n = 4. Columns count from 1: "n >" has three characters, so the missing
// value is expected at column 4. In a log text, {n} is replaced by its value and {{ }} comes out
// as single braces. A condition that can't be evaluated stops the program instead of being taken
// as false.
const ScriptCase kConditions[] = {
    {"a condition stops where it holds",
     "break " + kPrint + " if n > 8\ncontinue\nprint n\ncontinue\nprint twice\ncontinue\n",
     {"Breakpoint 1 (break " + kPrint +
          ") is pending: APP.ADD is not loaded yet; it is set when the debuggee "
          "loads one; it stops only if n > 8.",
      "[zsim] add 16\n", "Breakpoint 1, APP.ADD, line 3\n   3  print \"add \" & twice\n",
      "(zdb) print n\nN NUMBER(10, 0) = 9\n", "[zsim] add 18\n",
      "(zdb) print twice\nTWICE NUMBER(10, 0) = 20\n", "[zsim] add 20\n", "The debuggee's program ended."},
     0},
    {"a condition given and taken away",
     "break APP.ADD:3\ncondition $ n == 4\ncontinue\nprint n\ncondition 1\ncontinue\nprint "
     "n\ndelete\ncontinue\n",
     {"(zdb) condition $ n == 4\nBreakpoint 1 stops only if n == 4.\n", "N NUMBER(10, 0) = 4",
      "(zdb) condition 1\nBreakpoint 1 has no condition now.\n", "(zdb) print n\nN NUMBER(10, 0) = 5\n"},
     0},
    {"a condition that does not parse is refused with its column",
     "break " + kPrint + " if n >\nbreak " + kPrint +
         " if\nbreak APP.ADD:3\ncondition 1 (n\ncondition 7 n > 1\n"
         "condition $ n == 1\ncondition x n\ncontinue\nprint n\n",
     {"Cannot set it: the condition n > is no expression: column 4: expected a value, found the end of the "
      "line.",
      "break takes a place and, after if, a condition: break PLACE [if EXPRESSION].",
      "Breakpoint 1 keeps what it had: the condition (n is no expression: column 3: expected ')' to close "
      "the '(', "
      "found the end of the line.",
      "There is no breakpoint 7 (breaks lists them).", "Breakpoint 1 stops only if n == 1.",
      "A breakpoint is named by its number (breaks lists them) or $, not x: condition N [EXPRESSION].",
      "Breakpoint 1, APP.ADD, line 3", "N NUMBER(10, 0) = 1"},
     1},
    {"a condition that cannot be evaluated stops the hit and says why",
     "break " + kPrint + " if nosuch > 1\ncontinue\nprint n\ndelete\ncontinue\n",
     {"Breakpoint 1 stops here: the condition nosuch > 1 cannot be evaluated: column 1: unknown variable "
      "NOSUCH.\nBreakpoint 1, APP.ADD, line 3\n",
      "N NUMBER(10, 0) = 1", "The debuggee's program ended."},
     0},
    {"ignore goes on through the next hits",
     "break " + kPrint +
         "\nignore 1 3\ncontinue\nprint n\nbreaks\nignore 1 0\ncontinue\nprint n\nignore 9 1\n"
         "ignore 1 many\nignore 1\n",
     {"(zdb) ignore 1 3\nBreakpoint 1 goes on through its next 3 hits.", "(zdb) print n\nN NUMBER(10, 0) = 4",
      "enabled, hit 4 times\n       goes on through hit 3\n", "Breakpoint 1 stops at its next hit.",
      "(zdb) print n\nN NUMBER(10, 0) = 5", "There is no breakpoint 9",
      "The hits to go on through are a count from 0, not many.",
      "ignore takes a breakpoint's number and how many hits to go on through: ignore N COUNT."},
     1},
    {"a log point prints and the program runs on",
     "log " + kPrint + " \"n={n} twice={twice} {{as written}}\" if n > 8\nlog " + kLoop +
         ":10 \"calls {i} {nosuch}\" if i == 10\nbreaks\ncontinue\n",
     {"Log point 1 (log " + kPrint + " \"n={n} twice={twice} {{as written}}\") is pending",
      "1    log " + kPrint + " \"n={n} twice={twice} {{as written}}\" pending\n       stops only if n > 8\n",
      "[zsim] add 16\n", "n=9 twice=18 {as written}\n", "[zsim] add 18\n",
      "calls 10 <nosuch: column 1: unknown variable NOSUCH>\n", "n=10 twice=20 {as written}\n",
      "[zsim] add 20\n", "[zsim] done\n", "The debuggee's program ended."},
     0},
    {"a log point's text is in double quotes and parses",
     "log " + kPrint + " n\nlog " + kPrint + " \"{n\"\nlog " + kPrint + " \"\"\nlog " + kPrint +
         " \"a \\\"quoted\\\" {n}\"\ncontinue\n",
     {"log takes its text in double quotes after the place: log PLACE \"TEXT\" [if EXPRESSION].",
      "Cannot set it: the log message does not parse: column 1: the part that opens here has no closing "
      "brace "
      "({{ writes one).",
      "A log point's text is empty: say what it prints.", "a \"quoted\" 1\n", "a \"quoted\" 10\n"},
     1},
};
// Makes one test of each row, so a failing script is reported by itself and the others still run.
INSTANTIATE_TEST_SUITE_P(Conditions, ZdbLoop, ::testing::ValuesIn(kConditions));

// Covers breakpoints named by routine, given before any unit is loaded. They stay pending, and
// only the load of the owning unit decides whether each is set or reported as impossible.
TEST(ZdbRoutines, StopAtTheirFirstLineWithCodeAndTellWhatCannotBeSet) {
    const std::string shop = SHOP_MODEL;
    // The first continue stops at the temporary breakpoint in APP.TAX_ON, the second in LINE, the
    // local unit of APP.INVOICE. The breakpoint on BOOK lets Ada's order pass, as 2 is not more
    // than 3. print customer is asked inside LINE, where that name is unknown, and delete comes
    // before the last continue so that Brian's order can't stop the program.
    ZdbRun zdb({"--keep-going", "--zsim", ZSIM_PROGRAM, "--model", shop, "launch"},
               "break APP.SHOP.BOOK if quantity > 3\n"
               "tbreak app.tax_on\n"
               "break APP.INVOICE.LINE\n"
               "break APP.SHOP.NOPE\n"
               "break APP.SHOP\n"
               "break APP.SH*P\n"
               "continue\n"
               "continue\n"
               "print customer\n"
               "breaks\n"
               "break APP.TAX_ON\n"
               "delete\n"
               "continue\n");
    ASSERT_TRUE(zdb.Started());
    // The refused place with the * and the print of an unknown variable are failed commands, which
    // makes the exit code 1.
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    // NOPE and APP.SHOP are accepted as pending and turned down only when the package is loaded,
    // with a hint at the routine that exists. The late breakpoint on APP.TAX_ON gets number 6: the
    // refused APP.SH*P used up no number, and that of the spent temporary breakpoint is not given
    // out again. Its unit is already loaded, so it is set at once.
    EXPECT_TRUE(InOrder(
        zdb.Output(),
        {
            "Breakpoint 1 (break APP.SHOP.BOOK) is pending: no routine APP.SHOP.BOOK is loaded yet",
            "Breakpoint 2 (tbreak app.tax_on) is pending: no routine app.tax_on is loaded yet",
            "Breakpoint 3 (break APP.INVOICE.LINE) is pending",
            "Breakpoint 4 (break APP.SHOP.NOPE) is pending",
            "Breakpoint 5 (break APP.SHOP) is pending",
            "(zdb) break APP.SH*P\nA breakpoint's place is UNIT:LINE, FILE:LINE, LINE or a routine's name, "
            "not "
            "APP.SH*P.",
            "Breakpoint 4 cannot be set: APP.SHOP has no routine NOPE (its routines: BOOK).",
            "Breakpoint 5 cannot be set: APP.SHOP is a package body, not a routine: name one of its "
            "routines, "
            "APP.SHOP.BOOK.",
            "Breakpoint 2 is set now that APP.TAX_ON is loaded: tbreak app.tax_on.",
            "Temporary breakpoint 2, APP.TAX_ON, line 2\n   2  return amount * APP.SHOP.tax_rate / 100\n",
            // A local unit by its owner's name and its own.
            "Breakpoint 3, LINE, line 2\n   2  return label & \": \" & amount\n",
            "(zdb) print customer\nThere is no variable customer here",
            "1    break APP.SHOP.BOOK                          enabled\n       stops only if quantity > 3\n",
            "3    break APP.INVOICE.LINE                       enabled, hit 1 time\n",
            "(zdb) break APP.TAX_ON\nBreakpoint 6 at APP.TAX_ON (its first line with code: APP.TAX_ON:2).",
            "[zsim] orders booked: 1",
        }));
    // Brian's four (more than 3) come to BOOK after Ada's two, and the breakpoints were deleted by then.
    EXPECT_EQ(zdb.Output().find("Breakpoint 1, APP.SHOP.BOOK"), std::string::npos) << zdb.Output();
}

}  // namespace
}  // namespace zjdwp::test
