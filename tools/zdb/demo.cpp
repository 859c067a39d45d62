#include "tools/zdb/demo.h"

#include <zjdwp/host/system.h>

#include <sstream>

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
}  // namespace

int RunDemo(const Options& options) {
    // Commands of the person's own (--batch) take the place of the demo's script and its first stop.
    const bool own = !options.batchFile.empty();
    const bool scripted = own || !zjdwp::host::system::InputIsTerminal();
    Debugger zdb(options, scripted && !own ? std::make_unique<std::istringstream>(kScript) : nullptr);
    const std::vector<std::string> argv = ZsimArguments(options, "");
    const Listening startZsim = [&](const std::string& said, uint16_t port) {
        zdb.Out().Print(said);
        zdb.Out().Print("Starting " + argv[0] + " --connect 127.0.0.1:" + std::to_string(port) +
                        " (zsim's demo program: a shop that books two orders).");
    };
    std::string error;
    zjdwp::host::ReachError why;
    std::unique_ptr<zjdwp::host::Debuggee> zsim =
        LaunchProgram(argv, options.timeout, startZsim, zdb.Notices(), &error, &why);
    if (!zsim) {
        zdb.Out().ShowNotices(zdb.Notices());
        if (why.what == zjdwp::host::ReachError::What::CannotStart)
            error = "zsim could not start: " + why.said + " (--zsim PATH names it).";
        zdb.Fail("zdb --demo: " + error);
        return ExitCode::kNoDebuggee;
    }
    if (!zdb.Adopt(std::move(zsim), "", ", zsim's demo program")) return ExitCode::kNoDebuggee;
    if (!scripted) {
        for (const char* command : kFirstCommands) {
            zdb.Out().Print(std::string(Debugger::kPrompt) + command);
            if (!zdb.Execute(command)) break;
        }
        zdb.Out().Print(kHint);
    }
    const int code = zdb.RunCommands();
    zdb.Out().ShowNotices(zdb.Notices());
    return code;
}

}  // namespace zdb
