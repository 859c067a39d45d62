// Serving a program to a debugger (--connect, --listen): the connection, VM_START, the sessions, and the
// commands until the connection ends; then the program runs to its end on its own.
#include <thread>

#include "tools/zsim/debugger_seam.h"
#include "tools/zsim/interpreter.h"
#include "tools/zsim/uncaught.h"
#include "tools/zsim/wire/connection.h"
#include "tools/zsim/wire/debuggee.h"

namespace zsim {
namespace {

constexpr int kProgramFailed = 1;
constexpr int kNoDebugger = 3;

}  // namespace

int ServeDebugger(const Options& options, const Program& program, std::ostream& out, std::ostream& err) {
    const Connected connected = options.mode == Options::Mode::Connect
                                    ? ConnectToDebugger(options.address, options.port)
                                    : WaitForDebugger(options.address, options.port, out);
    if (connected.socket == zjdwp::platform::kInvalidSocket) {
        err << "zsim: " << connected.error << "\n";
        return kNoDebugger;
    }

    Debuggee debuggee(program, options.sessions, options.idSize, options.suspend);
    Interpreter interpreter(program, debuggee, [&out](const std::string& line) {
        out << line << "\n" << std::flush;
    });
    debuggee.Bind(interpreter);
    debuggee.Attach(zjdwp::Ref<JVMAcceptConnector>(new JVMAcceptConnector(connected.socket)));
    debuggee.SendVmStart();
    interpreter.Start(options.sessions);

    RunReport report;
    std::thread waiter([&] { report = interpreter.Wait(); });
    const Debuggee::End end = debuggee.Serve();
    waiter.join();

    if (end == Debuggee::End::Exited) return debuggee.ExitCode();
    for (const auto& session : report.failed) err << "zsim: " << UncaughtSentence(program, *session) << "\n";
    return report.Clean() ? 0 : kProgramFailed;
}

}  // namespace zsim
