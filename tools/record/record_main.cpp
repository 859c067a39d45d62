// zjdwp-record: a relay between a host and a debuggee that records their session into a file.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/record/command_line.h"
#include "tools/record/net.h"
#include "tools/record/relay.h"
#include "tools/record/session_writer.h"

using namespace zrecord;

namespace {

// RecordHelp promises these exit codes to users, so both places change together.
constexpr int kRecorded = 0;
constexpr int kNotWrittenWhole = 1;
constexpr int kBadCommandLine = 2;
constexpr int kNotReached = 3;

// Adds the full stop itself, so reasons are passed without one. Returning the code lets callers
// leave main in one statement.
int Fail(int code, const std::string& why) {
    std::fprintf(stderr, "zjdwp-record: %s.\n", why.c_str());
    return code;
}

// A side reached by listening: its listener, made before any side is waited for.
struct Waiting {
    // Stays invalid for a side that is connected to.
    Socket listener;
    zjdwp::host::Endpoint bound;
};

bool StartListening(const Reach& reach, const char* who, Waiting* waiting, std::string* why) {
    if (!reach.listen) return true;
    waiting->listener = Listen(reach.endpoint, &waiting->bound, why);
    if (!waiting->listener.Valid()) return false;
    // Prints the bound endpoint rather than the requested one, since with port 0 only the former
    // can be attached to.
    std::fprintf(stderr, "zjdwp-record: waiting for the %s on %s\n", who,
                 zjdwp::host::EndpointText(waiting->bound).c_str());
    return true;
}

Socket Reached(const Reach& reach, const char* who, Waiting& waiting, std::chrono::milliseconds timeout,
               std::string* why) {
    // The timeout counts for connecting only. Waiting for a side has no limit and ends with a
    // connection, Ctrl-C or a failed accept.
    if (reach.listen) {
        Socket accepted = Accept(waiting.listener);
        if (!accepted.Valid()) *why = std::string("no ") + who + " connected";
        return accepted;
    }
    return Connect(reach.endpoint, timeout, why);
}

}  // namespace

int main(int argc, char** argv) {
    RecordOptions options;
    const std::string error = ReadRecordOptions(std::vector<std::string>(argv + 1, argv + argc), &options);
    if (!error.empty()) return Fail(kBadCommandLine, error);
    if (options.mode == RecordOptions::Mode::Help) {
        std::fputs(RecordHelp().c_str(), stdout);
        return 0;
    }
    // Done before the session file is created, so a bad address leaves no file behind. An empty
    // address passes as 127.0.0.1.
    for (const Reach* reach : {&options.host, &options.debuggee})
        if (!IsNumeric(reach->endpoint))
            return Fail(kBadCommandLine, "the address " + reach->endpoint.address + " is not numeric");
    // Comes before the first wait, so Ctrl-C ends that wait and the cleanup below still runs.
    RouteSignals();
    std::string why;
    std::unique_ptr<SessionWriter> writer = SessionWriter::Create(options.output, &why);
    if (!writer) return Fail(kBadCommandLine, why);
    // For failures before the relay starts, when there is no session to keep. The writer is
    // destroyed before its file is removed.
    const auto unreached = [&](const std::string& reason) {
        writer.reset();
        std::remove(options.output.c_str());
        return Fail(kNotReached, reason);
    };
    Waiting debuggeeWait;
    Waiting hostWait;
    // Both listeners open before either side is awaited, so the second side can already connect
    // while the first is still missing.
    if (!StartListening(options.debuggee, "debuggee", &debuggeeWait, &why) ||
        !StartListening(options.host, "host", &hostWait, &why))
        return unreached(why);
    // The sides that come to the recorder first, then those it goes to; the debuggee before the host.
    Socket debuggee;
    Socket host;
    // Each side matches exactly one pass. With --host-listen and --debuggee-connect, the first
    // pass accepts the host and the second connects to the debuggee.
    for (bool listening : {true, false}) {
        if (options.debuggee.listen == listening) {
            debuggee = Reached(options.debuggee, "debuggee", debuggeeWait, options.timeout, &why);
            if (!debuggee.Valid()) return unreached(why);
        }
        if (options.host.listen == listening) {
            host = Reached(options.host, "host", hostWait, options.timeout, &why);
            if (!host.Valid()) return unreached(why);
        }
    }
    std::fprintf(stderr, "zjdwp-record: recording into %s\n", options.output.c_str());
    // The sockets move into the relay, while the writer stays owned here to be counted and flushed
    // after Run.
    Relay relay(std::move(host), std::move(debuggee), *writer);
    const Ender ender = relay.Run(Interrupt());
    const int64_t fromHost = writer->Packets(Side::Host);
    const int64_t fromDebuggee = writer->Packets(Side::Debuggee);
    // This result decides the exit code, not who ended the session: a recording stopped by Ctrl-C
    // also returns kRecorded once flushed.
    if (!writer->Flush())
        return Fail(kNotWrittenWhole, "the session file " + options.output + " could not be written whole");
    const char* end = ender == Ender::Host       ? "the host ended the session"
                      : ender == Ender::Debuggee ? "the debuggee ended the session"
                                                 : "the recording was stopped";
    std::fprintf(
        stderr, "zjdwp-record: %s; %lld packets from the host and %lld from the debuggee are in %s.\n", end,
        static_cast<long long>(fromHost), static_cast<long long>(fromDebuggee), options.output.c_str());
    return kRecorded;
}
