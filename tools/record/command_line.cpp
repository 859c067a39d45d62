/*
 * Turns the argument lists of the recorder and the replayer into option structs, and holds their
 * help texts. Both readers run the same kind of loop: a cursor yields one name at a time, and the
 * branch for that name pulls a value from the same cursor if it needs one. Errors travel back as
 * text, an empty string meaning success, and the first one ends the reading. Rules that span
 * several options, such as a missing side, are checked after the loop, because options may stand
 * in any order.
 */
#include "tools/record/command_line.h"

#include <cstdlib>

namespace zrecord {

namespace {

// Walks NAME VALUE and NAME=VALUE options alike.
class Arguments {
  public:
    // Keeps a reference and copies nothing, so the vector must outlive this object. Both readers
    // pass their own parameter, which does.
    explicit Arguments(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    // Steps to the next argument and forgets the value of the one before, so an inline value
    // cannot leak into a later option.
    bool Next() {
        if (m_at >= m_arguments.size()) return false;
        m_name = m_arguments[m_at++];
        m_value.clear();
        m_hasValue = false;
        // Only names that begin with two dashes are split, and only at the first equals sign:
        // --output=a=b gives the value a=b, while -o=x and a session file called a=b stay whole.
        if (const size_t equals = m_name.find('=');
            m_name.rfind("--", 0) == 0 && equals != std::string::npos) {
            m_value = m_name.substr(equals + 1);
            m_name = m_name.substr(0, equals);
            m_hasValue = true;
        }
        return true;
    }
    // The reference shows the current argument and changes with the next call of Next. Value
    // leaves it alone, so error messages can still use it afterwards.
    const std::string& Name() const { return m_name; }
    // A lone dash is no option, so ReadReplayOptions takes it as a session file name.
    bool IsOption() const { return m_name.rfind("-", 0) == 0 && m_name.size() > 1; }
    // The option's value; false when it has none.
    bool Value(std::string* value) {
        // An inline value wins even when it is empty, as in --output=. Otherwise the next argument
        // is consumed whatever it begins with. Call this once per option: without an inline value,
        // a second call would take yet another argument.
        if (!m_hasValue) {
            if (m_at >= m_arguments.size()) return false;
            m_value = m_arguments[m_at++];
        }
        *value = m_value;
        return true;
    }

  private:
    const std::vector<std::string>& m_arguments;
    size_t m_at = 0;
    std::string m_name;
    std::string m_value;
    bool m_hasValue = false;
};

// --NAME-listen [ADDRESS:]PORT or --NAME-connect HOST:PORT into the side's reach.
std::string ReadReach(Arguments& in, bool listen, const std::string& side, Reach* reach) {
    // The flag is shared by both spellings of a side, so --host-listen followed by --host-connect
    // is refused just like a repeated option.
    if (reach->given) return "the " + side + " is named twice";
    std::string value;
    if (!in.Value(&value))
        return in.Name() + " needs " + std::string(listen ? "[ADDRESS:]PORT" : "HOST:PORT");
    zjdwp::host::EndpointRule rule;
    rule.addressRequired = !listen;
    rule.portZeroAllowed = listen;
    if (!zjdwp::host::ParseEndpoint(value, rule, &reach->endpoint))
        return in.Name() + " takes " +
               (listen ? "[ADDRESS:]PORT with a port from 0" : "HOST:PORT with a port from 1") +
               " to 65535, not " + value;
    // Set only once the endpoint has parsed. The checks for a missing side rest on this flag.
    reach->given = true;
    reach->listen = listen;
    return "";
}

// Writes the limit only on success, so after an error the caller's default still stands.
std::string ReadMilliseconds(Arguments& in, std::chrono::milliseconds* limit) {
    std::string value;
    if (!in.Value(&value)) return in.Name() + " needs a number of milliseconds";
    char* end = nullptr;
    const long long count = std::strtoll(value.c_str(), &end, 10);
    // The end pointer must have reached the terminator, which refuses 10s or 1.5. A number too big
    // for strtoll comes back as the largest long long and fails the upper bound. That bound is one
    // day, 24 * 60 * 60 * 1000, and small enough for the int timeout of poll.
    if (value.empty() || *end != '\0' || count <= 0 || count > 86400000)
        return in.Name() + " takes milliseconds from 1 to 86400000, not " + value;
    *limit = std::chrono::milliseconds(count);
    return "";
}

}  // namespace

std::string ReadRecordOptions(const std::vector<std::string>& arguments, RecordOptions* options) {
    Arguments in(arguments);
    while (in.Next()) {
        const std::string& name = in.Name();
        std::string error;
        // Help ends the reading at once, so nothing after it is looked at and no required option
        // is missed. A mistake before it is still reported first.
        if (name == "--help" || name == "-h") {
            options->mode = RecordOptions::Mode::Help;
            return "";
        } else if (name == "--output" || name == "-o") {
            // The value goes straight into the options, so a later --output replaces an earlier
            // one. The short form takes its file from the next argument only, since Next does not
            // split it.
            if (!in.Value(&options->output) || options->output.empty())
                return name + " needs the session file";
        } else if (name == "--host-listen" || name == "--host-connect") {
            error = ReadReach(in, name == "--host-listen", "host", &options->host);
        } else if (name == "--debuggee-listen" || name == "--debuggee-connect") {
            error = ReadReach(in, name == "--debuggee-listen", "debuggee", &options->debuggee);
        } else if (name == "--timeout") {
            error = ReadMilliseconds(in, &options->timeout);
        } else {
            // The recorder takes no positional arguments, so a stray word ends up here as well as
            // a misspelt option.
            return "unknown argument " + name + " (zjdwp-record --help lists them)";
        }
        // Common exit for the helpers' errors; branches that leave the text empty carry on with
        // the next argument.
        if (!error.empty()) return error;
    }
    if (options->output.empty()) return "the session file is missing: --output FILE";
    if (!options->host.given)
        return "the host is missing: --host-listen [ADDRESS:]PORT or --host-connect HOST:PORT";
    if (!options->debuggee.given)
        return "the debuggee is missing: --debuggee-listen [ADDRESS:]PORT or --debuggee-connect HOST:PORT";
    return "";
}

std::string ReadReplayOptions(const std::vector<std::string>& arguments, ReplayOptions* options) {
    Arguments in(arguments);
    // Held back until the loop is over, because --print may come before or after a host option and
    // the two exclude each other.
    bool print = false;
    while (in.Next()) {
        const std::string& name = in.Name();
        std::string error;
        if (name == "--help" || name == "-h") {
            options->mode = ReplayOptions::Mode::Help;
            return "";
        } else if (name == "--print") {
            print = true;
        } else if (name == "--listen" || name == "--connect") {
            error = ReadReach(in, name == "--listen", "host", &options->host);
        } else if (name == "--timeout") {
            error = ReadMilliseconds(in, &options->timeout);
        } else if (name == "--idle") {
            error = ReadMilliseconds(in, &options->idle);
        } else if (in.IsOption()) {
            // Must follow the known names: whatever still begins with a dash is refused here, and
            // only the rest can be the session file.
            return "unknown option " + name + " (zjdwp-replay --help lists them)";
        } else if (!options->session.empty()) {
            return "one session file only, not also " + name;
        } else {
            options->session = name;
        }
        if (!error.empty()) return error;
    }
    if (options->session.empty()) return "the session file is missing";
    // Printing needs no host, so this returns before the check that demands one.
    if (print) {
        if (options->host.given) return "--print shows the session and replays nothing: it takes no host";
        options->mode = ReplayOptions::Mode::Print;
        return "";
    }
    if (!options->host.given) return "the host is missing: --listen [ADDRESS:]PORT or --connect HOST:PORT";
    return "";
}

// The default of 30000 and the exit codes are written out by hand here. They have to change
// together with RecordOptions and the constants in record_main.cpp.
std::string RecordHelp() {
    return "zjdwp-record: records a JDWP session between any host (a debugger) and any debuggee, passing "
           "every\n"
           "byte between them unchanged, into a session file that zjdwp-replay plays back without the "
           "debuggee.\n"
           "\n"
           "Usage:\n"
           "  zjdwp-record --output FILE HOST DEBUGGEE [--timeout MS]\n"
           "\n"
           "HOST, where the debugger is:\n"
           "  --host-listen [ADDRESS:]PORT      wait for it to attach here (zdb attach, JDI's SocketAttach)\n"
           "  --host-connect HOST:PORT          connect to it where it listens (zdb listen, a listening "
           "attach)\n"
           "DEBUGGEE, where the server's debugging agent is:\n"
           "  --debuggee-listen [ADDRESS:]PORT  wait for it to connect here (an agent that connects, zsim\n"
           "                                    --connect, a JVM with server=n)\n"
           "  --debuggee-connect HOST:PORT      connect to it where it listens (zsim --listen, a JVM with\n"
           "                                    server=y)\n"
           "  --timeout MS                      how long a refused connection is tried again (30000)\n"
           "\n"
           "The address of a side waited for is 127.0.0.1 unless given; port 0 takes any free port. Where "
           "it\n"
           "waits is printed on standard error. Sides waited for are taken first, then those connected to, "
           "the\n"
           "debuggee before the host. The session ends when either side ends its connection, or with "
           "Ctrl-C.\n"
           "\n"
           "Exit code: 0 when the session was recorded to its end; 1 when the session file could not be\n"
           "written whole; 2 for a command line that makes no sense or a session file that cannot be made;\n"
           "3 when a side could not be reached.\n";
}

// The 30000 and 60000 repeat the initial values of timeout and idle in ReplayOptions, so change
// them in both places.
std::string ReplayHelp() {
    return "zjdwp-replay: plays the debuggee's side of a session that zjdwp-record recorded, to a host, "
           "without\n"
           "the debuggee: each command the recording holds is answered with its recorded reply, and the\n"
           "recorded events go out where they stood. When the host sends what the recording does not hold,\n"
           "it says where the two parted and ends the connection.\n"
           "\n"
           "Usage:\n"
           "  zjdwp-replay SESSION --listen [ADDRESS:]PORT   wait for the host to attach here (port 0: any\n"
           "                                                free port, printed on standard error)\n"
           "  zjdwp-replay SESSION --connect HOST:PORT       connect to a host that listens\n"
           "  zjdwp-replay --print SESSION                   show the session, one line per packet\n"
           "Options:\n"
           "  --timeout MS   how long a refused connection is tried again (30000)\n"
           "  --idle MS      how long the host may stay silent while the recording waits for it (60000)\n"
           "\n"
           "Exit code: 0 when the host followed the session to its end; 1 when it parted from it (sent\n"
           "another packet, left early or went silent); 2 for a command line that makes no sense or a\n"
           "session file that cannot be replayed; 3 when no host could be reached or it did not shake "
           "hands.\n";
}

}  // namespace zrecord
