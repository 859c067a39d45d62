// The console of a person at a Windows console: lines as the console edits them (its keys, and the history
// of the lines typed so far, kept in memory for the session: Up, Down, F7), UTF-8 both ways, and notices
// printed on lines of their own while a line is being typed. A reader thread waits in the console's own
// line input, so that the person's thread can wait on the notices, Ctrl-C and a finished line at once.
// Winsock before windows.h, as the library's headers include it.
#include <winsock2.h>

#include <windows.h>

#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "tools/zdb/console.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

constexpr int kNotices = 0;
constexpr int kInterrupt = 1;
// The end of input as the console types it: Ctrl-Z at a line's start.
constexpr wchar_t kEndOfInput = 0x1A;
constexpr DWORD kReadCharacters = 4096;

// The lines the reader thread took from the console, until the person's thread takes them.
struct TypedLines {
    std::mutex mutex;
    std::deque<std::string> lines;
    bool ended = false;
    zjdwp::host::system::WakeFlag ready;
};

// Reads the console's lines until its input ends; lives as long as the process, since a read of the console
// cannot be ended from another thread.
void ReadLines(HANDLE input, std::shared_ptr<TypedLines> typed) {
    std::wstring pending;
    wchar_t characters[kReadCharacters];
    for (;;) {
        DWORD read = 0;
        if (!::ReadConsoleW(input, characters, kReadCharacters, &read, nullptr)) break;
        // Ctrl-C ends a read with nothing: the line is dropped, the control handler tells the interrupt.
        if (read == 0) {
            pending.clear();
            continue;
        }
        pending.append(characters, read);
        bool ended = false;
        for (size_t newline; (newline = pending.find(L'\n')) != std::wstring::npos;) {
            std::wstring line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            if (!line.empty() && line[0] == kEndOfInput) {
                ended = true;
                break;
            }
            std::lock_guard<std::mutex> hold(typed->mutex);
            typed->lines.push_back(Utf8(line));
            typed->ready.Set();
        }
        if (ended) break;
    }
    std::lock_guard<std::mutex> hold(typed->mutex);
    typed->ended = true;
    typed->ready.Set();
}

class WindowsConsole : public Console {
  public:
    explicit WindowsConsole(Inbox& inbox) : m_inbox(inbox), m_typed(std::make_shared<TypedLines>()) {
        // zdb's text is UTF-8, as the console then shows it and gives it.
        ::SetConsoleOutputCP(CP_UTF8);
        ::SetConsoleCP(CP_UTF8);
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        if (::GetConsoleMode(input, &mode))
            ::SetConsoleMode(input, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
        std::thread(ReadLines, input, m_typed).detach();
    }

    std::optional<std::string> ReadLine(const std::string& prompt) override {
        ShowNotices(m_inbox);
        Interrupts& interrupts = Interrupts::Instance();
        interrupts.Clear();
        std::cout << prompt << std::flush;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(m_typed->mutex);
                if (!m_typed->lines.empty()) {
                    std::string line = std::move(m_typed->lines.front());
                    m_typed->lines.pop_front();
                    return line;
                }
                if (m_typed->ended) {
                    std::cout << "\n" << std::flush;
                    return std::nullopt;
                }
                m_typed->ready.Take();
            }
            const int ready = WaitFor({&m_inbox.Flag(), &interrupts.Flag(), &m_typed->ready});
            if (ready == kNotices) {
                std::cout << "\n";
                ShowNotices(m_inbox);
                std::cout << prompt << std::flush;
            } else if (ready == kInterrupt && interrupts.Take()) {
                std::cout << "\n" << prompt << std::flush;
            }
        }
    }
    bool Interactive() const override { return true; }

  private:
    Inbox& m_inbox;
    std::shared_ptr<TypedLines> m_typed;
};

}  // namespace

std::unique_ptr<Console> Console::ForTerminal(Inbox& inbox, Completer, const std::string&) {
    return std::make_unique<WindowsConsole>(inbox);
}

}  // namespace zdb
