#include <memory>

#include "core/guarded.h"
#include "core/packet_reader.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/virtual_machine.h"

namespace {

// Owns a set until the queue takes it.
struct SetHolder {
    JEventSet* set;
    ~SetHolder() {
        if (set) {
            set->DisposeAllEvents();
            set->Dispose();
        }
    }
};

}  // namespace

// Decodes the kinds the transport itself produces; the other kinds are not decoded yet and their packets
// are dropped.
int32_t JVirtualMachine::HandleEvent(JVirtualMachine* vm, std::unique_ptr<JDWPMessage> packet) {
    return zjdwp::Guarded([&] {
        JDWPReader in(vm, packet.get());
        uint8_t suspendPolicy = 0;
        int32_t count = 0;
        in.ReadByte(&suspendPolicy);
        in.ReadInt(&count);
        if (in.Result()) return in.Result();
        SetHolder holder{new JEventSet(vm, suspendPolicy)};
        for (int32_t i = 0; i < count; ++i) {
            uint8_t kind = 0;
            int32_t requestID = 0;
            in.ReadByte(&kind);
            in.ReadInt(&requestID);
            if (in.Result()) return in.Result();
            if (kind != JEventKind::VM_DISCONNECTED) return JDWPError::NOT_IMPLEMENTED;
            auto event = new JVMDisconnectEvent(vm, requestID);
            if (int32_t result = holder.set->AddTail(event)) {
                event->Dispose();
                return result;
            }
        }
        if (int32_t result = vm->m_eventQueue->Add(holder.set)) return result;
        holder.set = nullptr;
        return JResult::SUCCESS;
    });
}
