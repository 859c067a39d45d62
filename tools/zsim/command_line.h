// The options of zsim, read from its command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zsim {

struct Options {
    enum class Mode { Help, Run, Connect, Listen };
    Mode mode = Mode::Help;
    std::string model;  // empty: the built-in demo program
    int sessions = 1;
    int idSize = 8;       // --connect, --listen
    bool suspend = true;  // --connect, --listen
    std::string address;  // --connect: required; --listen: empty when not given
    uint16_t port = 0;    // --listen may give 0: any free port
};

// Options, or an error sentence for a command line that makes no sense.
struct CommandLine {
    Options options;
    std::string error;
};

CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// What `zsim --help` prints.
std::string HelpText();

constexpr int kMostSessions = 64;

}  // namespace zsim
