/*
 * Sets up a single-step request for one thread. The constructor stores the thread ID, size and
 * depth, and repeats them in the step modifier. Thread makes a mirror from the stored ID.
 */
#include <memory>

#include "core/guarded.h"
#include "events/event_request_modifier.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/threads.h"

using namespace zjdwp;

JStepRequest::JStepRequest(JVirtualMachine* vm, const JThreadReference* thread, int32_t size, int32_t depth)
    : JEventRequest(vm, JEventKind::SINGLE_STEP, JSuspendPolicy::ALL), m_size(size), m_depth(depth) {
    CopyThreadID(m_threadID, thread->ThreadID());
    StepModifier step;
    CopyThreadID(step.threadID, m_threadID);
    step.size = size;
    step.depth = depth;
    AddModifier(std::make_unique<ModifierInfo>(ModKind::Step, step));
}

int32_t JStepRequest::Thread(JThreadReference** thread) const {
    if (!thread) return JDWPError::ILLEGAL_ARGUMENT;
    *thread = nullptr;
    // A new mirror is made on each call, so the thread passed to the constructor need not live on.
    return Guarded([&] {
        *thread = new JThreadReference(m_vm, m_threadID);
        return JResult::SUCCESS;
    });
}
