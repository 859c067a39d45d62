// zdb run by a script against the JVM fixture: the commands come on standard input, the test reads what
// zdb printed and how the JVM ended. Java classes have no source text: a stop shows the source file name.
#include <gtest/gtest.h>

#include "tests/jvm/jvm_debuggee.h"
#include "tests/support/free_port.h"
#include "tests/zdb/zdb_driver.h"

namespace zjdwp::test {
namespace {

// A JVM that listens for zdb to attach, suspended at its start.
std::unique_ptr<JvmDebuggee> ListeningJvm(const std::string& mainClass, uint16_t* port) {
    *port = FreePort();
    DebuggeeOptions options;
    options.mainClass = mainClass;
    // This makes zdb the side that connects. The listen test builds its JvmDebuggee from a port
    // alone, and there the JVM connects to zdb.
    options.listens = true;
    // The caller gets the same port number through the pointer and needs it for zdb's attach
    // argument.
    return std::make_unique<JvmDebuggee>(*port, options);
}

// Folds three outcomes into one number that a test can compare directly: a normal end gives its
// exit code, an end by a signal gives the negated code (9 becomes -9), and -1000 means that
// WaitForExit gave no status.
int JvmExit(JvmDebuggee& jvm) {
    const std::optional<platform::ExitStatus> status = jvm.WaitForExit(kJvmBound);
    if (!status) return -1000;
    return status->signalled ? -status->code : status->code;
}

TEST(ZdbBatch, AttachesStopsAtAPendingBreakpointShowsAndChangesTheFrame) {
    uint16_t port = 0;
    std::unique_ptr<JvmDebuggee> jvm = ListeningJvm("ConformanceServer", &port);
    ASSERT_TRUE(jvm->Started()) << jvm->Error();
    ZdbRun zdb({"attach", "127.0.0.1:" + std::to_string(port)},
               "break APP.PKG_A:27\n"
               "continue\n"
               "units APP.PKG*\n"
               "where\n"
               "locals\n"
               "print amount\n"
               "set amount = 99.5\n"
               "p amount\n"
               "set customer = \"Zoe\"\n"
               "print customer\n"
               "n\n"
               "print g_calls\n"
               "print APP.PKG_A.g_total\n"
               "breaks\n"
               "quit\n");
    ASSERT_TRUE(zdb.Started());
    // Without --keep-going an exit code of 0 also says that no command of the script failed, since
    // the first failure would end the run with 1.
    EXPECT_EQ(zdb.Exit(), 0) << zdb.Output();
    EXPECT_TRUE(InOrder(zdb.Output(),
                        {
                            "Connected to OpenJDK",
                            "The debuggee waits at its start",
                            "(zdb) break APP.PKG_A:27",
                            "Breakpoint 1 (break APP.PKG_A:27) is pending: no unit APP.PKG_A is loaded yet",
                            "Breakpoint 1 is set now that APP.PKG_A is loaded",
                            "Breakpoint 1, APP.PKG_A.book, line 27\n  27  (PKG_A.java)\n",
                            "(zdb) units APP.PKG*\n  APP.PKG_A                        package body\n",
                            "=> #0  APP.PKG_A.book, line 27\n   #1  ConformanceServer.main, line 19\n",
                            "customer java.lang.String = \"Ann \xc3\xa9\"\n",
                            "amount NUMBER(10, 2) = 150.25\n",
                            "name VARCHAR2(30) = \"Ann \xc3\xa9\"\n",
                            "day DATE = 2024-02-29\n",
                            "items KIV_INTEGER = 3\n",
                            "booked TIMESTAMP(6) = 2024-02-29 12:30:45.123456\n",
                            "delay INTERVAL_DAY_TO_SECOND(2, 6) = +02 04:00:00.000000\n",
                            "(zdb) print amount\namount NUMBER(10, 2) = 150.25\n",
                            "(zdb) set amount = 99.5\namount NUMBER(10, 2) = 99.5\n",
                            "(zdb) p amount\namount NUMBER(10, 2) = 99.5\n",
                            "(zdb) print customer\ncustomer java.lang.String = \"Zoe\"\n",
                            "(zdb) n\nAPP.PKG_A.book, line 28\n  28  (PKG_A.java)\n",
                            "(zdb) print g_calls\ng_calls int = 0\n",
                            "(zdb) print APP.PKG_A.g_total\nAPP.PKG_A.g_total NUMBER = NULL\n",
                            "1    break APP.PKG_A:27",
                            "enabled, hit 1 time",
                            "(zdb) quit\nDetached; the debuggee runs on.",
                        }));
    // Detached, the JVM runs its program to the end; the booking it reports still starts with "net ".
    EXPECT_EQ(JvmExit(*jvm), 0);
}

// Here the roles are turned round: zdb has to listen first, the test learns its port, and only
// then can the JVM be started to connect to it. The script has no quit, so its last continue runs
// the program to its end and the closed connection ends the session.
TEST(ZdbBatch, ListensForAJvmTakesATemporaryBreakpointAndRunsToTheEnd) {
    ZdbRun zdb({"listen", "127.0.0.1:0"},
               "b APP.CALC_TOTAL:10\n"
               "c\n"
               "print total\n"
               "print amounts\n"
               "tbreak APP.CALC_TOTAL:12\n"
               "delete 1\n"
               "continue\n"
               "print total\n"
               "breaks\n"
               "bt\n"
               "continue\n");
    ASSERT_TRUE(zdb.Started());
    // Port 0 in the arguments leaves the choice to the system, so the real number has to come from
    // the running zdb. A 0 here means that no port was learned, and the assertion below ends the
    // test before a JVM is started with it.
    const uint16_t port = zdb.ListeningPort();
    ASSERT_NE(port, 0);
    JvmDebuggee jvm(port);
    ASSERT_TRUE(jvm.Started()) << jvm.Error();
    EXPECT_EQ(zdb.Exit(), 0) << zdb.Output();
    EXPECT_TRUE(InOrder(zdb.Output(), {
                                          "Listening on 127.0.0.1 port " + std::to_string(port),
                                          "Connected to OpenJDK",
                                          "Breakpoint 1, APP.CALC_TOTAL, line 10\n  10  (CALC_TOTAL.java)\n",
                                          "total long = 0\n",
                                          "amounts long[] = [120, 45, 7]\n",
                                          "Breakpoint 2 at APP.CALC_TOTAL:12.",
                                          "Breakpoint 1 deleted.",
                                          "Temporary breakpoint 2, APP.CALC_TOTAL, line 12\n",
                                          "total long = 172\n",
                                          "No breakpoints, watchpoints or catchpoints.",
                                          "=> #0  APP.CALC_TOTAL, line 12\n   #1  ZemloServer.main",
                                          "The debuggee's program ended.",
                                          "The debuggee is gone: the connection was closed.",
                                      }));
    EXPECT_EQ(JvmExit(jvm), 0);
}

TEST(ZdbBatch, WatchesAPackageVariableAndCatchesExceptions) {
    uint16_t port = 0;
    std::unique_ptr<JvmDebuggee> jvm = ListeningJvm("ConformanceServer", &port);
    ASSERT_TRUE(jvm->Started()) << jvm->Error();
    ZdbRun zdb({"attach", "127.0.0.1:" + std::to_string(port)},
               "watch APP.PKG_A.g_calls\n"
               "catch\n"
               "continue\n"
               "continue\n"
               "where\n"
               "delete 2\n"
               "catch uncaught AssertionError\n"
               "catch caught NoSuchError\n"
               "continue\n"
               "breaks\n"
               "kill\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 0) << zdb.Output();
    EXPECT_TRUE(
        InOrder(zdb.Output(),
                {
                    "Watchpoint 1 (watch APP.PKG_A.g_calls (modify)) is pending",
                    "Catchpoint 2: catch every exception (caught and uncaught).",
                    "Watchpoint 1 is set now that APP.PKG_A is loaded",
                    "Watchpoint 1: APP.PKG_A.g_calls changes from 0 to 1\nAPP.PKG_A.book, line 31\n  31  "
                    "(PKG_A.java)\n",
                    "Catchpoint 2: java.lang.IllegalStateException raised: empty batch (caught at "
                    "APP.TRG_AUDIT, line "
                    "10)\n"
                    "APP.TRG_AUDIT, line 18\n  18  (TRG_AUDIT.java)\n",
                    "=> #0  APP.TRG_AUDIT, line 18\n   #1  APP.TRG_AUDIT, line 9\n",
                    "Catchpoint 2 deleted.",
                    "Catchpoint 3: catch AssertionError (uncaught).",
                    "Catchpoint 4: catch NoSuchError (caught).",
                    // Only the exception asked for stops; the nested unit shows its own name.
                    "Catchpoint 3: java.lang.AssertionError raised: unhandled in a nested unit "
                    "(uncaught)\nINNER_BLOCK, "
                    "line 8\n",
                    "1    watch APP.PKG_A.g_calls (modify)",
                    "enabled, hit 1 time",
                    "3    catch AssertionError (uncaught)",
                    "enabled, hit 1 time",
                    "4    catch NoSuchError (caught)",
                    "The debuggee was ended.",
                }));
    EXPECT_EQ(JvmExit(*jvm), 1);
}

TEST(ZdbBatch, EveryErrorIsASentenceAndKeepGoingGoesOn) {
    uint16_t port = 0;
    std::unique_ptr<JvmDebuggee> jvm = ListeningJvm("ConformanceServer", &port);
    ASSERT_TRUE(jvm->Started()) << jvm->Error();
    ZdbRun zdb({"--keep-going", "attach", "127.0.0.1:" + std::to_string(port)},
               "where\n"
               "frob\n"
               "break APP.PKG_A:x\n"
               "tbreak APP.PKG_A:27\n"
               "continue\n"
               "break APP.PKG_A:3\n"
               "print nosuch\n"
               "set amount\n"
               "set g_calls = many\n"
               "frame 99\n"
               "delete 42\n"
               "source APP.PKG_A\n"
               "source APP.NOPE\n"
               "thread 99\n"
               "watch APP.PKG_A.nosuch\n"
               "watch APP.PKG_A.g_calls sometimes\n"
               "print amount._value.x\n"
               "continue\n"
               "where\n"
               "print amount\n"
               "info\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    EXPECT_TRUE(InOrder(
        zdb.Output(),
        {
            "(zdb) where\nThe current thread has no frames: it stands in no unit.",
            "(zdb) frob\nThere is no command frob (help lists them).",
            "(zdb) break APP.PKG_A:x\nA breakpoint's place is UNIT:LINE",
            "(zdb) break APP.PKG_A:3\nCannot set it: APP.PKG_A has no code at line 3 (the nearest line with "
            "code is",
            "(zdb) print nosuch\nThere is no variable nosuch here",
            "(zdb) set amount\nset takes a name and a value: set NAME = TEXT.",
            "(zdb) set g_calls = many\nCannot set g_calls to many: that is no int value.",
            "(zdb) frame 99\nThere is no frame 99: the frames are 0 to 1.",
            "(zdb) delete 42\nThere is no breakpoint 42 (breaks lists them).",
            "(zdb) source APP.PKG_A\nThere is no source text of APP.PKG_A to show: the debuggee (a JVM) "
            "sends no "
            "source text; its source file is PKG_A.java.",
            "(zdb) source APP.NOPE\nNo unit APP.NOPE is loaded (units lists those that are).",
            "(zdb) thread 99\nThere is no thread 99 (threads lists them).",
            "(zdb) watch APP.PKG_A.nosuch\nCannot set it: APP.PKG_A (package body) has no variable nosuch.",
            "(zdb) watch APP.PKG_A.g_calls sometimes\nA watchpoint watches access, modify or both, not "
            "sometimes.",
            "(zdb) print amount._value.x\namount holds no object with fields.",
            "The debuggee's program ended.",
            "The debuggee is gone: the connection was closed.",
            "(zdb) where\nThe debuggee is gone: attach or listen reaches another, quit leaves.",
            "(zdb) print amount\nThe debuggee is gone",
            "(zdb) info\nThe debuggee is gone",
        }));
    // No bare number where a sentence belongs.
    EXPECT_EQ(zdb.Output().find("error 1"), std::string::npos);
    EXPECT_EQ(JvmExit(*jvm), 0);
}

TEST(ZdbBatch, ConditionsRoutinesLogPointsAndDisplaysWorkOnAJvmToo) {
    uint16_t port = 0;
    std::unique_ptr<JvmDebuggee> jvm = ListeningJvm("ZemloServer", &port);
    ASSERT_TRUE(jvm->Started()) << jvm->Error();
    ZdbRun zdb({"attach", "127.0.0.1:" + std::to_string(port)},
               "break APP.CALC_TOTAL:10 if i == 2 and total > 100\n"
               "log APP.GREETER.greet \"greeting {name} of {length(name)} letters\"\n"
               "break APP.ORDER_LINE\n"
               "continue\n"
               "print total\n"
               "display total + 1\n"
               "continue\n"
               "where all\n"
               "kill\n");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 0) << zdb.Output();
    EXPECT_TRUE(InOrder(
        zdb.Output(),
        {
            "Breakpoint 1 (break APP.CALC_TOTAL:10) is pending: no unit APP.CALC_TOTAL is loaded yet; it is "
            "set "
            "when the debuggee loads one; it stops only if i == 2 and total > 100.",
            "Log point 2 (log APP.GREETER.greet \"greeting {name} of {length(name)} letters\") is pending",
            "Breakpoint 3 (break APP.ORDER_LINE) is pending",
            "Breakpoint 1, APP.CALC_TOTAL, line 10\n  10  (CALC_TOTAL.java)\n",
            "(zdb) print total\ntotal long = 165\n",
            "(zdb) display total + 1\n1: total + 1 NUMBER = 166\n",
            "greeting Zemlo of 5 letters\n",
            // A class's own routine whatever the JVM names it: ORDER_LINE's execute.
            "Breakpoint 3, APP.ORDER_LINE, line 12\n  12  (ORDER_LINE.java)\n"
            "1: Cannot evaluate total + 1: column 1: unknown variable TOTAL.\n",
            ", the current one:\n=> #0  APP.ORDER_LINE, line 12\n   #1  ZemloServer.main, line 19\n",
            "Thread 2 (Reference Handler):\n   #0  java.lang.ref.Reference.waitForReferencePendingList\n",
            "The debuggee was ended.",
        }));
    JvmExit(*jvm);
}

TEST(ZdbBatch, AScriptStopsAtItsFirstFailedCommand) {
    uint16_t port = 0;
    std::unique_ptr<JvmDebuggee> jvm = ListeningJvm("ZemloServer", &port);
    ASSERT_TRUE(jvm->Started()) << jvm->Error();
    // Declared before zdb, so it is destroyed after it: the script file has to stay in place while
    // zdb reads it.
    ScratchFolder folder;
    // The comment and the empty line count as no command, and units succeeds even with nothing
    // loaded, so print nosuch is the first failure. The second units is there only to show that it
    // is not run.
    WriteFile(folder.File("script.zdb"), "# a comment, then nothing\n\nunits\nprint nosuch\nunits\n");
    ZdbRun zdb({"-x", folder.File("script.zdb"), "attach", "127.0.0.1:" + std::to_string(port)}, "");
    ASSERT_TRUE(zdb.Started());
    EXPECT_EQ(zdb.Exit(), 1) << zdb.Output();
    const std::string output = zdb.Output();
    EXPECT_TRUE(
        InOrder(output, {"(zdb) units\nNo unit is loaded yet.", "(zdb) print nosuch\nThere is no variable",
                         "stopped at the failed command (--keep-going goes on after one)",
                         "Detached; the debuggee runs on."}));
    // The search starts at the failed print because the first units rightly stands before it. If
    // print nosuch were absent, this check would pass for no reason, but the ordered check above
    // would then have failed already.
    EXPECT_EQ(output.find("(zdb) units", output.find("print nosuch")), std::string::npos);
    // The failed script ends zdb but not the debuggee: zdb detaches, and the JVM finishes its
    // program with 0.
    EXPECT_EQ(JvmExit(*jvm), 0);
}

TEST(ZdbBatch, AnswersItsCommandLine) {
    ZdbRun help({"--help"}, "");
    EXPECT_EQ(help.Exit(), 0);
    EXPECT_TRUE(
        InOrder(help.Output(), {"zdb [OPTIONS] listen [ADDRESS:]PORT", "zdb [OPTIONS] attach HOST:PORT",
                                "zdb --demo", "--batch FILE, -x FILE", "--keep-going", "Exit code"}));
    ZdbRun nonsense({"--frob"}, "");
    EXPECT_EQ(nonsense.Exit(), 2);
    EXPECT_TRUE(
        InOrder(nonsense.Output(), {"zdb: unknown option or command --frob (zdb --help lists them)"}));
    ZdbRun missing({"-x", "/nonexistent/script.zdb", "attach", "127.0.0.1:9"}, "");
    EXPECT_EQ(missing.Exit(), 2);
    EXPECT_TRUE(InOrder(missing.Output(), {"cannot read the commands file /nonexistent/script.zdb"}));
    ZdbRun refused({"attach", "10.255.255.1:bad"}, "");
    EXPECT_EQ(refused.Exit(), 2);

    // The other codes the help promises, each with what zdb says.
    struct Case {
        std::vector<std::string> arguments;
        int exit;
        const char* said;
    };
    const Case cases[] = {
        {{"-x", "/tmp", "attach", "127.0.0.1:9"}, 2, "cannot read the commands file /tmp (it is a folder)"},
        {{"attach", "no.such.host:80"}, 2, "no.such.host is not a numeric address"},
        {{"attach", "300.1.1.1:80"}, 2, "300.1.1.1 is not a numeric address"},
        {{"listen", "localhost.example:0"}, 2, "localhost.example is not a numeric address"},
        // An address of no interface here: nothing can be reached.
        {{"listen", "192.0.2.1:0"},
         3,
         "Cannot listen on 192.0.2.1 port 0: the address or port cannot be had."},
    };
    for (const Case& row : cases) {
        ZdbRun zdb(row.arguments, "");
        EXPECT_EQ(zdb.Exit(), row.exit) << ::testing::PrintToString(row.arguments) << "\n" << zdb.Output();
        EXPECT_TRUE(InOrder(zdb.Output(), {row.said}));
    }
}

}  // namespace
}  // namespace zjdwp::test
