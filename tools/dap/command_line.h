// The adapter's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zdap {

struct Options {
    enum class Mode { Stdio, Port, Help };
    Mode mode = Mode::Stdio;
    std::string address = "127.0.0.1";
    uint16_t port = 0;
};

struct CommandLine {
    Options options;
    std::string error;  // a sentence for a command line that makes no sense
};

CommandLine ReadCommandLine(const std::vector<std::string>& arguments);
std::string HelpText();

// Exit codes.
constexpr int kExitDone = 0;          // the editor disconnected or its input ended
constexpr int kExitFramingLost = 1;   // the editor's messages could not be read
constexpr int kExitUsage = 2;         // the command line makes no sense
constexpr int kExitCannotListen = 3;  // --port could not be listened on

}  // namespace zdap
