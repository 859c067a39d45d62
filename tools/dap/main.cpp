// zjdwp-dap: the debug adapter. See HelpText for the command line.
#include <iostream>
#include <string>
#include <vector>

#include <zjdwp/host/system.h>

#include "tools/dap/command_line.h"
#include "tools/dap/server.h"
#include "tools/dap/system_stream.h"

// Runs either one session over standard input and output, or a listener whose sessions follow one
// another; only in the first case does a session's end decide the exit code.
int main(int argc, char** argv) {
    using namespace zdap;
    const CommandLine line = ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.error.empty()) {
        std::cerr << "zjdwp-dap: " << line.error << std::endl;
        return kExitUsage;
    }
    if (line.options.mode == Options::Mode::Help) {
        std::cout << HelpText();
        return kExitDone;
    }
    zjdwp::host::system::IgnoreBrokenPipes();
    if (line.options.mode == Options::Mode::Stdio) {
        std::unique_ptr<SystemStream> stdio = SystemStream::Stdio();
        // The one stream object serves as both source and sink. Messages for people go to standard
        // error, because standard output carries the protocol.
        return ServeSession(*stdio, *stdio, std::cerr) == SessionEnd::FramingLost ? kExitFramingLost
                                                                                  : kExitDone;
    }
    std::string error;
    std::unique_ptr<TcpListener> listener =
        TcpListener::Listen(line.options.address, line.options.port, &error);
    if (!listener) {
        std::cerr << "zjdwp-dap: " << error << std::endl;
        return kExitCannotListen;
    }
    // The listener's port is printed, not the option's, which may be 0.
    std::cerr << "zjdwp-dap: listening on " << line.options.address << ":" << listener->Port() << std::endl;
    for (;;) {
        std::unique_ptr<SystemStream> connection = listener->Accept();
        if (!connection) {
            std::cerr << "zjdwp-dap: no more connections can be accepted" << std::endl;
            return kExitCannotListen;
        }
        // The result is dropped, so lost framing ends just this session and the loop accepts the
        // next connection.
        ServeSession(*connection, *connection, std::cerr);
    }
}
