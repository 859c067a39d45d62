// zdb at a terminal against zsim, with what a person may type or paste that a line editor can choke on: lines
// of many thousand characters and bytes that are not UTF-8. zdb runs under valgrind, which sees inside the
// line editor (libedit is not built with the sanitizers); a sanitizer's build runs zdb bare, as valgrind
// cannot run beside a sanitizer.
#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/zdb/zdb_driver.h"

namespace zjdwp::test {
namespace {

// What the prompt takes at most; a longer line is refused whole.
constexpr size_t kMostCharacters = 65536;

class ZdbTerminalChecked : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZDB_TMUX).empty()) GTEST_SKIP() << "no tmux (scripts/setup.sh installs it)";
        uint16_t port = 0;
        std::string error;
        m_zsim = ListeningZsim(&port, &error);
        ASSERT_TRUE(m_zsim) << error;
        std::string command = std::string(ZDB_PROGRAM) + " --history " + m_folder.File("history") +
                              " attach 127.0.0.1:" + std::to_string(port);
        if (Checked())
            command = std::string(ZDB_VALGRIND) + " --leak-check=no --log-file=" + m_folder.File("valgrind") +
                      " " + command;
        m_terminal = std::make_unique<TmuxTerminal>(command);
        ASSERT_TRUE(m_terminal->Started());
        ASSERT_TRUE(m_terminal->WaitFor("The debuggee waits at its start"));
        ASSERT_TRUE(PromptIsLast());
    }

    void TearDown() override {
        m_terminal.reset();
        if (m_zsim) {
            m_zsim->Kill();
            m_zsim->WaitFor(kZdbBound);
        }
    }

    static bool Checked() { return std::string(ZDB_VALGRIND).size() > 0; }

    ::testing::AssertionResult PromptIsLast() {
        return m_terminal->WaitUntil([](const std::string& screen) { return LastLine(screen) == "(zdb)"; },
                                     "the prompt on the last line");
    }

    void Enter(const std::string& line) {
        m_terminal->Type(line);
        m_terminal->Press("Enter");
    }

    // Quits zdb and reads what valgrind found in it.
    void QuitAndCheck() {
        Enter("quit");
        ASSERT_TRUE(m_terminal->WaitFor("Detached; the debuggee runs on."));
        if (!Checked()) return;
        const std::string log = m_folder.File("valgrind");
        ASSERT_TRUE(m_terminal->WaitUntil(
            [&](const std::string&) { return ReadFile(log).find("ERROR SUMMARY:") != std::string::npos; },
            "valgrind's summary in its log"));
        EXPECT_NE(ReadFile(log).find("ERROR SUMMARY: 0 errors"), std::string::npos) << ReadFile(log);
    }

    ScratchFolder m_folder;
    std::unique_ptr<platform::Process> m_zsim;
    std::unique_ptr<TmuxTerminal> m_terminal;
};

TEST_F(ZdbTerminalChecked, LongLinesTypedOrPastedAreTakenOrRefusedWhole) {
    // Typed in bursts of a thousand, as a terminal hands a long paste over.
    const std::string thousand(1000, 'x');
    m_terminal->Type("help ");
    for (int i = 0; i < 30; ++i) m_terminal->Type(thousand);
    m_terminal->Press("Enter");
    ASSERT_TRUE(m_terminal->WaitFor("(help lists them)."));
    ASSERT_TRUE(PromptIsLast());
    const std::string whole = "There is no command " + std::string(30000, 'x') + " (help lists them).";
    EXPECT_NE(m_terminal->Scrollback().find(whole), std::string::npos);

    // 100 KB in one paste: more than the prompt takes, so nothing of it runs.
    m_terminal->Paste("help " + std::string(100 * 1024, 'y'));
    m_terminal->Press("Enter");
    ASSERT_TRUE(m_terminal->WaitFor("zdb takes lines of up to " + std::to_string(kMostCharacters) +
                                    " characters at the prompt"));
    ASSERT_TRUE(PromptIsLast());
    EXPECT_EQ(m_terminal->Scrollback().find("There is no command y"), std::string::npos);

    // The line as long as the prompt takes is still a command.
    m_terminal->Paste("help " + std::string(kMostCharacters - 5, 'z'));
    m_terminal->Press("Enter");
    ASSERT_TRUE(m_terminal->WaitFor("(help lists them)."));
    EXPECT_NE(m_terminal->Scrollback().find(std::string(kMostCharacters - 5, 'z') + " (help lists them)."),
              std::string::npos);

    // The prompt goes on as before.
    Enter("info");
    ASSERT_TRUE(m_terminal->WaitFor("connection    attached to 127.0.0.1"));
    QuitAndCheck();
}

TEST_F(ZdbTerminalChecked, BytesThatAreNotUtf8AreRefusedAndOtherLettersTaken) {
    Enter("tbreak APP.SHOP:13");
    Enter("continue");
    ASSERT_TRUE(m_terminal->WaitFor("Temporary breakpoint 1, APP.SHOP.BOOK, line 13"));
    ASSERT_TRUE(PromptIsLast());
    struct Case {
        const char* typed;
        const char* shown;  // the line as the prompt showed it: each such byte by a code of its own
        const char* said;
    };
    const Case cases[] = {
        {"set customer = \"B\xff\xfeob\"", "(zdb) set customer = \"B\\U+DCFF\\U+DCFEob\"",
         "The line holds bytes that are not UTF-8 text (after \"set customer = \"B\")"},
        // A character begun and never finished (shown once the next key comes).
        {"print customer\xc3", "(zdb) print customer\\U+DCC3", "(after \"print customer\")"},
    };
    for (const Case& row : cases) {
        Enter(row.typed);
        ASSERT_TRUE(m_terminal->WaitFor(row.said));
        EXPECT_TRUE(InOrder(m_terminal->Screen(), {std::string(row.shown) + "\n", row.said}));
        ASSERT_TRUE(PromptIsLast());
    }
    Enter("print customer");
    ASSERT_TRUE(m_terminal->WaitFor("CUSTOMER VARCHAR2(30) = \"Ada\""));
    Enter("set customer = \"Zo\xc3\xab\"");
    ASSERT_TRUE(m_terminal->WaitFor("CUSTOMER VARCHAR2(30) = \"Zo\xc3\xab\""));
    QuitAndCheck();
}

}  // namespace
}  // namespace zjdwp::test
