// Running and stopping: continue, steps and pause, each on one thread or on every held thread.
#include "tools/dap/failure.h"
#include "tools/dap/request_error.h"
#include "tools/dap/session.h"

namespace zdap {

// Drops the thread's stored variables and frame numbers. nextFrameId is not set back, so a
// forgotten number is not given to another frame later: FrameOf finds nothing for it.
void Session::Forget(int64_t threadId) {
    Connection& connection = *m_connection;
    connection.variables.ForgetThread(threadId);
    for (auto it = connection.frames.begin(); it != connection.frames.end();)
        it = it->second.first == threadId ? connection.frames.erase(it) : std::next(it);
}

// Forgets first, since stored containers point at frames that hold only while the thread stands.
// They stay forgotten even when the host refuses to resume the thread.
int32_t Session::Release(int64_t threadId) {
    Forget(threadId);
    return m_connection->host->Release(threadId);
}

ContinueBody Session::Continue(const ThreadArguments& arguments) {
    Connection& connection = Connected();
    ContinueBody body;
    body.allThreadsContinued = !arguments.singleThread;
    if (arguments.singleThread) {
        Check(Release(arguments.threadId),
              "thread " + std::to_string(arguments.threadId) + " could not resume");
        return body;
    }
    // ReleaseAll does not pass through Release above, so each held thread is forgotten here, while
    // Held still lists it.
    for (int64_t threadId : connection.host->Held()) Forget(threadId);
    const int32_t result = connection.host->ReleaseAll();
    // A debuggee that ends as it resumes is no failed continue; its end is told by OnEnd.
    Check(result == JDWPError::VM_DEAD ? JResult::SUCCESS : result, "a thread could not resume");
    return body;
}

void Session::Step(const ThreadArguments& arguments, int32_t depth) {
    Connection& connection = Connected();
    const int64_t threadId = arguments.threadId;
    if (!connection.host->StopOf(threadId))
        throw RequestError("thread " + std::to_string(threadId) + " is running: it steps once it stops");
    // The step is asked for while the thread is still held; resumed first, it could run past the
    // place where the step should end.
    Check(connection.host->Step(threadId, depth), "the step was refused");
    Check(Release(threadId), "thread " + std::to_string(threadId) + " could not resume");
    if (arguments.singleThread) return;
    // The other held threads run on meanwhile, as the protocol has it.
    for (int64_t other : connection.host->Held()) {
        // The requested step is already under way, so a thread that does not resume fails nothing
        // here; it just gets no "continued" event.
        if (Release(other) != JResult::SUCCESS) continue;
        Event event;
        event.event = "continued";
        event.body = ContinuedEventBody{other, false};
        // Queued rather than sent, so that it follows the response to the step request.
        m_after.push_back(event);
    }
}

NoBody Session::Next(const ThreadArguments& arguments) {
    Step(arguments, JStepDepth::STEP_OVER);
    return {};
}

NoBody Session::StepIn(const ThreadArguments& arguments) {
    Step(arguments, JStepDepth::STEP_INTO);
    return {};
}

NoBody Session::StepOut(const ThreadArguments& arguments) {
    Step(arguments, JStepDepth::STEP_OUT);
    return {};
}

NoBody Session::Pause(const ThreadArguments& arguments) {
    Connection& connection = Connected();
    if (connection.noDebug) throw RequestError(NoDebugReason());
    // Answered as a success without a second "stopped" event, and the frames and variables already
    // handed out stay valid.
    if (connection.host->StopOf(arguments.threadId)) return {};  // it stands already
    if (!connection.host->ThreadId(arguments.threadId))
        throw RequestError("no thread has the number " + std::to_string(arguments.threadId));
    Check(connection.host->Pause(arguments.threadId),
          "thread " + std::to_string(arguments.threadId) + " could not be paused");
    // The stop is told from here, through m_after, so the editor gets the response to its pause
    // before the event. Frames and variables need no forgetting: Release did that when the thread
    // last resumed.
    StoppedEventBody stopped;
    stopped.reason = "pause";
    stopped.threadId = arguments.threadId;
    Event event;
    event.event = "stopped";
    event.body = stopped;
    m_after.push_back(event);
    return {};
}

}  // namespace zdap
