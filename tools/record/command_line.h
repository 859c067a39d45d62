// The command lines of zjdwp-record and zjdwp-replay, and their help.
#pragma once

#include <zjdwp/host/endpoint.h>

#include <chrono>
#include <string>
#include <vector>

namespace zrecord {

// Where one side is reached: by listening for it, or by connecting to it.
struct Reach {
    bool given = false;
    bool listen = false;
    zjdwp::host::Endpoint endpoint;
};

struct RecordOptions {
    enum class Mode { Record, Help };
    Mode mode = Mode::Record;
    std::string output;
    Reach host;
    Reach debuggee;
    std::chrono::milliseconds timeout{30000};  // for a refused connection to be tried again
};

struct ReplayOptions {
    enum class Mode { Replay, Print, Help };
    Mode mode = Mode::Replay;
    std::string session;
    Reach host;
    std::chrono::milliseconds timeout{30000};
    std::chrono::milliseconds idle{60000};  // how long the host may stay silent while it is waited for
};

// An empty error when the line makes sense; else the error's words.
std::string ReadRecordOptions(const std::vector<std::string>& arguments, RecordOptions* options);
std::string ReadReplayOptions(const std::vector<std::string>& arguments, ReplayOptions* options);

std::string RecordHelp();
std::string ReplayHelp();

}  // namespace zrecord
