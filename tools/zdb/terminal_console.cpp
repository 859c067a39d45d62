// The console of a person at a terminal. With libedit: line editing, history kept in a file across runs,
// Tab completion, and notices printed above the prompt with the line being typed drawn again below them.
// Without it: plain lines.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "tools/zdb/console.h"
#include "tools/zdb/text.h"

#ifdef ZDB_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace zdb {
namespace {

#ifdef ZDB_HAVE_LIBEDIT

constexpr int kHistoryLines = 1000;

class EditLineConsole : public Console {
  public:
    EditLineConsole(Inbox& inbox, Completer completer, std::string historyFile)
        : m_inbox(inbox), m_completer(std::move(completer)), m_historyFile(std::move(historyFile)) {
        s_active = this;
        // Ctrl-C is zdb's: it suspends the debuggee at a wait and drops the line at the prompt.
        rl_catch_signals = 0;
        rl_attempted_completion_function = &EditLineConsole::Complete;
        using_history();
        stifle_history(kHistoryLines);
        if (!m_historyFile.empty()) read_history(m_historyFile.c_str());
    }
    ~EditLineConsole() override { s_active = nullptr; }

    std::optional<std::string> ReadLine(const std::string& prompt) override {
        ShowNotices(m_inbox);
        m_done = false;
        m_line.reset();
        Interrupts& interrupts = Interrupts::Instance();
        interrupts.Clear();
        rl_callback_handler_install(prompt.c_str(), &EditLineConsole::OnLine);
        while (!m_done) {
            const int ready =
                WaitReadable({STDIN_FILENO, m_inbox.WakeDescriptor(), interrupts.Descriptor()}, -1);
            if (ready == 0) {
                rl_callback_read_char();
            } else if (ready == 1) {
                // Above the prompt: clear the line, print, draw the prompt and what was typed again.
                std::fputs("\r\033[K", stdout);
                std::fflush(stdout);
                ShowNotices(m_inbox);
                rl_forced_update_display();
            } else if (ready == 2 && interrupts.Take()) {
                // A new handler starts an empty line (libedit's rl_replace_line keeps the line when given an
                // empty one).
                rl_callback_handler_remove();
                std::fputs("^C\n", stdout);
                std::fflush(stdout);
                rl_callback_handler_install(prompt.c_str(), &EditLineConsole::OnLine);
            }
        }
        rl_callback_handler_remove();
        if (!m_line) {
            // Ctrl-D on an empty line: written over its echo as the command it stands for.
            std::fputs(("\r" + prompt + "quit\n").c_str(), stdout);
            std::fflush(stdout);
            return std::nullopt;
        }
        const std::string line = *m_line;
        if (!Trim(line).empty()) {
            add_history(line.c_str());
            if (!m_historyFile.empty()) write_history(m_historyFile.c_str());
        }
        return line;
    }
    bool Interactive() const override { return true; }

  private:
    static void OnLine(char* line) {
        EditLineConsole* self = s_active;
        if (line) {
            self->m_line = std::string(line);
            std::free(line);
        }
        self->m_done = true;
        rl_callback_handler_remove();
    }

    static char* NextCandidate(const char* /*text*/, int state) {
        EditLineConsole* self = s_active;
        if (state == 0) self->m_next = 0;
        if (self->m_next >= self->m_candidates.size()) return nullptr;
        return strdup(self->m_candidates[self->m_next++].c_str());
    }

    static char** Complete(const char* text, int start, int /*end*/) {
        EditLineConsole* self = s_active;
        rl_attempted_completion_over = 1;
        const std::string before(rl_line_buffer, static_cast<size_t>(start));
        self->m_candidates = self->m_completer(before, text);
        // "APP.SHOP:" goes on with the line's number, not with a blank.
        bool open = !self->m_candidates.empty();
        for (const std::string& candidate : self->m_candidates)
            if (candidate.empty() || candidate.back() != ':') open = false;
        rl_completion_append_character = open ? '\0' : ' ';
        if (self->m_candidates.empty()) return nullptr;
        return rl_completion_matches(text, &EditLineConsole::NextCandidate);
    }

    static EditLineConsole* s_active;

    Inbox& m_inbox;
    Completer m_completer;
    std::string m_historyFile;
    bool m_done = false;
    std::optional<std::string> m_line;
    std::vector<std::string> m_candidates;
    size_t m_next = 0;
};

EditLineConsole* EditLineConsole::s_active = nullptr;

#endif

// Lines as the terminal's own line discipline edits them; notices print on lines of their own.
class PlainConsole : public Console {
  public:
    explicit PlainConsole(Inbox& inbox) : m_inbox(inbox) {}

    std::optional<std::string> ReadLine(const std::string& prompt) override {
        ShowNotices(m_inbox);
        Interrupts& interrupts = Interrupts::Instance();
        interrupts.Clear();
        std::cout << prompt << std::flush;
        for (;;) {
            const size_t newline = m_pending.find('\n');
            if (newline != std::string::npos) {
                std::string line = m_pending.substr(0, newline);
                m_pending.erase(0, newline + 1);
                return line;
            }
            const int ready =
                WaitReadable({STDIN_FILENO, m_inbox.WakeDescriptor(), interrupts.Descriptor()}, -1);
            if (ready == 0) {
                char bytes[1024];
                const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
                if (got <= 0) {
                    std::cout << "\n" << std::flush;
                    return std::nullopt;
                }
                m_pending.append(bytes, static_cast<size_t>(got));
            } else if (ready == 1) {
                std::cout << "\n";
                ShowNotices(m_inbox);
                std::cout << prompt << std::flush;
            } else if (ready == 2 && interrupts.Take()) {
                m_pending.clear();
                std::cout << "\n" << prompt << std::flush;
            }
        }
    }
    bool Interactive() const override { return true; }

  private:
    Inbox& m_inbox;
    std::string m_pending;
};

}  // namespace

std::unique_ptr<Console> Console::ForTerminal(Inbox& inbox, Completer completer,
                                              const std::string& historyFile) {
    // A terminal that cannot move its cursor gets plain lines.
    const char* terminal = std::getenv("TERM");
    if (!terminal || std::strcmp(terminal, "dumb") == 0) return std::make_unique<PlainConsole>(inbox);
#ifdef ZDB_HAVE_LIBEDIT
    return std::make_unique<EditLineConsole>(inbox, std::move(completer), historyFile);
#else
    (void)completer;
    (void)historyFile;
    return std::make_unique<PlainConsole>(inbox);
#endif
}

}  // namespace zdb
