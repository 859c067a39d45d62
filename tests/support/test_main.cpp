// The main of the test programs: GoogleTest's run, and on Windows a wait before the process ends for every
// thread that is still starting.
//
// GoogleTest on Windows starts a thread of its own the first time a thread uses one of its thread-locals (a
// SCOPED_TRACE, a failure): it watches that thread to free its values. A test of a few instructions ends the
// process a moment later, and Wine ends a process badly while one of its threads is still being set up (the
// thread, signalled to end before it has its own state, crashes the process). So the program waits, with a
// bound, until each of its threads has started, which the loader tells every new thread's start through the
// callbacks of the program's thread-local storage.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#endif

namespace {

#if defined(_WIN32)

// Threads of this process that have started and not yet ended, the main thread apart: it starts before the
// callbacks are told anything.
std::atomic<long> g_running{0};

void NTAPI OnThread(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) g_running.fetch_add(1, std::memory_order_acq_rel);
    if (reason == DLL_THREAD_DETACH) g_running.fetch_sub(1, std::memory_order_acq_rel);
}

// Called by the loader on every thread's start and end, between the C runtime's callbacks (.CRT$XLA to
// .CRT$XLZ).
__attribute__((used, section(".CRT$XLY"))) const PIMAGE_TLS_CALLBACK g_onThread = OnThread;

// The threads of this process that the system holds, those still being set up included; -1 when it cannot
// tell.
long ThreadsHeld() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    const DWORD process = GetCurrentProcessId();
    long held = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process) ++held;
    }
    CloseHandle(snapshot);
    return held;
}

// Every thread the system holds has started (or is ending): the main thread and those the callbacks counted.
// A thread that starts counts before it runs anything, so a held thread beyond the count is one still being
// set up, or one that has ended its part and is leaving.
void AwaitStartingThreads() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const long held = ThreadsHeld();
        if (held < 0 || held <= g_running.load(std::memory_order_acquire) + 1) return;
        if (std::chrono::steady_clock::now() > deadline) return;
        Sleep(1);  // the thread being set up needs a processor
    }
}

#else

void AwaitStartingThreads() {}

#endif

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    AwaitStartingThreads();
    return result;
}
