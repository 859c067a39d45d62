// The adapter's own rules of text: its command line.
#include <gtest/gtest.h>

#include "tools/dap/command_line.h"

namespace zdap {
namespace {

// Feeds argument lists to ReadCommandLine and checks the mode, address and port it reads, or that
// a faulty list leaves a non-empty error.
TEST(CommandLine, ReadsStdioPortAndHelp) {
    EXPECT_EQ(ReadCommandLine({}).options.mode, Options::Mode::Stdio);
    EXPECT_EQ(ReadCommandLine({"--stdio"}).options.mode, Options::Mode::Stdio);
    const CommandLine port = ReadCommandLine({"--port", "4711"});
    EXPECT_EQ(port.options.mode, Options::Mode::Port);
    EXPECT_EQ(port.options.port, 4711);
    EXPECT_EQ(port.options.address, "127.0.0.1");
    // The equals form works too, the brackets around an IPv6 address are dropped, and port 0 is
    // accepted.
    const CommandLine v6 = ReadCommandLine({"--port=[::1]:0"});
    EXPECT_EQ(v6.options.address, "::1");
    EXPECT_EQ(v6.options.port, 0);
    // Help wins over a valid port given before it.
    EXPECT_EQ(ReadCommandLine({"--port", "1", "--help"}).options.mode, Options::Mode::Help);
    // 65536 is one past the highest port; ":80" has a port but an empty address.
    for (const std::vector<std::string>& wrong :
         std::vector<std::vector<std::string>>{{"--port"},
                                               {"--port", "65536"},
                                               {"--port", ":80"},
                                               {"--port", "1", "--port", "2"},
                                               {"-x"},
                                               {"--stdio=1"}})
        EXPECT_FALSE(ReadCommandLine(wrong).error.empty()) << wrong[0];
}

}  // namespace
}  // namespace zdap
