// zdb launching zsim with a model file, for what a new user met: a breakpoint in the model file's own
// lines and one on a comment moved to the code below it, a package variable printed by its bare name in
// its package body, expressions, a pending breakpoint that turns out to have no code told once, a text past
// the display limit and whole, and a launched command that never connects.
#include <gtest/gtest.h>

#include "tests/support/process_group.h"
#include "tests/zdb/zdb_driver.h"

namespace zjdwp::test {
namespace {

TEST(ZdbCases, StopsInTheLaunchedModelFileAndEvaluatesThere) {
    const std::string shop = SHOP_MODEL;
    ZdbRun zdb({"--keep-going", "--zsim", ZsimForZdb(), "--model", shop, "launch"},
               "break " + shop +
                   ":32\n"
                   "break " +
                   shop +
                   ":18\n"
                   "continue\n"
                   "print last_total\n"
                   "print quantity * price + stock\n"
                   "print quantity *\n"
                   "continue\n"
                   "where\n"
                   "delete\n"
                   "continue\n");
    ASSERT_TRUE(zdb.Started());
    // One command failed: the expression that does not parse.
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    EXPECT_TRUE(InOrder(
        zdb.Output(), {
                          "Connected to zsim 1.0 (accepted on 127.0.0.1 port ",
                          "Breakpoint 1 (break " + shop + ":32) is pending: APP.TAX_ON is not loaded yet",
                          "Breakpoint 2 (break " + shop + ":18) is pending: APP.SHOP is not loaded yet",
                          "[zsim] invoice for Ada, 2 at 19.99\n",
                          "Breakpoint 2 is set now that APP.SHOP is loaded: break " + shop + ":21.",
                          "Breakpoint 2, APP.SHOP.BOOK, line 8\n   8  stock = stock - quantity\n",
                          "(zdb) print last_total\nLAST_TOTAL NUMBER(12, 2) = 0\n",
                          "(zdb) print quantity * price + stock\nquantity * price + stock NUMBER = 44.98\n",
                          "(zdb) print quantity *\nCannot evaluate quantity *: column 11: expected a value",
                          "Breakpoint 1 is set now that APP.TAX_ON is loaded: break " + shop + ":32.",
                          "Breakpoint 1, APP.TAX_ON, line 2\n   2  return amount * APP.SHOP.tax_rate / 100\n",
                          "=> #0  APP.TAX_ON, line 2\n   #1  APP.SHOP.BOOK, line 13\n",
                          "[zsim] orders booked: 1",
                          "The debuggee's program ended.",
                      }));
}

// A line without code is found out only when the unit is loaded, long after the break command was
// accepted. That is no failed command, so the exit code stays 0 and the program runs to its end.
TEST(ZdbCases, TellsOnceThatAPendingBreakpointHasNoCode) {
    ZdbRun zdb({"--zsim", ZsimForZdb(), "launch"}, "break APP.TAX_ON:40\ncontinue\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 0) << zdb.Output();
    const std::string told =
        "Breakpoint 1 cannot be set: APP.TAX_ON has no code at line 40 (the nearest line with code is 3).";
    EXPECT_TRUE(InOrder(zdb.Output(), {"Breakpoint 1 (break APP.TAX_ON:40) is pending", told,
                                       "[zsim] orders booked: 1", "The debuggee's program ended."}));
    // InOrder would accept a repeated message, so the count is tested separately.
    EXPECT_EQ(Occurrences(zdb.Output(), told), 1u) << zdb.Output();
}

TEST(ZdbCases, TheLaunchedModelFileIsNamedByItsOwnNameWhereverZdbRuns) {
    const std::string shop = SHOP_MODEL;
    ZdbRun zdb({"--zsim", ZsimForZdb(), "--model", shop, "launch"},
               "break shop.zem:32\nlog shop.zem:26 \"net {net}\"\ncontinue\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 0) << zdb.Output();
    EXPECT_TRUE(InOrder(zdb.Output(),
                        // The model's full path, as the system writes it.
                        {"Breakpoint 1 (break ", "shop.zem:32) is pending: APP.TAX_ON is not loaded yet",
                         "net 39.98\n", "Breakpoint 1, APP.TAX_ON, line 2\n"}));
}

TEST(ZdbCases, PrintsALongTextCutWithItsLengthAndWholeOnRequest) {
    // Declared before zdb, so it is destroyed after it and the model file exists for as long as
    // zdb runs.
    ScratchFolder folder;
    std::string text;
    // 1503 characters are more than the 1000 that print shows and fit in the VARCHAR2(2000) of the
    // model. The running digits make a cut at the wrong place visible, and a length above 999
    // tests the thousands separator.
    for (int i = 0; i < 1503; ++i) text.push_back(static_cast<char>('0' + i % 10));
    const std::string model = folder.File("long.zem");
    WriteFile(model, "block APP.NOTE {\n    var note: VARCHAR2(2000) = \"" + text +
                         "\"\n    print length(note)\n}\n");
    ZdbRun zdb({"--zsim", ZsimForZdb(), "--model", model, "launch"},
               "break " + model + ":3\ncontinue\nprint note\nprint --whole note\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 0) << zdb.Output();
    // The three bytes E2 80 A6 are the UTF-8 form of the ellipsis, put inside the quotes where the
    // text was cut. With --whole, neither ellipsis nor length may follow.
    EXPECT_TRUE(
        InOrder(zdb.Output(), {"(zdb) print note\nNOTE VARCHAR2(2000) = \"" + text.substr(0, 1000) +
                                   "\xE2\x80\xA6\" (1,503 characters)\n",
                               "(zdb) print --whole note\nNOTE VARCHAR2(2000) = \"" + text + "\"\n"}));
}

TEST(ZdbCases, TheDemoRunsTheCommandsOfBatchInPlaceOfItsOwn) {
    ScratchFolder folder;
    const std::string script = folder.File("demo.zdb");
    WriteFile(script, "break APP.TAX_ON\ncontinue\nprint amount\n");
    // Two sources of commands compete here: the file given to --batch and "units" on standard
    // input. Only the file may run. It ends while the program is stopped, and zdb then detaches
    // instead of ending the debuggee.
    ZdbRun zdb({"--demo", "--zsim", ZsimForZdb(), "--batch", script}, "units\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 0) << zdb.Output();
    EXPECT_TRUE(InOrder(zdb.Output(), {"(zdb) break APP.TAX_ON\n", "Breakpoint 1, APP.TAX_ON, line 2\n",
                                       "(zdb) print amount\nAMOUNT NUMBER(12, 2) = 39.98\n",
                                       "Detached; the debuggee runs on."}));
    // Neither the demo's own script nor standard input ran.
    EXPECT_EQ(zdb.Output().find("(zdb) units"), std::string::npos) << zdb.Output();
    EXPECT_EQ(zdb.Output().find("break APP.SHOP:13"), std::string::npos) << zdb.Output();
}

TEST(ZdbCases, EndsALaunchedCommandThatNeverConnectsWithEveryProcessOfItsGroup) {
    // The shell prints its own process number, leaves a sleep in the background and waits for it.
    // Ending the shell alone would leave the sleep running for ten minutes, which is what the test
    // has to notice.
    ZdbRun zdb({"--timeout", "1000", "launch", "sh", "-c", "echo $$; sleep 600 & wait"}, "");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 3) << zdb.Output();
    const std::string output = zdb.Output();
    EXPECT_TRUE(
        InOrder(output, {"The launched program sh did not connect to 127.0.0.1:", "within 1000 ms."}));
    const size_t told = output.find("[sh] ");
    // Without this check, a missing prefix would make the position below wrap round and a number
    // be read from some unrelated place.
    ASSERT_NE(told, std::string::npos) << output;
    // The prefix "[sh] " is five characters long, and stol stops at the end of the digits: "[sh]
    // 4242" gives 4242. The shell's number serves as that of its process group.
    const pid_t group = static_cast<pid_t>(std::stol(output.substr(told + 5)));
    EXPECT_TRUE(GroupEnds(group, kZdbBound)) << "a process of the group is left behind";
}

}  // namespace
}  // namespace zjdwp::test
