#include "tools/zdb/demo.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>

#include "tools/zdb/child_process.h"
#include "tools/zdb/connect.h"
#include "tools/zdb/debugger.h"

namespace zdb {
namespace {

// In the demo program, the line of APP.SHOP.BOOK that books an order's total: every local is set there.
constexpr const char* kFirstBreak = "break APP.SHOP:13";
// What the person sees first, as if typed.
const char* const kFirstCommands[] = {kFirstBreak, "continue", "locals"};
// The scripted session: the first stop, a look around, a change, a step, and on to the end.
constexpr const char* kScript =
    "break APP.SHOP:13\n"
    "continue\n"
    "units\n"
    "where\n"
    "locals\n"
    "set net = 100\n"
    "next\n"
    "print APP.SHOP.last_total\n"
    "source\n"
    "delete 1\n"
    "continue\n";
constexpr const char* kHint =
    "You are stopped in APP.SHOP.BOOK, booking Ada's order. Try print net, set net = 100, next, step,\n"
    "where, source and breaks; continue runs on to the next stop or to the end of the program.\n"
    "help lists every command, help COMMAND tells more; quit detaches and leaves.";
// How long the demo waits for zsim to end once zdb has let it go.
constexpr int kZsimEndMs = 10000;

// The zsim the build made beside zdb, unless --zsim names another.
std::string FindZsim(const Options& options, const char* argv0) {
    if (!options.zsim.empty()) return options.zsim;
#ifdef ZDB_ZSIM
    if (access(ZDB_ZSIM, X_OK) == 0) return ZDB_ZSIM;
#endif
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string(argv0);
    folder = folder.substr(0, folder.rfind('/') + 1);
    for (const std::string& candidate : {folder + "../zsim/zsim", folder + "zsim"})
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return "zsim";
}

}  // namespace

int RunDemo(const Options& options, const char* argv0) {
    const bool scripted = !isatty(STDIN_FILENO);
    Debugger zdb(options, scripted ? std::make_unique<std::istringstream>(kScript) : nullptr);
    const std::string zsimPath = FindZsim(options, argv0);
    Inbox zsimEnded;
    std::unique_ptr<ChildProcess> zsim;
    std::string startError;
    const Listening startZsim = [&](const std::string& said, uint16_t port) {
        zdb.Out().Print(said);
        const std::string address = "127.0.0.1:" + std::to_string(port);
        zdb.Out().Print("Starting " + zsimPath + " --connect " + address +
                        " (zsim's demo program: a shop that books two orders).");
        zsim = ChildProcess::Start(
            {zsimPath, "--connect", address},
            [&zdb](const std::string& line) { zdb.Notices().Post(Notice::Kind::Info, "[zsim] " + line); },
            [&zsimEnded] { zsimEnded.Post(Notice::Kind::Ended, ""); }, &startError);
        if (!zsim) zsimEnded.Post(Notice::Kind::Ended, "");
    };
    std::string how, error;
    JVirtualMachine* vm =
        ListenFor(Endpoint{"127.0.0.1", 0}, startZsim, zsimEnded.WakeDescriptor(), &how, &error);
    if (!vm) {
        zdb.Out().ShowNotices(zdb.Notices());
        if (!startError.empty()) error = "zsim could not start: " + startError + " (--zsim PATH names it).";
        zdb.Fail("zdb --demo: " + error);
        return ExitCode::kNoDebuggee;
    }
    // zsim prints before it ends, through a pipe: that comes first on the screen.
    const auto catchUp = [&zsim] {
        if (zsim) zsim->CatchUp(std::chrono::seconds(2));
    };
    if (!zdb.Adopt(vm, how + ", zsim's demo program", catchUp)) return ExitCode::kNoDebuggee;
    if (!scripted) {
        for (const char* command : kFirstCommands) {
            zdb.Out().Print(std::string(Debugger::kPrompt) + command);
            if (!zdb.Execute(command)) break;
        }
        zdb.Out().Print(kHint);
    }
    const int code = zdb.RunCommands();
    if (zsim && !zsim->WaitForExit(kZsimEndMs)) zsim->Kill();
    zdb.Out().ShowNotices(zdb.Notices());
    return code;
}

}  // namespace zdb
