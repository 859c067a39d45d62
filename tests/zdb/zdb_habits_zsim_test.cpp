// zdb's habits as a script meets them, against a launched zsim: steps by count, until through a loop, finish
// of the selected frame, displays at every stop, where all, gdb's info words, breakpoints saved to a file and
// sourced again, and what set refuses before the debuggee is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zdb/zdb_driver.h"

namespace zjdwp::test {
namespace {

// Runs zdb four times without a terminal, each time launching zsim on one of two demo models. Each
// test hands ZdbRun its whole script up front, waits for the exit code and only then compares the
// output, so nothing is typed in reply to what zdb prints. Each script mixes commands that work
// with ones zdb refuses; --keep-going takes it past the refusals, and the exit code of 1 is
// expected because of them. The tests share nothing but the two model paths, so each starts with a
// fresh debuggee and with numbering from 1.
const std::string kLoop = LOOP_MODEL;
// Both paths are std::string rather than bare macros so that + can join them with the literals
// around them into commands and arguments.
const std::string kShop = SHOP_MODEL;

TEST(ZdbHabits, StepsByCountRunUntilALineBelowAndFinishTheSelectedFrame) {
    ZdbRun zdb({"--keep-going", "--zsim", ZSIM_PROGRAM, "--model", kLoop, "launch"}, "tbreak " + kLoop +
                                                                                         ":10\n"
                                                                                         "continue\n"
                                                                                         "next 2\n"
                                                                                         "print i\n"
                                                                                         "step 2\n"
                                                                                         "where\n"
                                                                                         "finish\n"
                                                                                         "next\n"
                                                                                         "until\n"
                                                                                         "finish\n"
                                                                                         "step 0\n"
                                                                                         "next 1x\n"
                                                                                         "until 3\n"
                                                                                         "info locals\n"
                                                                                         "info threads\n"
                                                                                         "info frob\n"
                                                                                         "where all\n"
                                                                                         "continue\n");
    // An ASSERT, since it leaves the test at once: without a process there is no exit code or
    // output to check.
    ASSERT_TRUE(zdb.Started());
    // Exit comes before the output is compared, so that the file holds all that zdb wrote. A zdb
    // that runs past the bound gives an empty optional, which is not equal to 1 and so fails here
    // as well.
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    EXPECT_TRUE(
        InOrder(zdb.Output(),
                {
                    "Temporary breakpoint 1, APP.MAIN, line 3\n",
                    // Only where a counted step ends is told.
                    "(zdb) next 2\n[zsim] add 2\nAPP.MAIN, line 3\n   3  APP.ADD(i)\n(zdb) print i\nI "
                    "KIV_INTEGER = 2\n",
                    "(zdb) step 2\nAPP.ADD, line 3\n   3  print \"add \" & twice\n",
                    "=> #0  APP.ADD, line 3\n   #1  APP.MAIN, line 3\n",
                    "(zdb) finish\n[zsim] add 4\nAPP.MAIN, line 2\n",
                    "(zdb) next\nAPP.MAIN, line 3\n",
                    // A loop's earlier lines are run through: until ends below the line it started at.
                    "(zdb) until\n[zsim] add 6\n",
                    "[zsim] add 20\nAPP.MAIN, line 5\n   5  print \"done\"\n",
                    "(zdb) finish\nfinish needs a caller to return to: APP.MAIN is the outermost frame "
                    "(continue runs on to "
                    "the end).\n",
                    "(zdb) step 0\nstep takes how many lines to go, 1 or more: step [N].\n",
                    "(zdb) next 1x\nnext takes how many lines to go, 1 or more: next [N].\n",
                    "(zdb) until 3\nuntil takes nothing after it.\n",
                    "(zdb) info locals\nNo arguments or variables are in scope here.\n",
                    "(zdb) info threads\n* 1   session 1                suspended at APP.MAIN, line 5\n",
                    "(zdb) info frob\ninfo shows breakpoints, locals, threads or display, or without a word "
                    "the debuggee; "
                    "not frob.\n",
                    "(zdb) where all\nThread 1 (session 1), the current one:\n=> #0  APP.MAIN, line 5\n",
                    "[zsim] done\n",
                    "The debuggee's program ended.",
                }));
}

// A display is evaluated once when it is added and again at each stop. The malformed net * 2 + is
// refused without using up a number, so the next expression becomes 2. One that cannot be
// evaluated in the new frame stays in the list and prints its reason in place of a value, as 1 and
// 2 do after finish, while 3 goes from 0 to 1. Deleting 1 does not renumber the others, and
// undisplay without a number clears them all.
TEST(ZdbHabits, DisplaysShowAtEveryStopWhereTheyCan) {
    ZdbRun zdb({"--keep-going", "--zsim", ZSIM_PROGRAM, "--model", kShop, "launch"},
               "break APP.SHOP:13\n"
               "continue\n"
               "display net\n"
               "display net * 2 +\n"
               "display quantity * price\n"
               "display APP.SHOP.orders_booked\n"
               "display\n"
               "up\n"
               "finish\n"
               "undisplay 1\n"
               "undisplay 7\n"
               "info display\n"
               "undisplay\n"
               "display\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    EXPECT_TRUE(InOrder(
        zdb.Output(),
        {
            "(zdb) display net\n1: NET NUMBER(12, 2) = 39.98\n",
            "(zdb) display net * 2 +\nCannot display net * 2 +: column 10: expected a value, found the end "
            "of the "
            "line.\n",
            "(zdb) display quantity * price\n2: quantity * price NUMBER = 39.98\n",
            "(zdb) display APP.SHOP.orders_booked\n3: APP.SHOP.ORDERS_BOOKED KIV_INTEGER = 0\n",
            "(zdb) display\n1: net\n2: quantity * price\n3: APP.SHOP.orders_booked\n",
            // finish of the selected frame, APP.INVOICE: back in APP.DAY, where only the package variable is.
            "(zdb) finish\n",
            "[zsim]   due 2024-03-30\nAPP.DAY, line 3\n   3  APP.INVOICE(\"Brian\", 4, 5.00)\n"
            "1: There is no variable net here: not a local, an argument, nor a package variable UNIT.NAME of "
            "a "
            "loaded unit.\n2: Cannot evaluate quantity * price: column 1: unknown variable QUANTITY.\n"
            "3: APP.SHOP.ORDERS_BOOKED KIV_INTEGER = 1\n",
            "(zdb) undisplay 1\nDisplay 1 deleted.\n",
            "(zdb) undisplay 7\nThere is no display 7 (display lists them).\n",
            "(zdb) info display\n2: quantity * price\n3: APP.SHOP.orders_booked\n",
            "(zdb) undisplay\nNo expression is displayed now.\n",
            "(zdb) display\nNo expressions are displayed: display EXPRESSION shows one at every stop.\n",
        }));
}

TEST(ZdbHabits, SavedBreakpointsAreSetAgainBySource) {
    // Declared before zdb, so it is destroyed after it and the folder outlasts the run that reads
    // and writes there.
    ScratchFolder folder;
    const std::string saved = folder.File("saved.zdb");
    const std::string broken = folder.File("broken.zdb");
    // Written before the ZdbRun below, whose constructor already starts zdb on its script.
    WriteFile(broken, "break APP.TAX_ON\nfrob\nbreaks\n");
    ZdbRun zdb({"--keep-going", "--zsim", ZSIM_PROGRAM, "--model", kShop, "launch"},
               "break APP.SHOP:13 if quantity > 1\n"
               "tbreak APP.TAX_ON\n"
               "log APP.INVOICE:12 \"total {APP.SHOP.last_total} for \\\"{customer}\\\"\"\n"
               "watch APP.SHOP.orders_booked both\n"
               "catch uncaught BAD_VALUE\n"
               "ignore 1 2\n"
               "disable 4\n"
               "save breakpoints " +
                   saved +
                   "\n"
                   "save breakpoints /nonexistent/folder/x.zdb\n"
                   "save " +
                   saved +
                   "\n"
                   "delete\n"
                   "source " +
                   saved +
                   "\n"
                   "breaks\n"
                   "delete\n"
                   "source " +
                   broken +
                   "\n"
                   "breaks\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    // The file is compared whole, not by parts. ignore and disable are written straight after the
    // breakpoint they belong to, with $ in place of its number, because the numbers differ when
    // the file is sourced: ignore 1 2 becomes ignore $ 2 and then acts on breakpoint 6. The quotes
    // inside the log text keep their backslashes, so that the line reads back as the same command.
    // The two refused saves must leave this content alone.
    EXPECT_EQ(ReadFile(saved),
              "# zdb's breakpoints: source " + saved +
                  " sets them again.\n"
                  "break APP.SHOP:13 if quantity > 1\n"
                  "ignore $ 2\n"
                  "tbreak APP.TAX_ON\n"
                  "log APP.INVOICE:12 \"total {APP.SHOP.last_total} for \\\"{customer}\\\"\"\n"
                  "watch APP.SHOP.orders_booked both\n"
                  "disable $\n"
                  "catch uncaught BAD_VALUE\n");
    EXPECT_TRUE(InOrder(
        zdb.Output(),
        {
            "Saved 5 breakpoints to " + saved + " (source " + saved + " sets them again).\n",
            "(zdb) save breakpoints /nonexistent/folder/x.zdb\nCannot write /nonexistent/folder/x.zdb: No "
            "such "
            "file or directory.\n",
            "(zdb) save " + saved + "\nsave takes what to save and the file: save breakpoints FILE.\n",
            "(zdb) source " + saved + "\nBreakpoint 6 (break APP.SHOP:13) is pending",
            "Breakpoint 6 goes on through its next 2 hits.\n",
            "Watchpoint 9 disabled.\n",
            "Catchpoint 10: catch BAD_VALUE (uncaught).\n",
            "6    break APP.SHOP:13                            pending\n       stops only if quantity > 1\n"
            "       goes on through hit 2\n",
            "7    tbreak APP.TAX_ON                            pending\n",
            "8    log APP.INVOICE:12 \"total {APP.SHOP.last_total} for \\\"{customer}\\\"\" pending\n",
            "9    watch APP.SHOP.orders_booked (access and modify) pending, disabled\n",
            "10   catch BAD_VALUE (uncaught)                   enabled\n",
            // A file's failing command stops it there.
            "(zdb) source " + broken + "\nBreakpoint 11 (break APP.TAX_ON) is pending",
            "There is no command frob (help lists them).\n" + broken +
                ", line 2, failed: the rest of it was not run.\n(zdb) breaks\n",
            "11   break APP.TAX_ON                             pending\n",
        }));
}

// Empty text and NULL are different values here. customer, a VARCHAR2(30), refuses "" but takes
// NULL, while stock, a KIV_INTEGER that may not be NULL, refuses both, each with its own reason.
// The second set of customer has extra blanks around the value and must get the same answer, so
// the blanks are no part of it.
TEST(ZdbHabits, SetRefusesWhatTheKindCannotHoldBeforeTheDebuggeeIsAsked) {
    ZdbRun zdb({"--keep-going", "--zsim", ZSIM_PROGRAM, "--model", kShop, "launch"},
               "break APP.SHOP:13\n"
               "continue\n"
               "set customer = \"\"\n"
               "set customer =   \"\"  \n"
               "set stock = NULL\n"
               "set stock = \"\"\n"
               "set customer = NULL\n"
               "print customer\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    EXPECT_TRUE(InOrder(
        zdb.Output(),
        {
            "(zdb) set customer = \"\"\nCannot set CUSTOMER to \"\": a VARCHAR2(30) holds no empty text; "
            "NULL "
            "clears it.\n",
            "Cannot set CUSTOMER to \"\": a VARCHAR2(30) holds no empty text; NULL clears it.\n",
            "(zdb) set stock = NULL\nCannot set STOCK to NULL: it is a KIV_INTEGER that may not be NULL.\n",
            "(zdb) set stock = \"\"\nCannot set STOCK to \"\": that is no KIV_INTEGER value "
            "(INVALID_STRING).\n",
            "(zdb) set customer = NULL\nCUSTOMER VARCHAR2(30) = NULL\n",
        }));
    // InOrder passes over text it was not given, so it cannot show that something is absent. This
    // search covers the whole output: a refusal that came back from the debuggee, instead of from
    // zdb's own check, would carry this phrase.
    EXPECT_EQ(zdb.Output().find("the debuggee answered"), std::string::npos) << zdb.Output();
}

}  // namespace
}  // namespace zjdwp::test
