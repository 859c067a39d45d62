// zjdwp-replay: plays the debuggee's side of a recorded session to a host.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/record/command_line.h"
#include "tools/record/net.h"
#include "tools/record/replayer.h"
#include "tools/record/session_reader.h"

using namespace zrecord;

namespace {

// Exit codes of the program. The help and the printed session also exit with 0, the value of
// kFollowed.
constexpr int kFollowed = 0;
constexpr int kParted = 1;
constexpr int kCannotReplay = 2;
constexpr int kNotReached = 3;

int Fail(int code, const std::string& why) {
    std::fprintf(stderr, "zjdwp-replay: %s.\n", why.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    ReplayOptions options;
    const std::string error = ReadReplayOptions(std::vector<std::string>(argv + 1, argv + argc), &options);
    if (!error.empty()) return Fail(kCannotReplay, error);
    if (options.mode == ReplayOptions::Mode::Help) {
        std::fputs(ReplayHelp().c_str(), stdout);
        return 0;
    }
    // Checked before the session is read or a socket is opened. Print mode is exempt, because it
    // returns before the endpoint is used.
    if (options.mode == ReplayOptions::Mode::Replay && !IsNumeric(options.host.endpoint))
        return Fail(kCannotReplay, "the address " + options.host.endpoint.address + " is not numeric");
    Session session;
    std::string why;
    if (!ReadSessionFile(options.session, &session, &why))
        return Fail(kCannotReplay, "cannot read the session " + options.session + ": " + why);
    if (options.mode == ReplayOptions::Mode::Print) {
        std::fputs(SessionText(session).c_str(), stdout);
        return 0;
    }
    // Done before a connection exists, so an unsuitable session fails with kCannotReplay and no
    // host is kept waiting.
    if (!Replayable(session, &why))
        return Fail(kCannotReplay, "cannot replay " + options.session + ": " + why);
    RouteSignals();
    Socket host;
    if (options.host.listen) {
        zjdwp::host::Endpoint bound;
        Socket listener = Listen(options.host.endpoint, &bound, &why);
        if (!listener.Valid()) return Fail(kNotReached, why);
        // Names the endpoint that Listen filled in, not the one asked for. It goes to stderr,
        // which leaves stdout to the help and the printed session.
        std::fprintf(stderr, "zjdwp-replay: waiting for the host on %s\n",
                     zjdwp::host::EndpointText(bound).c_str());
        host = Accept(listener);
        if (!host.Valid()) return Fail(kNotReached, "no host connected");
    } else {
        host = Connect(options.host.endpoint, options.timeout, &why);
        if (!host.Valid()) return Fail(kNotReached, why);
    }
    // The temporary Replayer refers to session, which outlives it here; the outcome is a value, so
    // it stays usable once the Replayer is gone.
    const ReplayOutcome outcome = Replayer(session, options.idle).Run(host, Interrupt());
    switch (outcome.how) {
        case ReplayOutcome::How::Followed:
            std::fprintf(stderr, "zjdwp-replay: %s.\n", outcome.report.c_str());
            return kFollowed;
        case ReplayOutcome::How::NoHandshake:
            return Fail(kNotReached, outcome.report);
        // A stopped replay shares exit code 1 with a parted one; the report tells them apart.
        case ReplayOutcome::How::Parted:
        case ReplayOutcome::How::Stopped:
            break;
    }
    return Fail(kParted, outcome.report);
}
