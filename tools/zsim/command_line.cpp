/*
 * Turns the argument list into Options or into one error sentence, stopping at the first argument
 * that makes no sense. Every argument other than help passes the same checks in order: a known
 * name, not given before, a value present or absent as the option needs, and a single mode. Then
 * its own branch reads the value. Rules about the command line as a whole wait until the loop has
 * ended. A caller must look at the error first, because options read before a failure stay in the
 * result.
 */
#include "tools/zsim/command_line.h"

#include <set>

namespace zsim {
namespace {

// Accepts plain digits, with no sign or spaces. The limit of 9 digits keeps std::stol from
// overflowing even where long has 32 bits: 999999999 still fits. An out-of-range number is written
// to *value although the answer is false.
bool ReadNumber(const std::string& text, long least, long most, long* value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::stol(text);
    return *value >= least && *value <= most;
}

// "ADDRESS:PORT", "[IPv6]:PORT", or with `portOnly` also "PORT".
bool ReadEndpoint(const std::string& text, bool portOnly, std::string* address, uint16_t* port) {
    std::string portText = text;
    address->clear();
    // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:8000"
    // has its closing bracket at 4, so the address is "::1" and the port text starts at 6.
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        *address = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        *address = text.substr(0, colon);
        // The last colon splits the text, so any earlier colons stay in the address.
        portText = text.substr(colon + 1);
    } else if (!portOnly) {
        return false;
    }
    // An empty address is fine just for a bare port, where portText is still the whole text.
    // ":8000" leaves "8000", which differs from the text, and is refused.
    if (address->empty() && portText != text) return false;
    long value = 0;
    // Port 0 passes for listening, where it asks for any free port, but there is nothing to
    // connect to at port 0.
    if (!ReadNumber(portText, portOnly ? 0 : 1, 65535, &value)) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine out;
    Options& options = out.options;
    // Remembers the names seen, both to refuse repeats and to tell after the loop which options
    // were written out.
    std::set<std::string> given;
    bool modeGiven = false;
    const auto fail = [&](std::string error) {
        out.error = std::move(error);
        return out;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        // The first equals sign splits, so "--model=a=b" gives the value "a=b". An argument that
        // does not start with "--" is left whole.
        if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        // Help ends the reading at once and later arguments are not looked at, but a mistake
        // before it has already been answered with an error.
        if (name == "--help" || name == "-h") {
            options.mode = Options::Mode::Help;
            out.error.clear();
            return out;
        }
        static const std::set<std::string> kTakesValue = {"--model",   "--sessions", "--id-size",
                                                          "--suspend", "--connect",  "--listen"};
        if (name != "--run" && !kTakesValue.count(name)) {
            return fail("unknown option " + arguments[i] + " (zsim --help lists them)");
        }
        if (!given.insert(name).second) return fail(name + " is given twice");
        if (kTakesValue.count(name) && !hasValue) {
            if (i + 1 >= arguments.size()) return fail(name + " needs a value (zsim --help says which)");
            // The next argument is taken as the value whatever it looks like: "--model --run"
            // names a file "--run". Moving i on keeps the loop from reading it again as an option.
            value = arguments[++i];
        } else if (!kTakesValue.count(name) && hasValue) {
            return fail(name + " takes no value");
        }
        if (name == "--run" || name == "--connect" || name == "--listen") {
            // The three modes have different names, so the check for repeats does not catch two of
            // them together.
            if (modeGiven) return fail("choose one of --run, --connect and --listen");
            modeGiven = true;
        }
        long number = 0;
        if (name == "--run") {
            options.mode = Options::Mode::Run;
        } else if (name == "--connect") {
            options.mode = Options::Mode::Connect;
            if (!ReadEndpoint(value, false, &options.address, &options.port)) {
                return fail("--connect takes ADDRESS:PORT with a port from 1 to 65535, not " + value);
            }
        } else if (name == "--listen") {
            options.mode = Options::Mode::Listen;
            if (!ReadEndpoint(value, true, &options.address, &options.port)) {
                return fail("--listen takes [ADDRESS:]PORT with a port from 0 to 65535, not " + value);
            }
        } else if (name == "--model") {
            if (value.empty()) return fail("--model needs a file name");
            options.model = value;
        } else if (name == "--sessions") {
            if (!ReadNumber(value, 1, kMostSessions, &number)) {
                return fail("--sessions takes a number from 1 to " + std::to_string(kMostSessions) +
                            ", not " + value);
            }
            options.sessions = static_cast<int>(number);
        } else if (name == "--id-size") {
            if (value != "4" && value != "8") return fail("--id-size takes 4 or 8, not " + value);
            // The text was compared as a whole above, so "08" or "4 " never gets here.
            options.idSize = value == "4" ? 4 : 8;
        } else if (name == "--suspend") {
            if (value != "y" && value != "n") return fail("--suspend takes y or n, not " + value);
            options.suspend = value == "y";
        }
    }
    if (!modeGiven)
        return fail(
            "say what to do: --run, --connect ADDRESS:PORT or --listen [ADDRESS:]PORT (zsim --help tells "
            "more)");
    // This has to wait for the end of the loop, since --id-size may stand before --run. It asks
    // which names were given, because the option values cannot tell a written default, such as
    // --id-size 8, from an absent option. When both were given, the sentence names --id-size.
    if (options.mode == Options::Mode::Run && (given.count("--id-size") || given.count("--suspend"))) {
        return fail(std::string(given.count("--id-size") ? "--id-size" : "--suspend") +
                    " is for --connect and --listen: --run serves no debugger");
    }
    return out;
}

std::string HelpText() {
    // The defaults and limits are written out here by hand. A change to kMostSessions or to the
    // defaults in Options needs the same change in this text.
    return "zsim: a simulated Zemlo server. It runs a program of Zemlo units, one session thread per "
           "session,\n"
           "alone or as the debuggee of a JDWP debugger.\n"
           "\n"
           "Usage:\n"
           "  zsim --run [--model FILE] [--sessions N]\n"
           "  zsim --connect ADDRESS:PORT [--model FILE] [--sessions N] [--id-size 4|8] [--suspend y|n]\n"
           "  zsim --listen [ADDRESS:]PORT [--model FILE] [--sessions N] [--id-size 4|8] [--suspend y|n]\n"
           "  zsim --help\n"
           "\n"
           "Options:\n"
           "  --run                    run the program with no debugger; print what it prints\n"
           "  --connect ADDRESS:PORT   connect to a debugger listening there, as the server's agent does "
           "(tried\n"
           "                           for 10 s)\n"
           "  --listen [ADDRESS:]PORT  wait there for a debugger to attach (no address: 127.0.0.1; port 0: "
           "any\n"
           "                           free port, printed as \"zsim: listening on ADDRESS:PORT\")\n"
           "  --model FILE             the model file of the program's units (default: the built-in demo,\n"
           "                           a shop that books orders with tax)\n"
           "  --sessions N             run the program in N sessions at once, 1 to 64 (default 1)\n"
           "  --id-size 4|8            the size of the IDs on the wire (default 8)\n"
           "  --suspend y|n            with y, the sessions wait for the debugger before they run (default "
           "y)\n"
           "  --help, -h               this text\n"
           "\n"
           "Exit code: 0 when the program ends cleanly; 1 for a model that does not load or a session ended "
           "by\n"
           "an uncaught exception; 2 for a command line that makes no sense; 3 when no debugger can be "
           "reached.\n"
           "Under a debugger zsim serves until the program ends, the debugger disposes (the program then "
           "runs "
           "on\n"
           "alone) or exits it (zsim exits with the code it gives), or the connection breaks.\n";
}

}  // namespace zsim
