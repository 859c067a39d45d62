#include <new>

#include "zjdwp/constants.h"
#include "zjdwp/events.h"

JEventSet::JEventSet(JVirtualMachine* vm, int32_t suspendPolicy)
    : JMirror(vm), m_suspendPolicy(suspendPolicy) {}

JEventSet::~JEventSet() = default;

int32_t JEventSet::AddTail(JEvent* event) {
    try {
        m_events.push_back(event);
    } catch (const std::bad_alloc&) {
        return JDWPError::OUT_OF_MEMORY;
    }
    return JResult::SUCCESS;
}

int32_t JEventSet::EventIterator(JEventIterator** iterator) {
    *iterator = nullptr;
    *iterator = new (std::nothrow) JEventIterator(m_events);
    return *iterator ? JResult::SUCCESS : JDWPError::OUT_OF_MEMORY;
}

void JEventSet::DisposeAllEvents() {
    for (JEvent* event : m_events) event->Dispose();
    m_events.clear();
}

void JEventSet::Dispose() {
    delete this;
}

JEventIterator::JEventIterator(const std::vector<JEvent*>& events) : m_events(events) {}

int32_t JEventIterator::NextEvent(JEvent** event) {
    *event = nullptr;
    if (m_next >= m_events.size()) return JDWPError::NOT_FOUND;
    *event = m_events[m_next++];
    return JResult::SUCCESS;
}

void JEventIterator::Dispose() {
    delete this;
}
