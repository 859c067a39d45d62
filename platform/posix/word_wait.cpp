#include "platform/word_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace zjdwp::platform {

// The futex is the word itself: an atomic of 32 bits is its value and nothing else.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "a futex word");

namespace {
long Futex(const std::atomic<uint32_t>* word, int operation, uint32_t value) {
    // The kernel compares the word with `value` itself (FUTEX_WAIT) or only looks at its address
    // (FUTEX_WAKE); a private futex belongs to this process.
    return ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(word), operation | FUTEX_PRIVATE_FLAG,
                     value, nullptr, nullptr, 0);
}
}  // namespace

void WaitWhileWord(const std::atomic<uint32_t>* word, uint32_t seen) {
    // EAGAIN (the word changed) and EINTR both return: the caller looks at the word again.
    (void)Futex(word, FUTEX_WAIT, seen);
}

void WakeWordWaiter(const std::atomic<uint32_t>* word) {
    (void)Futex(word, FUTEX_WAKE, 1);
}

}  // namespace zjdwp::platform
