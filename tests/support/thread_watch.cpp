#include "tests/support/thread_watch.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace zjdwp::test {

namespace {

// The state letter of a stat line: the field after the thread's name, which is in parentheses and may hold
// anything, spaces and parentheses included. '?' when the line cannot be read.
char StateOf(const std::string& stat) {
    std::ifstream in(stat);
    std::string line;
    if (!std::getline(in, line)) return '?';
    const size_t name = line.rfind(')');
    if (name == std::string::npos || name + 2 >= line.size()) return '?';
    return line[name + 2];
}

}  // namespace

ThreadWatch ThreadWatch::OfCurrentThread() {
    ThreadWatch watch;
    std::error_code error;
    // A link to "PID/task/TID" of the thread that reads it.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/thread-self", error);
    if (!error) watch.m_stat = "/proc/" + self.generic_string() + "/stat";
    return watch;
}

bool ThreadWatch::WaitUntilAsleep(std::chrono::milliseconds bound) const {
    if (m_stat.empty() || StateOf(m_stat) == '?') return true;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (StateOf(m_stat) != 'S') {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace zjdwp::test
