// Launches that fail, as Windows runs programs: a program that is not there, one that ends before it
// connects, and one that never connects, whose whole job (the programs it started too) ends with the
// launch.
#include <gtest/gtest.h>
#include <windows.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "tests/host/host_session.h"

namespace zjdwp::test {
namespace {

// zsim.exe as cmd names it: a full path with the drive.
std::string ZsimFile() {
    char full[MAX_PATH];
    const DWORD length = ::GetFullPathNameA(ZSIM_PROGRAM, MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : ZSIM_PROGRAM;
}

TEST(HostLaunch, SaysWhyALaunchedProgramDidNotConnect) {
    host::LaunchSettings settings;
    settings.argv = {"C:\\nonexistent\\debuggee.exe"};
    host::ReachError error;
    EXPECT_FALSE(host::Debuggee::Launch(settings, nullptr, &error));
    EXPECT_EQ(error.what, host::ReachError::What::CannotStart);
    // The system's own sentence after the program's name.
    const std::string start = "cannot start C:\\nonexistent\\debuggee.exe: ";
    ASSERT_EQ(error.Sentence().rfind(start, 0), 0u) << error.Sentence();
    const std::string reason = error.Sentence().substr(start.size());
    EXPECT_GT(reason.size(), 4u) << error.Sentence();
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << "a sentence's end, no line of its own";
    EXPECT_NE(reason.back(), '.') << "a sentence's end, without its full stop";

    settings.argv = {"cmd", "/c", ">&2 echo no agent here& exit 4"};
    EXPECT_FALSE(host::Debuggee::Launch(settings, nullptr, &error));
    EXPECT_EQ(error.what, host::ReachError::What::ProgramEnded);
    EXPECT_EQ(error.Sentence(), "cmd ended (exit code 4) before it connected: no agent here");
}

TEST(HostLaunch, AProgramThatNeverConnectsEndsWithEveryProgramOfItsJob) {
    // cmd starts zsim, which listens on a port of its choice instead of connecting: the launch is given
    // up once it listens.
    std::mutex mutex;
    std::condition_variable changed;
    std::string printed;
    host::Reaching reaching;
    host::LaunchSettings settings;
    settings.argv = {"cmd", "/c", ZsimFile() + " --listen 127.0.0.1:0"};
    settings.output = [&](host::ChildProcess::Stream, const std::string& text) {
        std::lock_guard<std::mutex> hold(mutex);
        printed += text;
        changed.notify_all();
    };
    auto launched = std::async(std::launch::async, [&] {
        host::ReachError error;
        host::Debuggee::Launch(settings, &reaching, &error);
        return error;
    });
    const std::string said = "listening on 127.0.0.1:";
    uint16_t port = 0;
    {
        std::unique_lock<std::mutex> hold(mutex);
        ASSERT_TRUE(changed.wait_for(hold, kHostBound, [&] {
            const size_t at = printed.find(said);
            return at != std::string::npos && printed.find_first_of("\r\n", at) != std::string::npos;
        })) << printed;
        port = static_cast<uint16_t>(std::stoul(printed.substr(printed.find(said) + said.size())));
    }
    ASSERT_NE(port, 0) << printed;
    reaching.GiveUp();
    ASSERT_EQ(launched.wait_for(kHostBound), std::future_status::ready) << "the launch waits for zsim";
    EXPECT_EQ(launched.get().what, host::ReachError::What::GivenUp);
    // zsim, cmd's child, ended with the job: nothing listens on its port.
    host::ReachError refused;
    EXPECT_FALSE(host::Debuggee::Attach({"127.0.0.1", port}, std::chrono::milliseconds(200), &refused));
    EXPECT_EQ(refused.what, host::ReachError::What::CannotAttach) << refused.Sentence();
}

}  // namespace
}  // namespace zjdwp::test
