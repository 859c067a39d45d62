// zdb run by a script against zsim, for what only a Zemlo debuggee shows: units' source text at every stop,
// package variables watched from their initialisation on, a Zemlo exception caught by its name, the large
// objects, and the debuggee's own refusal of a value.
#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/support/free_port.h"
#include "tests/zdb/zdb_driver.h"

namespace zjdwp::test {
namespace {

// One session with the demo shop, stopped in turn by a watchpoint, a breakpoint and a catchpoint.
// The numbers hang together: stock starts at 5, Ada's order of 2 leaves 3, and so the order for
// Brian raises "only 3 left". A change to the shop's figures or line numbers has to be carried
// into the expected texts below.
TEST(ZdbZsim, WatchesCatchesAndShowsTheSourceOfTheDemoShop) {
    uint16_t port = 0;
    std::string error;
    // Started is not yet listening. The attach may come too early and be refused, and zdb's
    // repeated attempts bridge that gap, so the test needs no wait of its own here.
    std::unique_ptr<platform::Process> zsim = ListeningZsim(&port, &error);
    ASSERT_TRUE(zsim) << error;
    ZdbRun zdb({"--keep-going", "attach", "127.0.0.1:" + std::to_string(port)},
               "watch APP.SHOP.stock\n"
               "catch APP.SHOP.OUT_OF_STOCK\n"
               "break APP.INVOICE:12\n"
               "continue\n"
               "continue\n"
               "continue\n"
               "locals\n"
               "set note = Danke\n"
               "set price = abc\n"
               "continue\n"
               "print stock\n"
               "source APP.SHOP 7-8\n"
               "info\n"
               "kill\n");
    // Checked before anything else, because Exit and Output can tell nothing useful about a
    // process that did not start.
    ASSERT_TRUE(zdb.Started());
    // One command failed: the debuggee refused a price that is no number.
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    // Each text is looked for after the end of the one before it, so the order of the stops is
    // tested as well as their wording. Where an entry holds the echoed command and its answer, as
    // with set price = abc, nothing may stand between the two.
    EXPECT_TRUE(InOrder(
        zdb.Output(),
        {
            "Connected to zsim 1.0 (attached to 127.0.0.1 port " + std::to_string(port) + ").",
            "Watchpoint 1 (watch APP.SHOP.stock (modify)) is pending",
            "Catchpoint 2: catch APP.SHOP.OUT_OF_STOCK (caught and uncaught).",
            "Breakpoint 3 (break APP.INVOICE:12) is pending",
            "Watchpoint 1: APP.SHOP.STOCK changes from NULL to 5\nAPP.SHOP, line 2\n"
            "   2  var stock: KIV_INTEGER(0, 100)! = 5\n",
            "Watchpoint 1: APP.SHOP.STOCK changes from 5 to 3\nAPP.SHOP.BOOK, line 8\n"
            "   8  stock = stock - quantity\n",
            "Breakpoint 3, APP.INVOICE, line 12\n  12  print LINE(\"  total\", APP.SHOP.last_total)\n",
            "CUSTOMER VARCHAR2(30) = \"Ada\"\n",
            "QUANTITY KIV_INTEGER = 2\n",
            "PRICE NUMBER(10, 2) = 19.99\n",
            "DUE DATE = 2024-03-30\n",
            "TERMS BFILE = DOCS/terms.txt\n",
            "NOTE CLOB = Thank you, Ada.\n",
            "(zdb) set note = Danke\nNOTE CLOB = Danke\n",
            "(zdb) set price = abc\nCannot set PRICE to abc: the debuggee answered ILLEGAL_ARGUMENT.",
            // The message the program raised it with.
            "Catchpoint 2: zemlo.exception.APP.SHOP.OUT_OF_STOCK raised: only 3 left for Brian (caught at "
            "APP.INVOICE, line 14)\nAPP.SHOP.BOOK, line 10\n"
            "  10  raise OUT_OF_STOCK(\"only \" & stock & \" left for \" & customer)\n",
            "(zdb) print stock\nSTOCK KIV_INTEGER = 3\n",
            "(zdb) source APP.SHOP 7-8\n       7          try {\n       8              stock = "
            "stock - quantity\n",
            "source text   from the debuggee",
            "The debuggee was ended.",
        }));
    // The script ended zsim with kill, so just its end within the bound is required and its exit
    // code is left open.
    const std::optional<platform::ExitStatus> ended = zsim->WaitFor(kZdbBound);
    ASSERT_TRUE(ended.has_value());
}

// Walks one call chain in both directions: APP.DAY calls APP.INVOICE, which calls APP.SHOP.BOOK,
// which calls APP.TAX_ON. The selected frame moves with up, down and frame, while step, finish and
// next move the program itself.
TEST(ZdbZsim, StepsIntoOverAndOutOfUnitsAndWalksTheFrames) {
    uint16_t port = 0;
    std::string error;
    std::unique_ptr<platform::Process> zsim = ListeningZsim(&port, &error);
    ASSERT_TRUE(zsim) << error;
    ZdbRun zdb({"attach", "127.0.0.1:" + std::to_string(port)},
               "tbreak APP.SHOP:13\n"
               "continue\n"
               "step\n"
               "where\n"
               "up\n"
               "print NET\n"
               "down\n"
               "finish\n"
               "next\n"
               "frame 2\n"
               "set APP.SHOP.tax_rate = 10\n"
               "continue\n");
    ASSERT_TRUE(zdb.Started());
    // Exit waits for zdb to end, so it has to come before the output is compared; read earlier,
    // the file could still be growing. A 0 also says that no command of the script failed.
    EXPECT_EQ(zdb.Exit(), 0) << zdb.Output();
    // NET is 39.98 because Ada orders 2 at 19.99. The tax rate is set by its full name, since the
    // selected frame is then APP.DAY and not a routine of the package.
    EXPECT_TRUE(InOrder(zdb.Output(),
                        {
                            "Temporary breakpoint 1, APP.SHOP.BOOK, line 13\n",
                            "(zdb) step\nAPP.TAX_ON, line 2\n   2  return amount * APP.SHOP.tax_rate / 100\n",
                            "=> #0  APP.TAX_ON, line 2\n   #1  APP.SHOP.BOOK, line 13\n"
                            "   #2  APP.INVOICE, line 11\n   #3  APP.DAY, line 2\n",
                            "(zdb) up\n#1  APP.SHOP.BOOK, line 13\n",
                            "(zdb) print NET\nNET NUMBER(12, 2) = 39.98\n",
                            "(zdb) down\n#0  APP.TAX_ON, line 2\n",
                            // zsim ends a step out at the caller's next line.
                            "(zdb) finish\nAPP.SHOP.BOOK, line 14\n",
                            "(zdb) next\nAPP.SHOP.BOOK, line 15\n  15  }\n",
                            "(zdb) frame 2\n#2  APP.DAY, line 2\n",
                            "APP.SHOP.TAX_RATE NUMBER(4, 2) = 10\n",
                            "The debuggee's program ended.",
                        }));
    const std::optional<platform::ExitStatus> ended = zsim->WaitFor(kZdbBound);
    ASSERT_TRUE(ended.has_value());
    // Nothing killed this debuggee: the last continue let the program run out, so a clean exit
    // code is expected as well.
    EXPECT_EQ(ended->code, 0);
}

// Gives zdb commands it has to refuse and checks after them that the session still stands. Two
// debuggees are needed: the first has to survive the refusals, and the second shows that a
// successful attach does replace it.
TEST(ZdbZsim, RefusesWhatMakesNoSenseAndKeepsItsDebuggee) {
    uint16_t port = 0, otherPort = 0;
    std::string error;
    std::unique_ptr<platform::Process> zsim = ListeningZsim(&port, &error);
    ASSERT_TRUE(zsim) << error;
    std::unique_ptr<platform::Process> other = ListeningZsim(&otherPort, &error);
    ASSERT_TRUE(other) << error;
    // Refused for the whole test: another test's debuggee cannot take the port while zdb tries it.
    const ClosedPort refusing;
    const uint16_t closed = refusing.Port();
    // A port of 0 means that ClosedPort could hold none, and the refused attach could not be
    // tested.
    ASSERT_NE(closed, 0);
    const std::string at = "127.0.0.1:" + std::to_string(port);
    // Every command that takes nothing, given something.
    const std::vector<std::string> takeNothing = {"breaks",  "continue", "finish", "until", "locals",
                                                  "threads", "suspend",  "resume", "quit",  "kill"};
    // And those that take a word of their own, given another.
    const std::vector<std::pair<std::string, std::string>> takeOther = {
        {"step extra", "step takes how many lines to go, 1 or more: step [N]."},
        {"next 0", "next takes how many lines to go, 1 or more: next [N]."},
        {"where extra", "where takes nothing, or all: where [all]."},
        {"info extra",
         "info shows breakpoints, locals, threads or display, or without a word the debuggee; not "
         "extra."},
    };
    // The order of the script is the order of the expected texts further down; a command moved
    // here has to move there too. The info after the failed attaches shows that the connection to
    // the first port is still there.
    std::string script =
        "attach no.such.host:80\n"
        "attach 300.1.1.1:80\n"
        "listen 300.1.1.1:0\n"
        "attach 127.0.0.1:" +
        std::to_string(closed) +
        "\n"
        "info\n";
    // The list holds quit, kill and continue on purpose: if one of them ran in spite of the extra
    // word, the session would end or move on and the later answers would be missing.
    for (const std::string& command : takeNothing) script += command + " extra\n";
    // Only the command goes into the script; the answer paired with it is used when the expected
    // texts are built.
    for (const auto& [command, said] : takeOther) script += command + "\n";
    script +=
        // At the start the thread stands in no unit: next and finish would run the program to its end.
        "next\n"
        "finish\n"
        "step\n"
        "finish\n"
        "where\n"
        "tbreak APP.SHOP:13\n"
        "continue\n"
        "set customer = \"B\xff\xfeob\"\n"
        "print customer\n"
        "set customer = \"Zo\xc3\xab\"\n"
        "attach 127.0.0.1:" +
        std::to_string(otherPort) + "\nkill\n";
    // A refused attach is tried again for a second, not the 15 s a starting debuggee may need.
    ZdbRun zdb({"--keep-going", "--timeout", "1000", "attach", at}, script);
    ASSERT_TRUE(zdb.Started());
    // Many commands fail here and the exit code is still 1: it tells that something failed, not
    // how often.
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    std::vector<std::string> expected = {
        "Connected to zsim 1.0 (attached to 127.0.0.1 port " + std::to_string(port) + ").",
        "(zdb) attach no.such.host:80\nno.such.host is not a numeric address: zdb listens and attaches on "
        "numeric addresses only",
        "(zdb) attach 300.1.1.1:80\n300.1.1.1 is not a numeric address",
        "(zdb) listen 300.1.1.1:0\n300.1.1.1 is not a numeric address",
        "(zdb) attach 127.0.0.1:" + std::to_string(closed) + "\nNothing listens on 127.0.0.1 port " +
            std::to_string(closed) + " yet; trying again for 1000 ms (Ctrl-C gives up).\n",
        "Cannot attach to 127.0.0.1 port " + std::to_string(closed) + ": nothing listens there",
        // A failed attach leaves the session as it was.
        "(zdb) info\n",
        "connection    attached to 127.0.0.1 port " + std::to_string(port) + "\n",
    };
    // Built from the same list as the script, so a command added there is tested without a second
    // edit. The closing newline makes sure that the refusal is the whole answer.
    for (const std::string& command : takeNothing)
        expected.push_back("(zdb) " + command + " extra\n" + command + " takes nothing after it.\n");
    for (const auto& [command, said] : takeOther) expected.push_back("(zdb) " + command + "\n" + said + "\n");
    const std::vector<std::string> after = {
        "(zdb) next\nnext needs a frame: the current thread stands in no unit yet",
        "(zdb) finish\nfinish needs a frame: the current thread stands in no unit yet",
        "(zdb) step\nAPP.DAY, line 2\n",
        "(zdb) finish\nfinish needs a caller to return to: APP.DAY is the outermost frame",
        "(zdb) where\n=> #0  APP.DAY, line 2\n",
        "Temporary breakpoint 1, APP.SHOP.BOOK, line 13\n",
        "The line holds bytes that are not UTF-8 text (after \"set customer = \"B\"); zdb reads commands "
        "as UTF-8 and ran nothing.\n",
        "(zdb) print customer\nCUSTOMER VARCHAR2(30) = \"Ada\"\n",
        "CUSTOMER VARCHAR2(30) = \"Zo\xc3\xab\"\n",
        // Only a debuggee reached ends the session with the earlier one.
        "(zdb) attach 127.0.0.1:" + std::to_string(otherPort) +
            "\nDetached from the earlier debuggee.\nConnected to zsim 1.0 (attached to 127.0.0.1 port " +
            std::to_string(otherPort) + ").",
        "The debuggee was ended.",
    };
    expected.insert(expected.end(), after.begin(), after.end());
    // Read once, so that the two positions compared below come from the same text.
    const std::string output = zdb.Output();
    EXPECT_TRUE(InOrder(output, expected));
    // The first mention of a detach has to be the one directly followed by the connection to the
    // second port. An earlier detach, say after one of the refused attaches, would give the left
    // side a smaller position. That the text occurs at all was tested by InOrder just above.
    EXPECT_EQ(output.find("Detached from the earlier debuggee."),
              output.find("Detached from the earlier debuggee.\nConnected to zsim 1.0 (attached to 127.0.0.1 "
                          "port " +
                          std::to_string(otherPort)))
        << output;
    // The first zsim was let go and ran its program to the end; the second was ended.
    const std::optional<platform::ExitStatus> first = zsim->WaitFor(kZdbBound);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->code, 0);
    ASSERT_TRUE(other->WaitFor(kZdbBound).has_value());
}

}  // namespace
}  // namespace zjdwp::test
