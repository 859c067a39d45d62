// Running and stopping: continue, steps and pause, each on one thread or on every held thread.
#include "tools/dap/session.h"

#include "tools/dap/request_error.h"

namespace zdap {
namespace {

// The second pattern lies within the first, so a step needs both: a filter that admits the units
// and an exclusion that takes the built-in classes out again.
constexpr const wchar_t* kUnitClasses = L"$Ruvano.*";
constexpr const wchar_t* kBuiltInClasses = L"$Ruvano.Builtin.*";

}  // namespace

// The variables are forgotten before the thread resumes, because their containers point to frames
// of this stop, which the thread leaves as it runs.
int32_t Session::Release(int64_t threadId) {
    Connection& connection = *m_connection;
    connection.variables.ForgetThread(threadId);
    const int32_t result = connection.threads->Release(threadId);
    // A debuggee that ended as it resumed (its VM_DEATH came before the reply) has nothing left to resume;
    // terminated follows.
    return result == JDWPError::VM_DEAD ? JResult::SUCCESS : result;
}

// Does nothing for a thread without a step. Step and OnEventSet both call it, which keeps a thread
// to one step request at a time.
void Session::DeleteStep(int64_t threadId) {
    const auto found = m_connection->steps.find(threadId);
    if (found == m_connection->steps.end()) return;
    m_connection->vm()->m_eventRequestManager->DeleteEventRequest(found->second);
    m_connection->steps.erase(found);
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
    int32_t failed = JResult::SUCCESS;
    // One thread's failure does not keep the others standing: the loop runs to its end, and the
    // last failing result is reported after it.
    for (int64_t threadId : connection.threads->Held())
        if (int32_t result = Release(threadId)) failed = result;
    ReleaseStart();
    Check(failed, "a thread could not resume");
    return body;
}

// The request is made, filtered and enabled while the thread still stands. Were the thread
// released first, it could run past the next line before the step took hold.
void Session::Step(const ThreadArguments& arguments, int32_t depth) {
    Connection& connection = Connected();
    const int64_t threadId = arguments.threadId;
    if (!connection.threads->HoldOf(threadId))
        throw RequestError("thread " + std::to_string(threadId) + " is running: it steps once it stops");
    DeleteStep(threadId);
    Owned<JThreadReference> thread = connection.threads->Mirror(threadId);
    JStepRequest* request = nullptr;
    JEventRequestManager* manager = connection.vm()->m_eventRequestManager;
    // From here on the first failure skips the remaining calls and reaches the clean-up below.
    int32_t result = manager->CreateStepRequest(thread.get(), JStepSize::LINE, depth, &request);
    // Steps go from line to line of the units, never into a built-in kind's pseudo-class.
    if (result == JResult::SUCCESS) result = request->SetSuspendPolicy(JSuspendPolicy::EVENT_THREAD);
    if (result == JResult::SUCCESS) result = request->AddClassFilter(kUnitClasses);
    if (result == JResult::SUCCESS) result = request->AddClassExclusionFilter(kBuiltInClasses);
    if (result == JResult::SUCCESS) result = request->Enable();
    if (result != JResult::SUCCESS) {
        // A request that was created but not completed is deleted before the error goes out; the
        // thread is still held and can be stepped again.
        if (request) manager->DeleteEventRequest(request);
        Check(result, "the step was refused");
    }
    connection.steps[threadId] = request;
    Check(Release(threadId), "thread " + std::to_string(threadId) + " could not resume");
    if (arguments.singleThread) return;
    // The other held threads run on meanwhile, as the protocol has it.
    for (int64_t other : connection.threads->Held()) {
        // A thread that did not resume is not announced as continued.
        if (Release(other) != JResult::SUCCESS) continue;
        Event event;
        event.event = "continued";
        event.body = ContinuedEventBody{other, false};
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
    // JDWP counts suspensions, so suspending a thread twice would take two resumes to set it
    // running.
    if (connection.threads->HoldOf(arguments.threadId)) return {};  // it stands already
    Owned<JThreadReference> thread = connection.threads->Mirror(arguments.threadId);
    Check(thread->Suspend(), "thread " + std::to_string(arguments.threadId) + " could not be paused");
    // The thread was suspended directly, so there is no event set to store; the last argument
    // marks the hold as such. JDWP sends no event for a suspension either, which is why the
    // stopped event is made here.
    connection.threads->Stop(arguments.threadId, nullptr, true);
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
