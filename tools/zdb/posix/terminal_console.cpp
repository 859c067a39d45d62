// The console of a person at a terminal. With libedit: line editing, history kept in a file across runs,
// Tab completion, and notices printed above the prompt with the line being typed drawn again below them.
// Without it: plain lines.
//
// libedit reads through zdb's own character function (el_wgets with EL_GETCFN): it waits on the keyboard,
// the notices and Ctrl-C at once, and decodes the keyboard's UTF-8 itself. Whatever else wakes it arrives
// in libedit as one of zdb's own keys, bound to zdb's editor functions.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "tools/zdb/console.h"
#include "tools/zdb/text.h"

#ifdef ZDB_HAVE_LIBEDIT
#include <histedit.h>
#include <langinfo.h>
#endif

namespace zdb {
namespace {

// What ended a wait of the console: the notices, Ctrl-C or the keyboard.
constexpr int kNotices = 0;
constexpr int kInterrupt = 1;
constexpr int kInput = 2;

#ifdef ZDB_HAVE_LIBEDIT

constexpr int kHistoryLines = 1000;
// The longest line the prompt takes: room for a LONG RAW value in hexadecimal and its command. What is
// typed beyond it is dropped, and the line refused; a script takes longer ones.
constexpr size_t kMostCharacters = 65536;
constexpr size_t kReadBytes = 4096;

// zdb's own keys. The keyboard never yields them: the decoder drops C1 control characters.
constexpr wchar_t kNoticesKey = 0x91;    // notices are waiting: clear the line for them
constexpr wchar_t kRedrawKey = 0x92;     // print above the cleared line, then draw it again
constexpr wchar_t kInterruptKey = 0x93;  // Ctrl-C: drop the line

// A byte that is no part of UTF-8 text stands in the line as the lone surrogate U+DC00 + byte, so that the
// line comes back with the bytes as they were typed.
constexpr wchar_t kEscapedByte = 0xDC00;

bool IsEscapedByte(wchar_t c) {
    return c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF;
}

// The keyboard's bytes as characters.
class KeyboardText {
  public:
    void Append(const char* bytes, size_t count) {
        m_bytes.erase(0, m_next);
        m_next = 0;
        m_bytes.append(bytes, count);
    }

    // The next character; false when the bytes so far end inside one (or there are none). `ended`: no
    // more bytes follow, so an unfinished character is taken byte by byte.
    bool Next(wchar_t* out, bool ended) {
        while (m_next < m_bytes.size()) {
            uint32_t code = 0;
            const int length = Utf8CharacterAt(m_bytes, m_next, &code);
            if (length < 0 && !ended) return false;
            if (length <= 0) {
                *out = static_cast<wchar_t>(kEscapedByte + static_cast<unsigned char>(m_bytes[m_next++]));
                return true;
            }
            m_next += static_cast<size_t>(length);
            if (code >= 0x80 && code < 0xA0) continue;  // C1 controls: no keyboard sends them
            *out = static_cast<wchar_t>(code);
            return true;
        }
        return false;
    }

  private:
    std::string m_bytes;
    size_t m_next = 0;
};

// The line as typed: UTF-8, with escaped bytes as they came.
std::string TypedText(const wchar_t* text, size_t length) {
    std::string typed;
    for (size_t i = 0; i < length; ++i) {
        if (IsEscapedByte(text[i])) {
            typed += static_cast<char>(text[i] - kEscapedByte);
        } else {
            const wchar_t one[2] = {text[i], 0};
            typed += Utf8(one);
        }
    }
    return typed;
}

// libedit draws and reads wide characters through the C library's character type: UTF-8, as zdb's text.
void UseUtf8Characters() {
    if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

class EditLineConsole : public Console {
  public:
    EditLineConsole(Inbox& inbox, Completer completer, std::string historyFile)
        : m_inbox(inbox), m_completer(std::move(completer)), m_historyFile(std::move(historyFile)) {
        UseUtf8Characters();
        HistEventW event;
        m_history = history_winit();
        history_w(m_history, &event, H_SETSIZE, kHistoryLines);
        if (!m_historyFile.empty()) history_w(m_history, &event, H_LOAD, m_historyFile.c_str());

        m_editor = el_init("zdb", stdin, stdout, stderr);
        el_wset(m_editor, EL_CLIENTDATA, this);
        el_wset(m_editor, EL_EDITOR, L"emacs");
        el_wset(m_editor, EL_PROMPT, &EditLineConsole::Prompt);
        el_wset(m_editor, EL_HIST, history_w, m_history);
        el_wset(m_editor, EL_GETCFN, &EditLineConsole::ReadCharacter);
        // Letters beyond ASCII are typed, never meta keys.
        for (wchar_t c = 0xA0; c <= 0xFF; ++c) {
            const wchar_t key[2] = {c, 0};
            el_wset(m_editor, EL_BIND, key, L"ed-insert", nullptr);
        }
        static const wchar_t* const kKeys[][2] = {
            {L"^R", L"em-inc-search-prev"}, {L"\\e[1~", L"ed-move-to-beg"},
            {L"\\e[H", L"ed-move-to-beg"},  {L"\\e[4~", L"ed-move-to-end"},
            {L"\\e[F", L"ed-move-to-end"},  {L"\\e[3~", L"ed-delete-next-char"},
            {L"\\e[1;5C", L"em-next-word"}, {L"\\e[1;5D", L"ed-prev-word"},
        };
        for (const auto& key : kKeys) el_wset(m_editor, EL_BIND, key[0], key[1], nullptr);
        // The person's own ~/.editrc, then the keys that must stay zdb's (in both of vi's maps too).
        el_source(m_editor, nullptr);
        Bind(L"zdb-complete", L"complete the word", &EditLineConsole::OnComplete, L"^I");
        Bind(L"zdb-notices", L"make room for notices", &EditLineConsole::OnNotices, {kNoticesKey, 0});
        Bind(L"zdb-redraw", L"print notices, draw the line", &EditLineConsole::OnRedraw, {kRedrawKey, 0});
        Bind(L"zdb-interrupt", L"drop the line", &EditLineConsole::OnInterrupt, {kInterruptKey, 0});
    }

    ~EditLineConsole() override {
        el_end(m_editor);
        history_wend(m_history);
    }

    std::optional<std::string> ReadLine(const std::string& prompt) override {
        m_prompt = Wide(prompt);
        // The terminal may have changed its size since the last line.
        el_resize(m_editor);
        for (;;) {
            ShowNotices(m_inbox);
            Interrupts::Instance().Clear();
            m_interrupted = false;
            m_tooLong = false;
            int count = 0;
            const wchar_t* read = el_wgets(m_editor, &count);
            if (!read || count <= 0) {
                // Ctrl-D on an empty line: written over its echo as the command it stands for.
                std::fputs(("\r" + prompt + "quit\n").c_str(), stdout);
                std::fflush(stdout);
                return std::nullopt;
            }
            if (m_interrupted) continue;
            size_t length = static_cast<size_t>(count);
            if (length && (read[length - 1] == L'\n' || read[length - 1] == L'\r')) --length;
            if (m_tooLong) {
                Error("zdb takes lines of up to " + std::to_string(kMostCharacters) +
                      " characters at the prompt; that one was longer and was not run (a script run with "
                      "--batch takes longer ones).");
                continue;
            }
            const std::string line = TypedText(read, length);
            if (!Trim(line).empty() && NotUtf8At(line) == std::string::npos) {
                HistEventW event;
                history_w(m_history, &event, H_ENTER, std::wstring(read, length).c_str());
                if (!m_historyFile.empty()) history_w(m_history, &event, H_SAVE, m_historyFile.c_str());
            }
            return line;
        }
    }
    bool Interactive() const override { return true; }

  private:
    using EditorFunction = unsigned char (*)(EditLine*, int);

    void Bind(const wchar_t* name, const wchar_t* help, EditorFunction function, std::wstring key) {
        el_wset(m_editor, EL_ADDFN, name, help, function);
        el_wset(m_editor, EL_BIND, key.c_str(), name, nullptr);
        el_wset(m_editor, EL_BIND, L"-a", key.c_str(), name, nullptr);
    }

    static EditLineConsole* Of(EditLine* editor) {
        void* self = nullptr;
        el_wget(editor, EL_CLIENTDATA, &self);
        return static_cast<EditLineConsole*>(self);
    }

    static wchar_t* Prompt(EditLine* editor) {
        EditLineConsole* self = Of(editor);
        static wchar_t kNone[] = L"";
        return self->m_promptHidden ? kNone : &self->m_prompt[0];
    }

    static int ReadCharacter(EditLine* editor, wchar_t* out) { return Of(editor)->NextCharacter(out); }

    // 1 with the next character, 0 at the end of the input, -1 when it failed.
    int NextCharacter(wchar_t* out) {
        Interrupts& interrupts = Interrupts::Instance();
        for (;;) {
            wchar_t next = 0;
            if (m_keyboard.Next(&next, m_keyboardEnded)) {
                if (next >= 0x20 && next != 0x7F && LineLength() >= kMostCharacters) {
                    m_tooLong = true;
                    continue;
                }
                *out = next;
                return 1;
            }
            if (m_keyboardEnded) return 0;
            const int ready =
                WaitFor({&m_inbox.Flag(), &interrupts.Flag()}, std::chrono::milliseconds(-1), true);
            if (ready == kInput) {
                char bytes[kReadBytes];
                const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
                if (got > 0) {
                    m_keyboard.Append(bytes, static_cast<size_t>(got));
                } else if (got == 0) {
                    m_keyboardEnded = true;
                } else if (errno != EINTR && errno != EAGAIN) {
                    return -1;
                }
            } else if (ready == kNotices) {
                *out = kNoticesKey;
                return 1;
            } else if (ready == kInterrupt && interrupts.Take()) {
                *out = kInterruptKey;
                return 1;
            }
        }
    }

    size_t LineLength() const {
        const LineInfoW* line = el_wline(m_editor);
        return static_cast<size_t>(line->lastchar - line->buffer);
    }

    // Takes the line off the screen, prompt and all, and has it drawn again below `above` and the notices.
    unsigned char MakeRoomAbove(std::string above) {
        const LineInfoW* line = el_wline(m_editor);
        m_saved.assign(line->buffer, line->lastchar);
        m_savedCursor = line->cursor - line->buffer;
        m_above = std::move(above);
        el_cursor(m_editor, static_cast<int>(line->lastchar - line->cursor));
        el_wdeletestr(m_editor, static_cast<int>(m_saved.size()));
        m_promptHidden = true;
        const wchar_t redraw[2] = {kRedrawKey, 0};
        el_wpush(m_editor, redraw);
        return CC_REFRESH;
    }

    static unsigned char OnNotices(EditLine* editor, int) { return Of(editor)->MakeRoomAbove(""); }

    static unsigned char OnRedraw(EditLine* editor, int) {
        EditLineConsole* self = Of(editor);
        if (!self->m_above.empty()) self->Print(self->m_above);
        self->ShowNotices(self->m_inbox);
        self->m_promptHidden = false;
        if (!self->m_saved.empty()) {
            el_winsertstr(editor, self->m_saved.c_str());
            el_cursor(editor,
                      static_cast<int>(self->m_savedCursor - static_cast<long>(self->m_saved.size())));
        }
        self->m_saved.clear();
        self->m_above.clear();
        el_wset(editor, EL_REFRESH);
        return CC_NORM;
    }

    static unsigned char OnInterrupt(EditLine* editor, int) {
        EditLineConsole* self = Of(editor);
        self->m_interrupted = true;
        const LineInfoW* line = el_wline(editor);
        el_cursor(editor, static_cast<int>(line->lastchar - line->cursor));
        el_winsertstr(editor, L"^C");
        el_wpush(editor, L"\n");
        return CC_REFRESH;
    }

    static unsigned char OnComplete(EditLine* editor, int) { return Of(editor)->Complete(); }

    unsigned char Complete() {
        const LineInfoW* line = el_wline(m_editor);
        const std::wstring before(line->buffer, line->cursor);
        const size_t blank = before.find_last_of(L" \t");
        const size_t start = blank == std::wstring::npos ? 0 : blank + 1;
        const std::wstring typed = before.substr(start);
        const std::vector<std::string> candidates =
            m_completer(TypedText(before.c_str(), start), TypedText(typed.c_str(), typed.size()));
        if (candidates.empty()) return CC_REFRESH_BEEP;
        // What all candidates share (the completer matches letter case loosely; the candidate's wins).
        std::wstring shared = Wide(candidates[0]);
        for (const std::string& candidate : candidates) {
            const std::wstring wide = Wide(candidate);
            size_t same = 0;
            while (same < shared.size() && same < wide.size() &&
                   towlower(shared[same]) == towlower(wide[same]))
                ++same;
            shared.resize(same);
        }
        if (candidates.size() == 1 && (shared.empty() || shared.back() != L':')) shared += L' ';
        if (shared.size() > typed.size() || (candidates.size() == 1 && shared != typed)) {
            el_wdeletestr(m_editor, static_cast<int>(typed.size()));
            el_winsertstr(m_editor, shared.c_str());
            return CC_REFRESH;
        }
        // Nothing more to add: the choices, above the line.
        std::string choices =
            Utf8(m_prompt.c_str()) + TypedText(line->buffer, line->lastchar - line->buffer) + "\n";
        for (size_t i = 0; i < candidates.size(); ++i) choices += (i ? "  " : "") + candidates[i];
        return MakeRoomAbove(choices);
    }

    Inbox& m_inbox;
    Completer m_completer;
    std::string m_historyFile;
    HistoryW* m_history = nullptr;
    EditLine* m_editor = nullptr;
    std::wstring m_prompt;
    bool m_promptHidden = false;
    KeyboardText m_keyboard;
    bool m_keyboardEnded = false;
    bool m_interrupted = false;
    bool m_tooLong = false;
    std::wstring m_saved;  // the line while notices print above it
    long m_savedCursor = 0;
    std::string m_above;
};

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
                WaitFor({&m_inbox.Flag(), &interrupts.Flag()}, std::chrono::milliseconds(-1), true);
            if (ready == kInput) {
                char bytes[1024];
                const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
                if (got <= 0) {
                    std::cout << "\n" << std::flush;
                    return std::nullopt;
                }
                m_pending.append(bytes, static_cast<size_t>(got));
            } else if (ready == kNotices) {
                std::cout << "\n";
                ShowNotices(m_inbox);
                std::cout << prompt << std::flush;
            } else if (ready == kInterrupt && interrupts.Take()) {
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
