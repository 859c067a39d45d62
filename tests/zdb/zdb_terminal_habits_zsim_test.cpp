// zdb at a terminal against a launched zsim, for what only a person at a prompt does: Enter runs the last
// step, next or continue again (and nothing after other commands), and Ctrl-C gives up an attach that is
// trying a refused connection again, keeping the debuggee zdb has.
#include <gtest/gtest.h>

#include "tests/zdb/zdb_driver.h"

namespace zjdwp::test {
namespace {

class ZdbTerminalHabits : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZDB_TMUX).empty()) GTEST_SKIP() << "no tmux (scripts/setup.sh installs it)";
        m_terminal = std::make_unique<TmuxTerminal>(std::string(ZDB_PROGRAM) + " --history " +
                                                    m_folder.File("history") + " --zsim " + ZSIM_PROGRAM +
                                                    " --model " + LOOP_MODEL + " launch");
        ASSERT_TRUE(m_terminal->Started());
        ASSERT_TRUE(m_terminal->WaitFor("The debuggee waits at its start"));
        ASSERT_TRUE(PromptIsLast());
    }

    ::testing::AssertionResult PromptIsLast() {
        return m_terminal->WaitUntil([](const std::string& screen) { return LastLine(screen) == "(zdb)"; },
                                     "the prompt on the last line");
    }

    // Types the line and waits until zdb has run it: a new prompt stands on the last line.
    void Enter(const std::string& line) {
        const size_t prompts = Occurrences(m_terminal->Scrollback(), "(zdb)");
        m_terminal->Type(line);
        m_terminal->Press("Enter");
        ASSERT_TRUE(m_terminal->WaitUntil(
            [&](const std::string& screen) {
                return Occurrences(m_terminal->Scrollback(), "(zdb)") > prompts &&
                       LastLine(screen) == "(zdb)";
            },
            "the prompt after " + line));
    }

    // Waits until the scrollback holds the text `count` times.
    ::testing::AssertionResult WaitForCount(const std::string& text, size_t count) {
        return m_terminal->WaitUntil(
            [&](const std::string&) { return Occurrences(m_terminal->Scrollback(), text) >= count; },
            std::to_string(count) + " times \"" + text + "\"");
    }

    ScratchFolder m_folder;
    std::unique_ptr<TmuxTerminal> m_terminal;
};

TEST_F(ZdbTerminalHabits, EnterRunsTheLastStepNextOrContinueAgain) {
    ASSERT_NO_FATAL_FAILURE(Enter(std::string("tbreak ") + LOOP_MODEL + ":10"));
    ASSERT_NO_FATAL_FAILURE(Enter("continue"));
    ASSERT_TRUE(m_terminal->WaitFor("Temporary breakpoint 1, APP.MAIN, line 3"));
    ASSERT_NO_FATAL_FAILURE(Enter("next"));
    ASSERT_TRUE(WaitForCount("APP.MAIN, line 2", 1));
    // An empty line: next again, twice.
    ASSERT_NO_FATAL_FAILURE(Enter(""));
    ASSERT_TRUE(WaitForCount("APP.MAIN, line 3", 2));
    ASSERT_NO_FATAL_FAILURE(Enter(""));
    ASSERT_TRUE(WaitForCount("[zsim] add 4", 1));
    ASSERT_TRUE(WaitForCount("APP.MAIN, line 2", 2));
    // After print an empty line does nothing: the next print comes straight after it. (The loop's header
    // counted i on to 3.)
    ASSERT_NO_FATAL_FAILURE(Enter("print i"));
    ASSERT_NO_FATAL_FAILURE(Enter(""));
    ASSERT_NO_FATAL_FAILURE(Enter("print i"));
    ASSERT_TRUE(m_terminal->WaitFor("I KIV_INTEGER = 3\n(zdb)\n(zdb) print i\nI KIV_INTEGER = 3"));
    // continue is run again too.
    ASSERT_NO_FATAL_FAILURE(Enter(std::string("break ") + LOOP_MODEL + ":5"));
    ASSERT_NO_FATAL_FAILURE(Enter("continue"));
    ASSERT_TRUE(WaitForCount("Breakpoint 2, APP.ADD, line 3", 1));
    ASSERT_NO_FATAL_FAILURE(Enter(""));
    ASSERT_TRUE(WaitForCount("Breakpoint 2, APP.ADD, line 3", 2));
    ASSERT_NO_FATAL_FAILURE(Enter("print n"));
    ASSERT_TRUE(m_terminal->WaitFor("N NUMBER(10, 0) = 4"));
}

TEST_F(ZdbTerminalHabits, CtrlCGivesUpAnAttachThatKeepsTrying) {
    const ClosedPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    const std::string port = std::to_string(refusing.Port());
    m_terminal->Type("attach 127.0.0.1:" + port);
    m_terminal->Press("Enter");
    ASSERT_TRUE(m_terminal->WaitForLineTaken());
    ASSERT_TRUE(m_terminal->WaitFor("Nothing listens on 127.0.0.1 port " + port +
                                    " yet; trying again for 15000 ms (Ctrl-C gives up)."));
    m_terminal->Press("C-c");
    ASSERT_TRUE(m_terminal->WaitFor("Gave up attaching to 127.0.0.1 port " + port + "."));
    ASSERT_TRUE(PromptIsLast());
    // The debuggee it had stays.
    ASSERT_NO_FATAL_FAILURE(Enter("info"));
    ASSERT_TRUE(m_terminal->WaitFor("connection    accepted on 127.0.0.1 port"));
}

}  // namespace
}  // namespace zjdwp::test
