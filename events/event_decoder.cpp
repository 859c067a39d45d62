#include "events/event_decoder.h"

#include <utility>

#include "core/command.h"
#include "core/guarded.h"
#include "core/transport.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/threads.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

int32_t EventDecoder::Decode(JVirtualMachine* vm, const JDWPMessage& packet, EventSetPtr* set) {
    set->reset();
    return Guarded([&] {
        EventDecoder decoder(vm, packet);
        uint8_t suspendPolicy = 0;
        if (int32_t result = decoder.m_in.ReadByte(&suspendPolicy)) return result;
        EventSetPtr made(new JEventSet(vm, suspendPolicy));
        if (int32_t result = decoder.ReadEvents(made.get())) return result;
        // The thread the set suspended, for its Resume: that of its first event.
        JDWPReader again(vm, &packet);
        again.ReadByte(&suspendPolicy);
        made->m_hasThread = ReadFirstThread(again, made->m_threadID);
        // The debuggee is going: from here on a command fails at once instead of waiting; one sent already
        // still takes a reply that comes before the connection ends.
        if (decoder.m_vmDied) Transport::Of(*vm).link->died.store(true, std::memory_order_release);
        *set = std::move(made);
        return JResult::SUCCESS;
    });
}

void EventDecoder::ResumeDropped(JVirtualMachine* vm, const JDWPMessage& packet) {
    Guarded([&] {
        JDWPReader in(vm, &packet);
        uint8_t policy = JSuspendPolicy::NONE;
        if (in.ReadByte(&policy) != JResult::SUCCESS || policy == JSuspendPolicy::NONE)
            return JResult::SUCCESS;
        uint8_t threadID[8] = {};
        const bool oneThread = policy == JSuspendPolicy::EVENT_THREAD && ReadFirstThread(in, threadID);
        if (!oneThread) return JDWPCommand(vm, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_Resume).Send();
        JDWPCommand resume(vm, JThreadReference::CmdSet, JThreadReference::Cmd_Resume);
        resume.Writer()->WriteObjectID(threadID);
        return resume.Send();
    });
}

// Every kind but these begins its payload with the thread the event happened in.
bool EventDecoder::ReadFirstThread(JDWPReader& in, uint8_t* threadID) {
    int32_t count = 0;
    uint8_t kind = 0;
    int32_t requestID = 0;
    in.ReadCount(&count);
    in.ReadByte(&kind);
    in.ReadInt(&requestID);
    if (in.Result() || count == 0) return false;
    switch (kind) {
        case JEventKind::SINGLE_STEP:
        case JEventKind::BREAKPOINT:
        case JEventKind::EXCEPTION:
        case JEventKind::THREAD_START:
        case JEventKind::THREAD_DEATH:
        case JEventKind::CLASS_PREPARE:
        case JEventKind::FIELD_ACCESS:
        case JEventKind::FIELD_MODIFICATION:
        case JEventKind::METHOD_ENTRY:
        case JEventKind::METHOD_EXIT:
        case JEventKind::VM_START:
            return in.ReadObjectID(threadID) == JResult::SUCCESS;
        default:
            return false;
    }
}

int32_t EventDecoder::ReadEvents(JEventSet* set) {
    return m_in.ReadList([&] {
        EventPtr event;
        if (int32_t result = ReadEvent(&event)) return result;
        return set->AddTail(event.release());
    });
}

int32_t EventDecoder::ReadEvent(EventPtr* event) {
    uint8_t kind = 0;
    int32_t requestID = 0;
    m_in.ReadByte(&kind);
    m_in.ReadInt(&requestID);
    if (int32_t result = m_in.Result()) return result;
    return ReadPayload(kind, requestID, event);
}

}  // namespace zjdwp

int32_t JVirtualMachine::HandleEvent(JVirtualMachine* vm, std::unique_ptr<JDWPMessage> packet) {
    return zjdwp::Guarded([&] {
        zjdwp::EventSetPtr set;
        const int32_t result = zjdwp::EventDecoder::Decode(vm, *packet, &set);
        if (result != JResult::SUCCESS) {
            // The debuggee suspended what the set says and waits for a resume that no host will send.
            zjdwp::Transport::Of(*vm).link->droppedEventSets.fetch_add(1, std::memory_order_relaxed);
            zjdwp::EventDecoder::ResumeDropped(vm, *packet);
            return result;
        }
        packet.reset();
        // A queue that no longer takes sets leaves this one to the holder, which disposes of it.
        if (int32_t refused = vm->m_eventQueue->Add(set.get())) return refused;
        (void)set.release();
        return JResult::SUCCESS;
    });
}
