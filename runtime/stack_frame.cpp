#include "zjdwp/stack_frame.h"

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/threads.h"

using namespace zjdwp;

JStackFrame::JStackFrame(JVirtualMachine* vm, const uint8_t* frameID, JDWPLocation* location,
                         const uint8_t* threadID)
    : JMirror(vm), m_location(location) {
    CopyFrameID(m_frameID, frameID);
    CopyThreadID(m_threadID, threadID);
}

JStackFrame::~JStackFrame() = default;

void JStackFrame::Dispose() {
    delete this;
}

int32_t JStackFrame::Thread(JThreadReference** thread) const {
    *thread = nullptr;
    return Guarded([&] {
        *thread = new JThreadReference(m_vm, m_threadID);
        return JResult::SUCCESS;
    });
}
