#include <utility>

#include "core/blocking_queue.h"
#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"

using namespace zjdwp;

JEventQueue::JEventQueue(JVirtualMachine* vm, std::shared_ptr<platform::ManualResetEvent> stopEvent)
    : JMirror(vm),
      m_queue(std::make_unique<JBlockingQueue<JEventSet*>>(L"Event Set", std::move(stopEvent))) {}

JEventQueue::~JEventQueue() {
    DisposeAllEvents();
}

int32_t JEventQueue::Add(JEventSet* set) {
    return Guarded([&] {
        JEventSet* pushed = set;
        return m_queue->Push(std::move(pushed));
    });
}

int32_t JEventQueue::WaitForVMEvent() {
    return m_queue->WaitNotEmpty();
}

int32_t JEventQueue::RemoveNoWait(JEventSet** set) {
    if (!set) return JDWPError::ILLEGAL_ARGUMENT;
    *set = nullptr;
    return m_queue->TryPop(set);
}

void JEventQueue::DisposeAllEvents() {
    for (JEventSet* set : m_queue->TakeAll()) {
        set->DisposeAllEvents();
        set->Dispose();
    }
}
