// Threads started and ended in the debuggee.
#include "zjdwp/constants.h"
#include "zjdwp/events.h"

// Copies the thread's ID, so the caller's buffer need not outlive the constructor.
JThreadStartEvent::JThreadStartEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID)
    : JEvent(vm, JEventKind::THREAD_START, requestID) {
    CopyThreadID(m_threadID, threadID);
}

// The mirror is made from the stored ID when asked for, not when the event is built.
int32_t JThreadStartEvent::Thread(JThreadReference** thread) const {
    return MakeThread(m_threadID, thread);
}

void JThreadStartEvent::Dispose() {
    delete this;
}

JThreadDeathEvent::JThreadDeathEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID)
    : JEvent(vm, JEventKind::THREAD_DEATH, requestID) {
    CopyThreadID(m_threadID, threadID);
}

// Works from the ID alone, in the same way as for a started thread.
int32_t JThreadDeathEvent::Thread(JThreadReference** thread) const {
    return MakeThread(m_threadID, thread);
}

void JThreadDeathEvent::Dispose() {
    delete this;
}
