/*
 * Notices are queued under a mutex and announced by a flag, so that one wait can watch them,
 * Ctrl-C and standard input together.
 */
#include "tools/zdb/inbox.h"

namespace zdb {

void Inbox::Post(Notice::Kind kind, std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notices.push_back(Notice{kind, std::move(text)});
    m_flag.Set();
}

std::vector<Notice> Inbox::TakeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared under the lock that guards the swap: a notice posted later sets the flag again.
    m_flag.Take();
    std::vector<Notice> taken;
    taken.swap(m_notices);
    return taken;
}

Interrupts& Interrupts::Instance() {
    static Interrupts interrupts;
    return interrupts;
}

Interrupts::Interrupts() {
    zjdwp::host::system::RouteInterrupts(&m_flag);
}

int WaitFor(const std::vector<const zjdwp::host::system::WakeFlag*>& flags, std::chrono::milliseconds limit,
            bool orInput) {
    return zjdwp::host::system::WaitForAny(flags, limit, orInput);
}

}  // namespace zdb
