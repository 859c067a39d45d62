// Launches that fail, as POSIX runs programs: a program that is not there, one that ends before it
// connects, and one that never connects, whose whole process group ends with the launch.
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "tests/host/host_session.h"
#include "tests/support/process_group.h"

namespace zjdwp::test {
namespace {

struct LaunchCase {
    const char* what;
    std::vector<std::string> argv;
    host::ReachError::What why;
    const char* sentence;
};

TEST(HostLaunch, SaysWhyALaunchedProgramDidNotConnect) {
    const LaunchCase cases[] = {
        {"no such program",
         {"/nonexistent/debuggee"},
         host::ReachError::What::CannotStart,
         "cannot start /nonexistent/debuggee: No such file or directory"},
        {"it ends first",
         {"sh", "-c", "echo no agent here >&2; exit 4"},
         host::ReachError::What::ProgramEnded,
         "sh ended (exit code 4) before it connected: no agent here"},
    };
    for (const LaunchCase& test : cases) {
        host::LaunchSettings settings;
        settings.argv = test.argv;
        host::ReachError error;
        EXPECT_FALSE(host::Debuggee::Launch(settings, nullptr, &error)) << test.what;
        EXPECT_EQ(error.what, test.why) << test.what;
        EXPECT_EQ(error.Sentence(), test.sentence) << test.what;
    }
}

TEST(HostLaunch, AProgramThatNeverConnectsEndsWithItsWholeGroup) {
    // The shell tells its process ID, its group's, and leaves a child that holds its output.
    std::mutex mutex;
    std::string printed;
    host::LaunchSettings settings;
    settings.argv = {"sh", "-c", "echo $$; sleep 600 & wait"};
    settings.timeout = std::chrono::milliseconds(1000);
    settings.output = [&](host::ChildProcess::Stream, const std::string& text) {
        std::lock_guard<std::mutex> hold(mutex);
        printed += text;
    };
    auto launched = std::async(std::launch::async, [&] {
        host::ReachError error;
        host::Debuggee::Launch(settings, nullptr, &error);
        return error;
    });
    ASSERT_EQ(launched.wait_for(kHostBound), std::future_status::ready)
        << "the launch waits for its grandchild";
    const host::ReachError error = launched.get();
    EXPECT_EQ(error.what, host::ReachError::What::NotConnected);
    EXPECT_EQ(error.Sentence(), "sh did not connect to " + error.endpoint + " within 1000 ms");
    std::lock_guard<std::mutex> hold(mutex);
    const pid_t group = static_cast<pid_t>(std::stol(printed));
    EXPECT_TRUE(GroupEnds(group, kHostBound)) << "a process of the group is left behind";
}

}  // namespace
}  // namespace zjdwp::test
