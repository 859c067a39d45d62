#include "platform/word_wait.h"

#include <windows.h>

namespace zjdwp::platform {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "a word waited on by its address");

void WaitWhileWord(const std::atomic<uint32_t>* word, uint32_t seen) {
    // Compares the word with `seen` itself; a wake-up or a changed word returns.
    (void)::WaitOnAddress(const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(word)), &seen, sizeof seen,
                          INFINITE);
}

void WakeWordWaiter(const std::atomic<uint32_t>* word) {
    ::WakeByAddressSingle(const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(word)));
}

}  // namespace zjdwp::platform
