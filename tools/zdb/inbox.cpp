/*
 * Lets one thread wait for notices and Ctrl-C together by giving both a pipe that poll can watch.
 * Post queues a notice and writes a byte; the SIGINT handler only writes a byte. The waiting
 * thread learns from WaitReadable which came, then empties that pipe through TakeAll or Take.
 */
#include "tools/zdb/inbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zdb {
namespace {

void MakePipe(int* ends) {
    // Non-blocking, so that draining stops at an empty pipe and a writer never hangs on a full
    // one, which is readable anyway.
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) ends[0] = ends[1] = -1;
}

void Drain(int descriptor) {
    char bytes[256];
    while (read(descriptor, bytes, sizeof bytes) > 0) {
    }
}

int g_interruptWriter = -1;

void OnInterrupt(int) {
    // The handler may interrupt code about to read errno, so it puts the old value back.
    const int saved = errno;
    const char byte = 'i';
    if (g_interruptWriter >= 0) (void)!write(g_interruptWriter, &byte, 1);
    errno = saved;
}

}  // namespace

Inbox::Inbox() {
    MakePipe(m_pipe);
}

Inbox::~Inbox() {
    for (int end : m_pipe)
        if (end >= 0) close(end);
}

void Inbox::Post(Notice::Kind kind, std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notices.push_back(Notice{kind, std::move(text)});
    const char byte = 'n';
    (void)!write(m_pipe[1], &byte, 1);
}

std::vector<Notice> Inbox::TakeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drained under the lock that Post holds, so no byte is lost for a notice still queued.
    Drain(m_pipe[0]);
    std::vector<Notice> taken;
    taken.swap(m_notices);
    return taken;
}

Interrupts& Interrupts::Instance() {
    static Interrupts interrupts;
    return interrupts;
}

Interrupts::Interrupts() {
    MakePipe(m_pipe);
    g_interruptWriter = m_pipe[1];
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

void Interrupts::Clear() {
    Drain(m_pipe[0]);
}

bool Interrupts::Take() {
    char bytes[64];
    bool came = false;
    while (read(m_pipe[0], bytes, sizeof bytes) > 0) came = true;
    return came;
}

int WaitReadable(const std::vector<int>& descriptors, int limitMs) {
    std::vector<pollfd> polled;
    for (int descriptor : descriptors) polled.push_back(pollfd{descriptor, POLLIN, 0});
    for (;;) {
        const int ready = poll(polled.data(), polled.size(), limitMs);
        // A signal that breaks off poll starts the wait again with the full limit.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        for (size_t i = 0; i < polled.size(); ++i)
            if (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) return static_cast<int>(i);
        return -1;
    }
}

}  // namespace zdb
