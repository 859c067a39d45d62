/*
 * Turns the words after the program's name into options in one pass from left to right, or into a
 * sentence saying why they make no sense. An option takes its value from the word after it, and
 * listen and attach have theirs read by ReadEndpoint. The first problem ends the pass; what
 * concerns the line as a whole, such as a missing mode, is judged after the loop. Callers must
 * look at the error first, as the options may be half filled when it is set.
 */
#include "tools/zdb/options.h"

#include <zjdwp/host/system.h>

#include "tools/zdb/text.h"

namespace zdb {

bool ReadEndpoint(const std::string& text, bool portOnly, Endpoint* endpoint, std::string* problem) {
    Endpoint read;
    // Text of the wrong form leaves the problem untouched, which is how the caller tells it from
    // an address that is not numeric. The endpoint is written only on success.
    if (!zjdwp::host::ParseEndpoint(text, {!portOnly, portOnly}, &read)) return false;
    // An empty address passes, as listen may be given a port alone.
    if (!read.address.empty() && !zjdwp::host::system::IsNumericAddress(read.address)) {
        if (problem) {
            *problem =
                read.address +
                " is not a numeric address: zdb listens and attaches on numeric addresses only, such as "
                "127.0.0.1 or ::1 (and localhost).";
        }
        return false;
    }
    *endpoint = read;
    return true;
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine out;
    Options& options = out.options;
    // Returns a copy of the result with the error set, so each refusal is a single return
    // statement.
    const auto fail = [&](const std::string& error) {
        out.error = error;
        return out;
    };
    bool modeGiven = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Moves the index onto the value, so the loop does not read it again as an option. The
        // next word is taken whatever it looks like: "--batch --keep-going" names a file called
        // --keep-going. A missing or empty word gives false.
        const auto value = [&](std::string* into) {
            if (i + 1 >= arguments.size()) return false;
            *into = arguments[++i];
            return !into->empty();
        };
        if (word == "--help" || word == "-h") {
            // Help ends the reading at once, so words after it are not checked and no mode is
            // needed; a bad word before it has already been refused.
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
        } else if (word == "--trace") {
            if (!value(&options.traceFile)) return fail("--trace needs the file the trace is written to");
        } else if (word == "--zsim") {
            if (!value(&options.zsim)) return fail("--zsim needs the path of the zsim program");
        } else if (word == "--model") {
            if (!value(&options.model)) return fail("--model needs the model file zsim is to run");
        } else if (word == "--timeout") {
            std::string text;
            long milliseconds = 0;
            // The tests run in this order, so the number is looked at only once it has been read;
            // the last one refuses 0.
            if (!value(&text) || !ReadCount(text, 3600000, &milliseconds) || milliseconds < 1)
                return fail(
                    "--timeout takes the milliseconds a launched program has to connect, 1 to 3600000");
            options.timeout = std::chrono::milliseconds(milliseconds);
            // One option sets both limits, which differ only while it is absent (30000 and 15000).
            options.attachTimeout = options.timeout;
        } else if (word == "--demo" || word == "listen" || word == "attach" || word == "launch") {
            // A second mode is refused even when it repeats the first.
            if (modeGiven) return fail("choose one of listen, attach, launch and --demo");
            modeGiven = true;
            if (word == "--demo") {
                options.mode = Options::Mode::Demo;
                continue;
            }
            if (word == "launch") {
                // The rest of the line is the program to launch, as it is.
                options.mode = Options::Mode::Launch;
                // Everything after launch belongs to the program, so zdb's own options must come
                // before it: "--timeout 5000 launch prog --help" sets the timeout and gives the
                // command prog --help. With launch as the last word the range is empty.
                options.command.assign(arguments.begin() + static_cast<long>(i) + 1, arguments.end());
                break;
            }
            std::string where;
            if (!value(&where))
                return fail(word + " needs " + (word == "listen" ? "[ADDRESS:]PORT" : "HOST:PORT"));
            options.mode = word == "listen" ? Options::Mode::Listen : Options::Mode::Attach;
            std::string problem;
            if (!ReadEndpoint(where, word == "listen", &options.endpoint, &problem)) {
                // A problem is filled in only for an address that is not numeric; other bad text
                // gets the sentence about the expected form.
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
    // The flag is needed because the mode starts as Help, which would make a line without a mode
    // look like a request for help. An empty command line ends here too.
    if (!modeGiven)
        return fail(
            "say which debuggee: zdb listen [ADDRESS:]PORT, zdb attach HOST:PORT, zdb launch [PROGRAM ...] "
            "or "
            "zdb --demo");
    // Waits until the loop is over, because launch fills the command last. Only launch fills it,
    // so a model given with another mode passes.
    if (!options.model.empty() && !options.command.empty())
        return fail("--model is zsim's: launch names no program of its own with it");
    return out;
}

// The defaults and exit codes are written out here by hand: a change to the timeouts in Options or
// to ExitCode must be made in this text too.
std::string HelpText() {
    return "zdb: a debugger for Zemlo program units, over JDWP.\n"
           "\n"
           "Usage:\n"
           "  zdb [OPTIONS] listen [ADDRESS:]PORT   wait there for the debuggee to connect (port 0: any free "
           "port)\n"
           "  zdb [OPTIONS] attach HOST:PORT        connect to a debuggee that listens there\n"
           "  zdb [OPTIONS] launch [PROGRAM ARG...] start a debuggee that connects to zdb: zsim with "
           "--model\n"
           "                                        FILE (its demo without), or PROGRAM, {port} in an ARG\n"
           "                                        becoming the port zdb listens on\n"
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
           "  --zsim PATH            the zsim program that --demo and launch start (default: the one built "
           "beside zdb)\n"
           "  --model FILE           the model file a launched zsim runs; breakpoints may name its lines\n"
           "                         (break FILE:LINE)\n"
           "  --timeout MS           how long a launched program has to connect (default 30000), and how\n"
           "                         long attach tries a refused connection again (default 15000)\n"
           "  --trace FILE           write a readable trace of the connection to FILE: every packet both\n"
           "                         ways, decoded, with its time\n"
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
