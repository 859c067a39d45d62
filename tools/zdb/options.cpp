#include "tools/zdb/options.h"

#include <netdb.h>
#include <sys/socket.h>

#include "tools/zdb/text.h"

namespace zdb {

namespace {

// Whether the library can take the address as it is: an IPv4 or IPv6 address in numbers, never a name.
bool IsNumericAddress(const std::string& address) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const bool numeric = getaddrinfo(address.c_str(), nullptr, &hints, &results) == 0 && results;
    if (results) freeaddrinfo(results);
    return numeric;
}

}  // namespace

bool ReadEndpoint(const std::string& text, bool portOnly, Endpoint* endpoint, std::string* problem) {
    std::string address;
    std::string port = text;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (address.empty()) return false;
    } else if (!portOnly) {
        return false;
    }
    long number = 0;
    if (!ReadCount(port, 65535, &number) || (!portOnly && number == 0)) return false;
    // The library takes numeric addresses only; this one name everybody types.
    if (EqualFolded(address, "localhost")) address = "127.0.0.1";
    if (!address.empty() && !IsNumericAddress(address)) {
        if (problem) {
            *problem =
                address +
                " is not a numeric address: zdb listens and attaches on numeric addresses only, such as "
                "127.0.0.1 or ::1 (and localhost).";
        }
        return false;
    }
    endpoint->address = address;
    endpoint->port = static_cast<uint16_t>(number);
    return true;
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine out;
    Options& options = out.options;
    const auto fail = [&](const std::string& error) {
        out.error = error;
        return out;
    };
    bool modeGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const auto value = [&](std::string* into) {
            if (i + 1 >= arguments.size()) return false;
            *into = arguments[++i];
            return !into->empty();
        };
        if (word == "--help" || word == "-h") {
            options.mode = Options::Mode::Help;
            out.error.clear();
            return out;
        }
        if (word == "--batch" || word == "-x") {
            if (!value(&options.batchFile)) return fail(word + " needs the file of commands to run");
        } else if (word == "--keep-going") {
            options.keepGoing = true;
        } else if (word == "--history") {
            if (!value(&options.historyFile)) return fail("--history needs a file name");
        } else if (word == "--zsim") {
            if (!value(&options.zsim)) return fail("--zsim needs the path of the zsim program");
        } else if (word == "--demo" || word == "listen" || word == "attach") {
            if (modeGiven) return fail("choose one of listen, attach and --demo");
            modeGiven = true;
            if (word == "--demo") {
                options.mode = Options::Mode::Demo;
                continue;
            }
            std::string where;
            if (!value(&where))
                return fail(word + " needs " + (word == "listen" ? "[ADDRESS:]PORT" : "HOST:PORT"));
            options.mode = word == "listen" ? Options::Mode::Listen : Options::Mode::Attach;
            std::string problem;
            if (!ReadEndpoint(where, word == "listen", &options.endpoint, &problem)) {
                if (!problem.empty()) return fail(problem);
                return fail(
                    word == "listen"
                        ? "listen takes [ADDRESS:]PORT with a numeric address and a port from 0 to 65535, "
                          "not " +
                              where
                        : "attach takes HOST:PORT with a numeric address and a port from 1 to 65535, not " +
                              where);
            }
        } else {
            return fail("unknown option or command " + word + " (zdb --help lists them)");
        }
    }
    if (!modeGiven)
        return fail("say which debuggee: zdb listen [ADDRESS:]PORT, zdb attach HOST:PORT or zdb --demo");
    return out;
}

std::string HelpText() {
    return "zdb: a debugger for Zemlo program units, over JDWP.\n"
           "\n"
           "Usage:\n"
           "  zdb [OPTIONS] listen [ADDRESS:]PORT   wait there for the debuggee to connect (port 0: any free "
           "port)\n"
           "  zdb [OPTIONS] attach HOST:PORT        connect to a debuggee that listens there\n"
           "  zdb --demo [--zsim PATH]              debug zsim's demo program: a first stop and a hint\n"
           "  zdb --help\n"
           "\n"
           "Options:\n"
           "  --batch FILE, -x FILE  run the commands of FILE, then detach; without it, commands come from\n"
           "                         standard input when that is no terminal\n"
           "  --keep-going           in a script, go on after a command that failed (the exit code still "
           "says so)\n"
           "  --history FILE         where the prompt keeps its history across runs (default "
           "~/.zdb_history)\n"
           "  --zsim PATH            the zsim program that --demo starts (default: the one built beside "
           "zdb)\n"
           "  --help, -h             this text\n"
           "\n"
           "At the prompt, help lists the commands and help COMMAND tells more.\n"
           "\n"
           "Exit code: 0 when every command worked, and after a session at a terminal; 1 when a command of "
           "a\n"
           "script failed; 2 for a command line that makes no sense (a commands file that cannot be read\n"
           "too); 3 when no debuggee could be reached.\n";
}

}  // namespace zdb
