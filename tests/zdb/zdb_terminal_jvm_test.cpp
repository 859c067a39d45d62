// zdb at a terminal, as a person uses it: the prompt, line editing, Tab completion, history across runs,
// Ctrl-C at a wait, stops printed above the line being typed, errors and a lost debuggee that leave the
// prompt standing. The terminal is tmux's; the test reads its screen.
#include <gtest/gtest.h>

#include "tests/jvm/jvm_debuggee.h"
#include "tests/support/free_port.h"
#include "tests/zdb/zdb_driver.h"

namespace zjdwp::test {
namespace {

class ZdbTerminal : public ::testing::Test {
  protected:
    // Starts the JVM listening, then zdb attaching to it inside the terminal.
    void Start(const std::string& mainClass, const std::string& arguments = "") {
        if (std::string(ZDB_TMUX).empty()) GTEST_SKIP() << "no tmux (scripts/setup.sh installs it)";
        const uint16_t port = FreePort();
        ASSERT_NE(port, 0);
        DebuggeeOptions options;
        options.mainClass = mainClass;
        options.listens = true;
        m_jvm = std::make_unique<JvmDebuggee>(port, options);
        ASSERT_TRUE(m_jvm->Started()) << m_jvm->Error();
        m_terminal = std::make_unique<TmuxTerminal>(std::string(ZDB_PROGRAM) + " --history " + History() +
                                                    " attach 127.0.0.1:" + std::to_string(port) +
                                                    (arguments.empty() ? "" : " ") + arguments);
        ASSERT_TRUE(m_terminal->Started());
        ASSERT_TRUE(m_terminal->WaitFor("The debuggee waits at its start"));
        ASSERT_TRUE(PromptIsLast());
    }

    std::string History() const { return m_folder.File("history"); }

    ::testing::AssertionResult PromptIsLast(const std::string& typed = "") {
        return m_terminal->WaitUntil(
            [&](const std::string& screen) {
                return LastLine(screen) == "(zdb)" + (typed.empty() ? "" : " " + typed);
            },
            "the prompt \"(zdb) " + typed + "\" on the last line");
    }

    void Enter(const std::string& line) {
        m_terminal->Type(line);
        m_terminal->Press("Enter");
    }

    void TearDown() override {
        m_terminal.reset();
        if (m_jvm) m_jvm->Kill();
    }

    ScratchFolder m_folder;
    std::unique_ptr<JvmDebuggee> m_jvm;
    std::unique_ptr<TmuxTerminal> m_terminal;
};

TEST_F(ZdbTerminal, CompletesCommandsAndUnitsAndKeepsHistoryAcrossRuns) {
    ASSERT_NO_FATAL_FAILURE(Start("ConformanceServer"));
    // A command's name completes from its start.
    m_terminal->Type("brea");
    m_terminal->Press("Tab");
    ASSERT_TRUE(PromptIsLast("break"));
    m_terminal->Type(" APP.PKG_A:27");
    m_terminal->Press("Enter");
    ASSERT_TRUE(m_terminal->WaitFor("Breakpoint 1 (break APP.PKG_A:27) is pending"));
    Enter("continue");
    ASSERT_TRUE(m_terminal->WaitFor("Breakpoint 1, APP.PKG_A.book, line 27"));
    ASSERT_TRUE(PromptIsLast());
    // A loaded unit's name completes after break, with the colon for its line.
    m_terminal->Type("b APP.PK");
    m_terminal->Press("Tab");
    ASSERT_TRUE(PromptIsLast("b APP.PKG_A:"));
    // Line editing: the line is taken back to its start and written anew.
    m_terminal->Press("C-u");
    ASSERT_TRUE(PromptIsLast());
    Enter("print amount");
    ASSERT_TRUE(m_terminal->WaitFor("amount NUMBER(10, 2) = 150.25"));
    Enter("quit");
    ASSERT_TRUE(m_terminal->WaitFor("Detached; the debuggee runs on."));
    EXPECT_EQ(m_jvm->WaitForExit(kJvmBound)->code, 0);

    // The next run finds the commands of the last one: Up brings back the latest.
    const std::string history = ReadFile(History());
    EXPECT_TRUE(InOrder(history, {"break", "APP.PKG_A:27", "continue", "print", "quit"})) << history;
    ASSERT_NO_FATAL_FAILURE(Start("ZemloServer"));
    m_terminal->Press("Up");
    ASSERT_TRUE(PromptIsLast("quit"));
    m_terminal->Press("Up");
    ASSERT_TRUE(PromptIsLast("print amount"));
}

TEST_F(ZdbTerminal, CtrlCAtAWaitSuspendsTheDebuggeeAndTheSessionGoesOn) {
    ASSERT_NO_FATAL_FAILURE(Start("SoakServer"));
    // Once a session has placed an order, the sessions place them without end.
    Enter("tbreak APP.SOAK_ORDER:20");
    Enter("continue");
    ASSERT_TRUE(m_terminal->WaitFor("Temporary breakpoint 1, APP.SOAK_ORDER, line 20"));
    Enter("continue");
    ASSERT_TRUE(m_terminal->WaitUntil(
        [](const std::string& screen) { return Occurrences(screen, "(zdb) continue") == 2; },
        "the second continue"));
    m_terminal->Press("C-c");
    ASSERT_TRUE(m_terminal->WaitFor("Suspended (Ctrl-C)"));
    ASSERT_TRUE(PromptIsLast());
    Enter("threads");
    ASSERT_TRUE(m_terminal->WaitFor("SoakSession-1"));
    EXPECT_NE(m_terminal->Screen().find("suspended"), std::string::npos);
    ASSERT_TRUE(PromptIsLast());
    // Ctrl-C at the prompt drops the line being typed and leaves the debuggee as it is.
    m_terminal->Type("print some");
    m_terminal->Press("C-c");
    ASSERT_TRUE(PromptIsLast());
    Enter("continue");
    ASSERT_TRUE(m_terminal->WaitForLineTaken());
    m_terminal->Press("C-c");
    ASSERT_TRUE(m_terminal->WaitUntil(
        [](const std::string& screen) { return Occurrences(screen, "Suspended (Ctrl-C)") == 2; },
        "a second suspension"));
    Enter("kill");
    ASSERT_TRUE(m_terminal->WaitFor("The debuggee was ended."));
}

TEST_F(ZdbTerminal, AStopPrintsAboveTheLineBeingTypedAndErrorsLeaveThePrompt) {
    ASSERT_NO_FATAL_FAILURE(Start("ConformanceServer"));
    Enter("frob");
    ASSERT_TRUE(m_terminal->WaitFor("There is no command frob (help lists them)."));
    ASSERT_TRUE(PromptIsLast());
    Enter("break APP.PKG_A:38");
    ASSERT_TRUE(m_terminal->WaitFor("Breakpoint 1 (break APP.PKG_A:38) is pending"));
    Enter("resume");
    ASSERT_TRUE(m_terminal->WaitFor("Resumed; its stops will show here."));
    ASSERT_TRUE(PromptIsLast());
    // The person is typing when the stop comes: it prints above, and the line stands below it as typed.
    m_terminal->Type("print tic");
    ASSERT_TRUE(m_terminal->WaitFor("Breakpoint 1, APP.PKG_A.report, line 38"));
    ASSERT_TRUE(PromptIsLast("print tic"));
    m_terminal->Type("ks");
    m_terminal->Press("Enter");
    ASSERT_TRUE(m_terminal->WaitFor("ticks int = 500"));
    Enter("delete");
    Enter("continue");
    ASSERT_TRUE(m_terminal->WaitFor("The debuggee is gone: the connection was closed."));
    ASSERT_TRUE(PromptIsLast());
    Enter("where");
    ASSERT_TRUE(m_terminal->WaitFor("The debuggee is gone: attach or listen reaches another, quit leaves."));
    ASSERT_TRUE(PromptIsLast());
    // Ctrl-D on an empty line quits.
    m_terminal->Press("C-d");
    ASSERT_TRUE(m_terminal->WaitFor("(zdb) quit"));
}

}  // namespace
}  // namespace zjdwp::test
