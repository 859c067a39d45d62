/*
 * Collects what an event request asks for before it is sent. Filters become modifiers that hold
 * their own copies of IDs or pattern text, in the order they were added, while the count is kept
 * apart in a field. Nothing here talks to the debuggee: Enable writes its command from this state.
 */
#include <memory>
#include <utility>

#include "core/guarded.h"
#include "events/event_request_modifier.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/threads.h"
#include "zjdwp/types.h"

using namespace zjdwp;

JEventRequest::JEventRequest(JVirtualMachine* vm, uint8_t eventKind, uint8_t suspendPolicy)
    : JMirror(vm), m_suspendPolicy(suspendPolicy), m_eventKind(eventKind) {}

JEventRequest::~JEventRequest() = default;

// Refused while enabled, since the debuggee already holds the old policy. Limiting the value to
// these three lets Enable narrow it to a byte without loss.
int32_t JEventRequest::SetSuspendPolicy(int32_t policy) {
    if (m_enabled) return JResult::EVENT_ENABLED;
    if (policy != JSuspendPolicy::NONE && policy != JSuspendPolicy::EVENT_THREAD &&
        policy != JSuspendPolicy::ALL)
        return JDWPError::ILLEGAL_ARGUMENT;
    m_suspendPolicy = policy;
    return JResult::SUCCESS;
}

int32_t JEventRequest::AddCountFilter(int32_t count) {
    if (m_enabled) return JResult::EVENT_ENABLED;
    if (count <= 0) return JDWPError::ILLEGAL_ARGUMENT;
    // A second call replaces the first count, so a request carries at most one.
    m_count = count;
    return JResult::SUCCESS;
}

// A count of -1 means none is set. Two modifiers and a count of 5 give 3, the two modifiers alone
// give 2.
int32_t JEventRequest::ModifierCount() const {
    return static_cast<int32_t>(m_modifiers.size()) + (m_count != -1 ? 1 : 0);
}

void JEventRequest::AddModifier(std::unique_ptr<ModifierInfo> modifier) {
    m_modifiers.push_back(std::move(modifier));
}

int32_t JEventRequest::AddThreadFilter(const JThreadReference* thread) {
    if (!thread) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        IdModifier payload;
        // The ID is copied, so the modifier does not depend on the caller's mirror staying alive.
        CopyThreadID(payload.id, thread->ThreadID());
        AddModifier(std::make_unique<ModifierInfo>(ModKind::ThreadOnly, payload));
        return JResult::SUCCESS;
    });
}

int32_t JEventRequest::AddClassFilter(const JReferenceType* type) {
    if (!type) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        IdModifier payload;
        CopyRefTypID(payload.id, type->RefTypeID());
        AddModifier(std::make_unique<ModifierInfo>(ModKind::ClassOnly, payload));
        return JResult::SUCCESS;
    });
}

int32_t JEventRequest::AddClassFilter(const wchar_t* pattern) {
    return AddPattern(ModKind::ClassMatch, pattern);
}

int32_t JEventRequest::AddClassExclusionFilter(const wchar_t* pattern) {
    return AddPattern(ModKind::ClassExclude, pattern);
}

// Match and exclusion differ only in the modifier kind.
int32_t JEventRequest::AddPattern(uint8_t modKind, const wchar_t* pattern) {
    if (!pattern) return JDWPError::INVALID_STRING;
    return Guarded([&] {
        AddModifier(std::make_unique<ModifierInfo>(modKind, PatternModifier{pattern}));
        return JResult::SUCCESS;
    });
}
