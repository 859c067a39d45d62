// Running and stopping the debuggee: continue, step, next, finish, suspend, resume; and the connection:
// attach, listen, quit, kill.
#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/reasons.h"

namespace zdb {
namespace {

// The exit code `kill` ends the debuggee with.
constexpr int32_t kKilled = 1;

bool StepBy(Debugger& zdb, int32_t depth, const std::string& name) {
    Session* session = zdb.Stopped();
    if (!session) return false;
    // A step over or out of a frame that is not there would let the program run to its end.
    if (depth != JStepDepth::STEP_INTO) {
        std::vector<zjdwp::host::FrameView> stack;
        if (const int32_t result = session->Frames(&stack))
            return zdb.Fail("Cannot " + name +
                            ": the current thread's frames cannot be had: " + Reason(result) + ".");
        const size_t frames = stack.size();
        if (frames == 0)
            return zdb.Fail(name +
                            " needs a frame: the current thread stands in no unit yet (step enters the "
                            "first one).");
        if (depth == JStepDepth::STEP_OUT && frames == 1)
            return zdb.Fail(
                "finish needs a caller to return to: the frame is the outermost (continue runs on "
                "to the end).");
    }
    if (const int32_t result = session->Step(depth))
        return zdb.Fail("Cannot " + name + ": " + Reason(result) + ".");
    return zdb.WaitForStop();
}

bool Reach(Debugger& zdb, const Arguments& arguments, Options::Mode mode) {
    const bool listen = mode == Options::Mode::Listen;
    Endpoint endpoint;
    std::string problem;
    if (arguments.words.size() != 1 || !ReadEndpoint(arguments.words[0], listen, &endpoint, &problem)) {
        if (!problem.empty()) return zdb.Fail(problem);
        return zdb.Fail(listen ? "listen takes [ADDRESS:]PORT, a numeric address and a port from 0 to 65535."
                               : "attach takes HOST:PORT, a numeric address and a port from 1 to 65535.");
    }
    return zdb.Connect(mode, endpoint);
}

}  // namespace

bool RunContinue(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (session->CurrentState() == Session::State::Running) {
        zdb.Out().Print("The debuggee runs; waiting for it to stop.");
        return zdb.WaitForStop();
    }
    session->ClearStep();
    if (const int32_t result = session->ResumeAll())
        return zdb.Fail("Cannot resume the debuggee: " + Reason(result) + ".");
    return zdb.WaitForStop();
}

bool RunStep(Debugger& zdb, const Arguments& /*arguments*/) {
    return StepBy(zdb, JStepDepth::STEP_INTO, "step");
}

bool RunNext(Debugger& zdb, const Arguments& /*arguments*/) {
    return StepBy(zdb, JStepDepth::STEP_OVER, "next");
}

bool RunFinish(Debugger& zdb, const Arguments& /*arguments*/) {
    return StepBy(zdb, JStepDepth::STEP_OUT, "finish");
}

bool RunSuspend(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (session->CurrentState() == Session::State::Stopped) {
        zdb.Out().Print("The debuggee is suspended already.");
        return true;
    }
    if (const int32_t result = session->SuspendAll())
        return zdb.Fail("Cannot suspend the debuggee: " + Reason(result) + ".");
    std::string where;
    if (Held<JThreadReference> thread = session->CurrentThread())
        where = session->WhereThreadIs(thread.get());
    zdb.Out().Print("Suspended" + std::string(where.empty() ? "." : ": " + where));
    return true;
}

bool RunResume(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Connected();
    if (!session) return false;
    if (session->CurrentState() == Session::State::Running) {
        zdb.Out().Print("The debuggee runs already.");
        return true;
    }
    session->ClearStep();
    if (const int32_t result = session->ResumeAll())
        return zdb.Fail("Cannot resume the debuggee: " + Reason(result) + ".");
    zdb.Out().Print("Resumed; its stops will show here.");
    return true;
}

bool RunQuit(Debugger& zdb, const Arguments& /*arguments*/) {
    zdb.Quit();
    return true;
}

bool RunKill(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Connected();
    if (!session) return false;
    const int32_t result = session->Kill(kKilled);
    zdb.Quit();
    if (result) return zdb.Fail("The debuggee did not confirm its end: " + Reason(result) + ".");
    zdb.Out().Print("The debuggee was ended.");
    return true;
}

bool RunAttach(Debugger& zdb, const Arguments& arguments) {
    return Reach(zdb, arguments, Options::Mode::Attach);
}

bool RunListen(Debugger& zdb, const Arguments& arguments) {
    return Reach(zdb, arguments, Options::Mode::Listen);
}

}  // namespace zdb
