// Flags as manual-reset events, whose state is the flag's: a wait sees several at once, and a set that
// comes while the flag is taken is kept, not lost. Ctrl-C comes through the console's control handler, on a
// thread of its own.
#include <windows.h>

#include <zjdwp/host/system.h>

#include <atomic>
#include <mutex>

namespace zjdwp::host::system {

struct WakeFlag::Handles {
    HANDLE event = nullptr;
    std::mutex mutex;  // a set and a take never interleave
};

WakeFlag::WakeFlag() : m_handles(std::make_unique<Handles>()) {
    m_handles->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

WakeFlag::~WakeFlag() {
    if (m_handles->event) ::CloseHandle(m_handles->event);
}

void WakeFlag::Set() {
    std::lock_guard<std::mutex> hold(m_handles->mutex);
    ::SetEvent(m_handles->event);
}

bool WakeFlag::Take() {
    std::lock_guard<std::mutex> hold(m_handles->mutex);
    const bool set = ::WaitForSingleObject(m_handles->event, 0) == WAIT_OBJECT_0;
    ::ResetEvent(m_handles->event);
    return set;
}

int WaitForAny(const std::vector<const WakeFlag*>& flags, std::chrono::milliseconds limit, bool orInput) {
    std::vector<HANDLE> handles;
    for (const WakeFlag* flag : flags) handles.push_back(flag->Own().event);
    DWORD timeout = limit.count() < 0 ? INFINITE : static_cast<DWORD>(limit.count());
    if (orInput) {
        // A console's handle is signalled while it holds input; a pipe or a file cannot be waited on and
        // is ready at once (a read then waits for its bytes).
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        if (::GetConsoleMode(input, &mode))
            handles.push_back(input);
        else
            timeout = 0;
    }
    if (handles.empty()) return orInput && timeout == 0 ? static_cast<int>(flags.size()) : -1;
    const DWORD ready =
        ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
    if (ready < WAIT_OBJECT_0 + handles.size()) return static_cast<int>(ready - WAIT_OBJECT_0);
    if (ready == WAIT_TIMEOUT && orInput && timeout == 0) return static_cast<int>(flags.size());
    return -1;
}

namespace {

std::atomic<WakeFlag*> g_interrupted{nullptr};

BOOL WINAPI OnControl(DWORD event) {
    if (event != CTRL_C_EVENT) return FALSE;  // Ctrl-Break, closing the window: the process ends
    if (WakeFlag* flag = g_interrupted.load()) flag->Set();
    return TRUE;
}

}  // namespace

void RouteInterrupts(WakeFlag* flag) {
    g_interrupted.store(flag);
    ::SetConsoleCtrlHandler(&OnControl, TRUE);
}

void IgnoreBrokenPipes() {
    // A write to a closed pipe or socket fails with an error on Windows; nothing ends the process.
}

}  // namespace zjdwp::host::system
