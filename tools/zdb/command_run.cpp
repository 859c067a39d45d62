// Running and stopping the debuggee: continue, step, next, finish, suspend, resume; and the connection:
// attach, listen, quit, kill.
#include <functional>
#include <optional>

#include "tools/zdb/commands.h"
#include "tools/zdb/debugger.h"
#include "tools/zdb/reasons.h"
#include "tools/zdb/text.h"

namespace zdb {
namespace {

// The exit code `kill` ends the debuggee with.
constexpr int32_t kKilled = 1;

// Where the current thread stands: its depth and its line in the selected frame's routine.
struct Standing {
    size_t depth = 0;
    int64_t line = -1;
    const zjdwp::host::Unit* unit = nullptr;
    std::string method;
};

bool StandingOf(Debugger& zdb, Standing* standing) {
    Stack stack;
    if (!zdb.CurrentStack(&stack, true)) return false;
    standing->depth = stack.frames.size();
    standing->line = stack.frames.front().place.line;
    standing->unit = stack.frames.front().place.unit;
    standing->method = stack.frames.front().place.method;
    return true;
}

// Steps the current thread by `depth` until `done` says it stands where the command ends, telling only
// that last stop; a stop for anything else (a breakpoint, the end, Ctrl-C) ends it there, told as it came.
bool StepUntil(Debugger& zdb, Session* session, int32_t depth, const std::string& name,
               const std::function<bool(const Standing&, int steps)>& done) {
    for (int steps = 1;; ++steps) {
        const Held<JThreadReference> thread = session->CurrentThread();
        const int64_t number = thread ? session->ThreadNumber(thread->ThreadID()) : 0;
        if (const int32_t result = session->Step(depth, true))
            return zdb.Fail("Cannot " + name + ": " + Reason(result) + ".");
        if (!zdb.WaitForStop()) return false;
        if (session->IsGone() || session->CurrentState() != Session::State::Stopped) return true;
        const std::optional<zjdwp::host::Stop> stop = session->Host().StopOf(number);
        if (!stop || stop->reason != zjdwp::host::Stop::Reason::Step) return true;  // told already
        Standing standing;
        if (!StandingOf(zdb, &standing) || done(standing, steps)) {
            zdb.Out().Print(session->StopNotice(*stop));
            return true;
        }
    }
}

// The frames of the current thread, for a step that needs them; false with the error printed.
bool FramesToStep(Debugger& zdb, Session* session, const std::string& name, Stack* stack) {
    std::vector<zjdwp::host::FrameView> frames;
    if (const int32_t result = session->Frames(&frames))
        return zdb.Fail("Cannot " + name + ": the current thread's frames cannot be had: " + Reason(result) +
                        ".");
    // A step over or out of a frame that is not there would let the program run to its end.
    if (frames.empty())
        return zdb.Fail(name +
                        " needs a frame: the current thread stands in no unit yet (step enters the first "
                        "one).");
    return zdb.CurrentStack(stack);
}

bool ReadTimes(Debugger& zdb, const Arguments& arguments, const std::string& name, int* times) {
    long value = 1;
    if (arguments.words.size() > 1 ||
        (arguments.words.size() == 1 && (!ReadCount(arguments.words[0], 1000000, &value) || value < 1)))
        return zdb.Fail(name + " takes how many lines to go, 1 or more: " + name + " [N].");
    *times = static_cast<int>(value);
    return true;
}

bool StepLines(Debugger& zdb, const Arguments& arguments, int32_t depth, const std::string& name) {
    int times = 1;
    if (!ReadTimes(zdb, arguments, name, &times)) return false;
    Session* session = zdb.Stopped();
    if (!session) return false;
    Stack stack;
    if (depth != JStepDepth::STEP_INTO && !FramesToStep(zdb, session, name, &stack)) return false;
    if (times == 1) {
        if (const int32_t result = session->Step(depth))
            return zdb.Fail("Cannot " + name + ": " + Reason(result) + ".");
        return zdb.WaitForStop();
    }
    return StepUntil(zdb, session, depth, name,
                     [times](const Standing&, int steps) { return steps >= times; });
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

bool RunStep(Debugger& zdb, const Arguments& arguments) {
    return StepLines(zdb, arguments, JStepDepth::STEP_INTO, "step");
}

bool RunNext(Debugger& zdb, const Arguments& arguments) {
    return StepLines(zdb, arguments, JStepDepth::STEP_OVER, "next");
}

bool RunUntil(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Stopped();
    Stack stack;
    if (!session || !FramesToStep(zdb, session, "until", &stack)) return false;
    // The frame it runs in is the top one: until goes on below the line where that frame stands.
    Standing start;
    if (!StandingOf(zdb, &start)) return false;
    return StepUntil(zdb, session, JStepDepth::STEP_OVER, "until", [start](const Standing& now, int) {
        // Back in a loop's earlier lines it goes on; out of the frame, or below the line, it ends.
        if (now.depth != start.depth) return now.depth < start.depth;
        return now.line > start.line || now.unit != start.unit || now.method != start.method;
    });
}

bool RunFinish(Debugger& zdb, const Arguments& /*arguments*/) {
    Session* session = zdb.Stopped();
    Stack stack;
    if (!session || !FramesToStep(zdb, session, "finish", &stack)) return false;
    const size_t depth = stack.frames.size();
    const size_t selected = static_cast<size_t>(stack.index);
    if (selected + 1 >= depth)
        return zdb.Fail("finish needs a caller to return to: " + stack.place.typeName +
                        " is the outermost frame (continue runs on to the end).");
    // The selected frame returns once the stack is below it: a step out of each frame above it, and of it.
    const size_t until = depth - selected - 1;
    return StepUntil(zdb, session, JStepDepth::STEP_OUT, "finish",
                     [until](const Standing& now, int) { return now.depth <= until; });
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
