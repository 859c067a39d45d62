// Waiting for a 32-bit word to change, and waking a thread that waits for that, keyed by the word's address
// (a futex on Linux; on Windows a few lock-and-condition pairs that the words share), so that a thread sleeps
// and is woken without a lock of the caller's, and a wake-up for a word whose memory has meanwhile gone is
// harmless (it wakes nobody, or some waiter that checks its own word again).
//
// The word carries every fact a waiter acts on; these calls only block and wake. A waiter checks the word,
// then calls WaitWhileWord with the value it saw; a thread that changes the word changes it first (an atomic
// write, seen by the waiter through the word's own memory order) and then calls WakeWordWaiter.
#pragma once

#include <atomic>
#include <cstdint>

namespace zjdwp::platform {

// Blocks while the word holds `seen`; returns when it held another value, when woken, or for no reason.
void WaitWhileWord(const std::atomic<uint32_t>* word, uint32_t seen);
// Wakes one thread blocked on the word; the word's memory may be gone by now.
void WakeWordWaiter(const std::atomic<uint32_t>* word);

}  // namespace zjdwp::platform
