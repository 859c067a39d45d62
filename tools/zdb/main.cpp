// zdb: the command-line debugger for Zemlo program units.
#include <iostream>
#include <string>
#include <vector>

#include "tools/zdb/debugger.h"
#include "tools/zdb/demo.h"
#include "tools/zdb/options.h"

// Turns the command line into one of three runs: the help text, the demo, or a debugger on the
// endpoint given. A command line with an error ends with 2 before anything is started; otherwise
// the chosen run supplies the exit code.
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const zdb::CommandLine commandLine = zdb::ReadCommandLine(arguments);
    if (!commandLine.error.empty()) {
        std::cerr << "zdb: " << commandLine.error << "\n";
        return 2;
    }
    const zdb::Options& options = commandLine.options;
    if (options.mode == zdb::Options::Mode::Help) {
        std::cout << zdb::HelpText();
        return 0;
    }
    if (options.mode == zdb::Options::Mode::Demo) return zdb::RunDemo(options, argv[0]);
    zdb::Debugger debugger(options);
    return debugger.Run();
}
