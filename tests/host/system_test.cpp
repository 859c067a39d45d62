// What the layer asks of the operating system about files: only a file that may be run is a program, so that
// a folder named zsim beside a debugger is never taken for zsim.
#include <gtest/gtest.h>
#include <zjdwp/host/system.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace zjdwp::test {
namespace {

namespace fs = std::filesystem;

TEST(HostSystem, OnlyAFileThatMayBeRunIsAProgram) {
    const fs::path folder =
        fs::temp_directory_path() / ("zjdwp-host-system-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "zsim");
    std::ofstream(folder / "text") << "text\n";
#ifdef _WIN32
    // Windows runs by the extension, and a name without one as its .exe.
    std::ofstream(folder / "run.exe") << "MZ";
    const std::pair<fs::path, bool> cases[] = {
        {folder / "run.exe", true}, {folder / "run", true},      {folder / "text", false},
        {folder / "zsim", false},   {folder / "nothing", false}, {folder, false},
    };
#else
    std::ofstream(folder / "run") << "#!/bin/sh\n";
    fs::permissions(folder / "run", fs::perms::owner_all);
    fs::permissions(folder / "text", fs::perms::owner_read | fs::perms::owner_write);
    const std::pair<fs::path, bool> cases[] = {
        {folder / "run", true},      {folder / "text", false}, {folder / "zsim", false},
        {folder / "nothing", false}, {folder, false},
    };
#endif
    for (const auto& [path, executable] : cases)
        EXPECT_EQ(host::system::IsExecutable(path.string()), executable) << path;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace zjdwp::test
