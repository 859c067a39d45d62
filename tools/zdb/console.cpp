/*
 * Reads script lines for the debugger, echoing each after the prompt, and holds the printing that
 * every console shares, including the notices other threads left in the inbox.
 */
#include "tools/zdb/console.h"

#include <iostream>

namespace zdb {
namespace {

class ScriptConsole : public Console {
  public:
    ScriptConsole(Inbox& inbox, std::unique_ptr<std::istream> owned, std::istream& in)
        : m_inbox(inbox), m_owned(std::move(owned)), m_in(in) {}

    std::optional<std::string> ReadLine(const std::string& prompt) override {
        ShowNotices(m_inbox);
        // Forgets a Ctrl-C from before this command, so that a wait the command starts sees only
        // later ones.
        Interrupts::Instance().Clear();
        std::string line;
        if (!std::getline(m_in, line)) return std::nullopt;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Print(prompt + line);
        return line;
    }
    bool Interactive() const override { return false; }

  private:
    Inbox& m_inbox;
    // Null when the stream belongs to someone else, as std::cin does; otherwise it keeps m_in
    // valid.
    std::unique_ptr<std::istream> m_owned;
    std::istream& m_in;
};

}  // namespace

void Console::Print(const std::string& text) {
    std::cout << text << "\n" << std::flush;
}

void Console::Error(const std::string& text) {
    // Flushes standard output first, so the error appears after what was printed before it.
    std::cout << std::flush;
    std::cerr << text << "\n" << std::flush;
}

bool Console::ShowNotices(Inbox& inbox) {
    bool ended = false;
    for (const Notice& notice : inbox.TakeAll()) {
        // A quiet step's stop says nothing: its command tells where it ended.
        if (!notice.text.empty() || notice.kind == Notice::Kind::Info) Print(notice.text);
        if (notice.kind != Notice::Kind::Info) ended = true;
    }
    return ended;
}

std::unique_ptr<Console> Console::ForScript(Inbox& inbox, std::unique_ptr<std::istream> owned,
                                            std::istream& in) {
    return std::make_unique<ScriptConsole>(inbox, std::move(owned), in);
}

}  // namespace zdb
