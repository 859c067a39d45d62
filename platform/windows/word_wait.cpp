// Windows: a few lock-and-condition pairs of kernel32 (no other DLL), each shared by the words whose
// addresses fall in it. A waiter compares its word under its pair's lock and sleeps on the condition; a waker,
// having changed the word, takes the same lock and wakes every sleeper of the pair, each of which looks at its
// own word again. A wake-up for a word that is gone only takes a lock that lives as long as the process.
#include "platform/word_wait.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace zjdwp::platform {

namespace {

struct Sleepers {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE woken = CONDITION_VARIABLE_INIT;
};

constexpr size_t kPairs = 64;
Sleepers g_sleepers[kPairs];

Sleepers& SleepersOf(const void* word) {
    // The low bits of an address are mostly the same (alignment): those above them pick the pair.
    return g_sleepers[(reinterpret_cast<uintptr_t>(word) >> 4) % kPairs];
}

}  // namespace

void WaitWhileWord(const std::atomic<uint32_t>* word, uint32_t seen) {
    Sleepers& sleepers = SleepersOf(word);
    AcquireSRWLockExclusive(&sleepers.lock);
    // Relaxed: the caller reads the word again, with its own order, once this returns.
    if (word->load(std::memory_order_relaxed) == seen)
        (void)SleepConditionVariableSRW(&sleepers.woken, &sleepers.lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&sleepers.lock);
}

void WakeWordWaiter(const std::atomic<uint32_t>* word) {
    Sleepers& sleepers = SleepersOf(word);
    // Taking the lock orders this after a sleeper's comparison: it either saw the changed word or sleeps.
    AcquireSRWLockExclusive(&sleepers.lock);
    ReleaseSRWLockExclusive(&sleepers.lock);
    WakeAllConditionVariable(&sleepers.woken);
}

}  // namespace zjdwp::platform
