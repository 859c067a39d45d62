/*
 * Gathers events under one suspend policy and hands them out one at a time through an iterator.
 * AddTail fills the set, and Resume then lifts the suspension as far as the policy reaches. The
 * set holds raw event pointers, so freeing the events is a separate step from freeing the set.
 */
#include <memory>

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/threads.h"

using namespace zjdwp;

JEventSet::JEventSet(JVirtualMachine* vm, int32_t suspendPolicy)
    : JMirror(vm), m_suspendPolicy(suspendPolicy) {}

JEventSet::~JEventSet() = default;

int32_t JEventSet::AddTail(JEvent* event) {
    const int32_t result = Guarded([&] {
        m_events.push_back(event);
        return JResult::SUCCESS;
    });
    // A failed append leaves the event outside the set, so it is disposed here and the caller must
    // not touch it after an error.
    if (result != JResult::SUCCESS) event->Dispose();
    return result;
}

int32_t JEventSet::EventIterator(JEventIterator** iterator) {
    *iterator = nullptr;
    return Guarded([&] {
        *iterator = new JEventIterator(m_events);
        return JResult::SUCCESS;
    });
}

int32_t JEventSet::Resume() {
    if (m_suspendPolicy == JSuspendPolicy::NONE) return JResult::SUCCESS;
    // Without a known thread, an EVENT_THREAD set falls through to JMirror::Resume.
    if (m_suspendPolicy == JSuspendPolicy::EVENT_THREAD && m_hasThread)
        return Guarded([&] {
            std::unique_ptr<JThreadReference, void (*)(JThreadReference*)> thread(
                new JThreadReference(m_vm, m_threadID), [](JThreadReference* made) { made->Dispose(); });
            return thread->Resume();
        });
    return JMirror::Resume();
}

void JEventSet::DisposeAllEvents() {
    for (JEvent* event : m_events) event->Dispose();
    m_events.clear();
}

// Does not dispose the events; DisposeAllEvents must come first if they are to go too.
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
