// Flags as self-pipes: a byte written sets one, reading them all clears it, poll waits on several.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <zjdwp/host/system.h>

#include <atomic>
#include <cerrno>

namespace zjdwp::host::system {

struct WakeFlag::Handles {
    // The read end comes first, then the write end; -1 when there is no pipe.
    int ends[2] = {-1, -1};
};

WakeFlag::WakeFlag() : m_handles(std::make_unique<Handles>()) {
    // Neither end blocks: Take must stop once the pipe is empty, and Set must not hang in a signal
    // handler when it is full.
    if (::pipe2(m_handles->ends, O_CLOEXEC | O_NONBLOCK) != 0) m_handles->ends[0] = m_handles->ends[1] = -1;
}

WakeFlag::~WakeFlag() {
    for (int end : m_handles->ends)
        if (end >= 0) ::close(end);
}

void WakeFlag::Set() {
    const int saved = errno;  // safe in a signal handler
    const char byte = 1;
    // A failed write to a full pipe loses nothing, because the flag is set already.
    if (m_handles->ends[1] >= 0) (void)!::write(m_handles->ends[1], &byte, 1);
    errno = saved;
}

// Several Sets before one Take count as one.
bool WakeFlag::Take() {
    char bytes[64];
    bool set = false;
    while (::read(m_handles->ends[0], bytes, sizeof bytes) > 0) set = true;
    return set;
}

// Returns the index of the first ready flag, flags.size() for input, or -1 on timeout or failure.
// The flag stays set until Take. A negative limit waits without end.
int WaitForAny(const std::vector<const WakeFlag*>& flags, std::chrono::milliseconds limit, bool orInput) {
    std::vector<pollfd> polled;
    for (const WakeFlag* flag : flags) polled.push_back(pollfd{flag->Own().ends[0], POLLIN, 0});
    if (orInput) polled.push_back(pollfd{STDIN_FILENO, POLLIN, 0});
    const int timeout = limit.count() < 0 ? -1 : static_cast<int>(limit.count());
    for (;;) {
        const int ready = ::poll(polled.data(), polled.size(), timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        for (size_t i = 0; i < polled.size(); ++i)
            if (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) return static_cast<int>(i);
        return -1;
    }
}

namespace {

std::atomic<WakeFlag*> g_interrupted{nullptr};

void OnInterrupt(int) {
    if (WakeFlag* flag = g_interrupted.load()) flag->Set();
}

}  // namespace

void RouteInterrupts(WakeFlag* flag) {
    // Stored before the handler is installed, so the first interrupt finds its flag.
    g_interrupted.store(flag);
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Interrupted reads resume, but poll does not, hence the EINTR loop above.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

// Writing to a closed pipe then fails with EPIPE instead of ending the process.
void IgnoreBrokenPipes() {
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace zjdwp::host::system
