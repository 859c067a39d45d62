// zdb's command line.
#pragma once

#include <zjdwp/host/endpoint.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zdb {

// Numeric; the address empty for listen's default (loopback).
using Endpoint = zjdwp::host::Endpoint;

// "ADDRESS:PORT", "[IPv6]:PORT", "localhost:PORT", or with `portOnly` also "PORT"; false for anything else,
// with *problem the sentence when it is the address that is not numeric (else left empty).
bool ReadEndpoint(const std::string& text, bool portOnly, Endpoint* endpoint, std::string* problem = nullptr);

struct Options {
    enum class Mode { Help, Listen, Attach, Launch, Demo };
    Mode mode = Mode::Help;
    Endpoint endpoint;
    // launch: the program and its arguments ({port} becomes the port zdb listens on); empty: zsim with the
    // model file (its demo without one).
    std::vector<std::string> command;
    std::string model;                         // --model
    std::chrono::milliseconds timeout{30000};  // --timeout: for a launched program to connect
    // --timeout too: how long an attach tries a refused connection again (a debuggee may be starting)
    std::chrono::milliseconds attachTimeout{15000};
    std::string batchFile;  // --batch, -x
    bool keepGoing = false;
    std::string historyFile;  // empty: ~/.zdb_history
    std::string zsim;         // --zsim: the simulated debuggee for --demo and launch
    std::string traceFile;    // --trace: where the library's packet trace goes
};

struct CommandLine {
    Options options;
    std::string error;  // a sentence for a command line that makes no sense
};

CommandLine ReadCommandLine(const std::vector<std::string>& arguments);
std::string HelpText();

// zdb's exit codes, as HelpText tells them.
struct ExitCode {
    static constexpr int kAllWorked = 0;
    static constexpr int kCommandFailed = 1;
    static constexpr int kNoSense = 2;  // the command line
    static constexpr int kNoDebuggee = 3;
};

}  // namespace zdb
