#include "events/event_decoder.h"

#include <utility>

#include "core/guarded.h"
#include "core/transport.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

void EventSetDisposer::operator()(JEventSet* set) const {
    set->DisposeAllEvents();
    set->Dispose();
}

int32_t EventDecoder::Decode(JVirtualMachine* vm, const JDWPMessage& packet, EventSetPtr* set) {
    set->reset();
    return Guarded([&] {
        EventDecoder decoder(vm, packet);
        uint8_t suspendPolicy = 0;
        if (int32_t result = decoder.m_in.ReadByte(&suspendPolicy)) return result;
        EventSetPtr made(new JEventSet(vm, suspendPolicy));
        if (int32_t result = decoder.ReadEvents(made.get())) return result;
        // The debuggee is gone: from here on every command fails at once instead of waiting.
        if (decoder.m_vmDied) Transport::Of(*vm).link->Lose();
        *set = std::move(made);
        return JResult::SUCCESS;
    });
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
        packet.reset();
        if (result != JResult::SUCCESS) return result;
        // A queue that no longer takes sets leaves this one to the holder, which disposes of it.
        if (int32_t refused = vm->m_eventQueue->Add(set.get())) return refused;
        (void)set.release();
        return JResult::SUCCESS;
    });
}
