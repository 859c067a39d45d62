// zdb: the command-line debugger for Zemlo program units.
#include <zjdwp/host/trace.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/zdb/debugger.h"
#include "tools/zdb/demo.h"
#include "tools/zdb/options.h"

namespace {

// Why the commands file cannot be read; empty when it can.
std::string UnreadableBecause(const std::string& path) {
    // The folder test comes first because fopen may open a folder for reading without complaint.
    // With an error code the test does not throw: a missing path gives false, and fopen then
    // supplies the reason.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return "it is a folder";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return std::strerror(errno);
    std::fclose(file);
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const zdb::CommandLine commandLine = zdb::ReadCommandLine(arguments);
    // The error goes before the mode, since a refused line can still carry the default mode, Help.
    if (!commandLine.error.empty()) {
        std::cerr << "zdb: " << commandLine.error << "\n";
        return zdb::ExitCode::kNoSense;
    }
    const zdb::Options& options = commandLine.options;
    if (options.mode == zdb::Options::Mode::Help) {
        std::cout << zdb::HelpText();
        return zdb::ExitCode::kAllWorked;
    }
    // Tested before a debuggee is reached, so a bad path ends with code 2 and starts nothing.
    if (!options.batchFile.empty()) {
        if (const std::string why = UnreadableBecause(options.batchFile); !why.empty()) {
            std::cerr << "zdb: cannot read the commands file " << options.batchFile << " (" << why << ")\n";
            return zdb::ExitCode::kNoSense;
        }
    }
    // Tracing is set up ahead of both RunDemo and Run, so that it is in place before either makes
    // a connection.
    if (!options.traceFile.empty()) {
        std::string why;
        if (!zjdwp::host::TraceConnections(options.traceFile, &why)) {
            std::cerr << "zdb: " << why << ".\n";
            return zdb::ExitCode::kNoSense;
        }
    }
    if (options.mode == zdb::Options::Mode::Demo) return zdb::RunDemo(options);
    zdb::Debugger debugger(options);
    return debugger.Run();
}
