// Under Wine a Windows program cannot start a Linux program and watch it, so it asks the launcher that runs
// it (tests/launcher) to do that on the Linux side.
#include "platform/process.h"

#include <cstdlib>
#include <string>

#include "platform/launch_channel.h"
#include "platform/socket.h"

namespace zjdwp::platform {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The launcher named by the environment, connected; null when there is none.
std::unique_ptr<LaunchChannel> ConnectLauncher(std::string* token, std::string* error) {
    const char* named = std::getenv(kLauncherVariable);
    const std::string where = named ? named : "";
    // The variable holds a port, a colon and a token: "40123:abc" gives port 40123 and token
    // "abc". The split is at the first colon, so the token may hold others.
    const size_t colon = where.find(':');
    if (colon == std::string::npos) {
        SetError(error, std::string("no launcher: run the program under zjdwp-launcher, which sets ") +
                            kLauncherVariable);
        return nullptr;
    }
    *token = where.substr(colon + 1);
    SocketAddress address;
    const unsigned long port = std::strtoul(where.substr(0, colon).c_str(), nullptr, 10);
    SocketHandle socket = kInvalidSocket;
    // strtoul answers 0 for text without digits, so the test for 0 refuses that too, and the upper
    // bound keeps the cast to uint16_t from cutting the number. The tests stop at the first
    // failure.
    if (port == 0 || port > 0xffff || !ResolveNumeric("127.0.0.1", static_cast<uint16_t>(port), &address) ||
        (socket = OpenStreamSocket(address.family)) == kInvalidSocket || !Connect(socket, address)) {
        Close(socket);
        SetError(error, "cannot reach the launcher at " + where.substr(0, colon));
        return nullptr;
    }
    return std::make_unique<LaunchChannel>(socket);
}

}  // namespace

std::unique_ptr<Process> Process::Start(const std::vector<std::string>& argv, std::string* error) {
    if (argv.empty()) {
        SetError(error, "no program given");
        return nullptr;
    }
    std::string token;
    std::unique_ptr<LaunchChannel> launcher = ConnectLauncher(&token, error);
    if (!launcher) return nullptr;
    // The count goes ahead of the arguments to tell the launcher how many strings follow. After
    // one failed Send the && chain sends nothing more.
    bool sent =
        launcher->Send(token) && launcher->Send("start") && launcher->Send(std::to_string(argv.size()));
    for (const std::string& argument : argv) sent = sent && launcher->Send(argument);
    std::string answer;
    std::string detail;
    // Two strings are read whatever the outcome: after "started" the second is a number for the
    // Process, otherwise it is the error text.
    if (!sent || !launcher->Receive(&answer) || !launcher->Receive(&detail)) {
        SetError(error, "the launcher ended the conversation");
        return nullptr;
    }
    if (answer != "started") {
        SetError(error, detail);
        return nullptr;
    }
    return std::unique_ptr<Process>(new Process(std::atoi(detail.c_str()), std::move(launcher)));
}

void Process::Reap() {
    std::string ended;
    std::string signalled;
    std::string code;
    ExitStatus status{false, -1};  // the launcher went away without telling
    // The answers "ended", "1", "9" give a status of signalled with code 9; a missing or different
    // answer keeps the -1 set above.
    if (m_launcher->Receive(&ended) && ended == "ended" && m_launcher->Receive(&signalled) &&
        m_launcher->Receive(&code))
        status = ExitStatus{signalled == "1", std::atoi(code.c_str())};
    // The lock is taken only after the blocking reads, so that Kill can get in and send while this
    // waits.
    std::lock_guard<std::mutex> hold(m_mutex);
    m_status = status;
    m_ended.notify_all();
}

void Process::Kill() {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Once a status is recorded nothing more is sent; the mutex keeps Reap from recording one
    // between the test and the Send.
    if (!m_status) m_launcher->Send("kill");
}

}  // namespace zjdwp::platform
