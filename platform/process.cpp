/*
 * Runs one reaper thread per child; the status it records under m_mutex is what WaitFor waits for.
 */
#include "platform/process.h"

#include "platform/launch_channel.h"

namespace zjdwp::platform {

Process::Process(int pid, std::unique_ptr<LaunchChannel> launcher)
    : m_pid(pid), m_launcher(std::move(launcher)) {
    m_reaper = std::thread([this] { Reap(); });
}

Process::~Process() {
    // Without the kill, the join would last as long as the child.
    Kill();
    m_reaper.join();
}

std::optional<ExitStatus> Process::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_ended.wait_for(hold, limit, [this] { return m_status.has_value(); });
    return m_status;
}

}  // namespace zjdwp::platform
