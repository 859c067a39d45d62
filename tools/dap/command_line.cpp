/*
 * Turns the program's arguments into options or a one-sentence error, and holds the help text.
 * Arguments are read left to right in a single pass, and the first mistake ends it. The options
 * returned beside an error are filled only as far as the reading got, so a caller looks at the
 * error first.
 */
#include "tools/dap/command_line.h"

#include <zjdwp/host/endpoint.h>

namespace zdap {

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine out;
    bool portGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            // Help ends the reading at once, so later arguments are not checked.
            out.options.mode = Options::Mode::Help;
            out.error.clear();
            return out;
        }
        // Stdio is the default mode, so nothing is set here; beside --port the port mode stands,
        // whichever comes first.
        if (name == "--stdio") {
            if (hasValue) return {out.options, "--stdio takes no value"};
            continue;
        }
        if (name != "--port")
            return {out.options, "unknown option " + arguments[i] + " (zjdwp-dap --help lists them)"};
        if (portGiven) return {out.options, "--port is given twice"};
        portGiven = true;
        // The increment moves the loop past the value, so "4711" in "--port 4711" is not read as
        // an option.
        if (!hasValue) {
            if (i + 1 >= arguments.size()) return {out.options, "--port needs [ADDRESS:]PORT"};
            value = arguments[++i];
        }
        zjdwp::host::Endpoint endpoint;
        if (!zjdwp::host::ParseEndpoint(value, {}, &endpoint))
            return {out.options, "--port takes [ADDRESS:]PORT with a port from 0 to 65535, not " + value};
        // A value with no address keeps the default 127.0.0.1.
        if (!endpoint.address.empty()) out.options.address = endpoint.address;
        out.options.port = endpoint.port;
        out.options.mode = Options::Mode::Port;
    }
    return out;
}

std::string HelpText() {
    return "zjdwp-dap: a Debug Adapter Protocol server for Zemlo units, on the zjdwp library.\n"
           "An editor starts it and talks DAP over standard input and output, or over TCP with --port.\n"
           "\n"
           "Usage:\n"
           "  zjdwp-dap [--stdio]              one session over standard input and output\n"
           "  zjdwp-dap --port [ADDRESS:]PORT  listen there (default address 127.0.0.1; port 0: any free\n"
           "                                   port, printed on standard error) and serve one session per\n"
           "                                   connection, one after another, until ended\n"
           "  zjdwp-dap --help                 this text\n"
           "\n"
           "The launch and attach settings are in the README (section \"zjdwp-dap\").\n"
           "\n"
           "Exit code: 0 when the editor disconnected or its input ended; 1 when its messages could not be\n"
           "read (the framing was lost); 2 for a command line that makes no sense; 3 when --port cannot\n"
           "listen.\n";
}

}  // namespace zdap
