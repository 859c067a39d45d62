// Composite event packets with arbitrary bodies, decoded and queued as the dispatcher does it.
//
// Input: the low five bits of byte 0 choose the width of each ID kind (field, method, object, reference
// type, frame): a set bit 8 bytes, a clear one 4. The rest is the packet's body. Every input gets a
// connection of its own, so that nothing one packet registers meets the next.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/packet.h"
#include "core/transport.h"
#include "tests/support/connected_vm.h"
#include "tests/support/host_objects.h"
#include "zjdwp/zjdwp.h"

namespace {

int Width(uint8_t choice, int bit) {
    return (choice >> bit) & 1 ? 8 : 4;
}

// Takes every queued set off the queue, walks its events and disposes of it.
int Drain(JEventQueue* queue) {
    int sets = 0;
    for (JEventSet* taken = nullptr; queue->RemoveNoWait(&taken) == JResult::SUCCESS; ++sets) {
        const zjdwp::test::EventSetPtr set(taken);
        JEventIterator* events = nullptr;
        if (set->EventIterator(&events) == JResult::SUCCESS) {
            for (JEvent* event = nullptr; events->NextEvent(&event) == JResult::SUCCESS;) {
                if (event->EventKind() == 0 && event->RequestID() == -1) std::abort();  // keeps the reads
            }
            events->Dispose();
        }
    }
    return sets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = input[0];
    const zjdwp::test::IdSizes sizes{Width(choice, 0), Width(choice, 1), Width(choice, 2), Width(choice, 3),
                                     Width(choice, 4)};
    zjdwp::test::ConnectedVM connected(sizes);
    if (!connected.vm) std::abort();
    auto packet = std::make_unique<JDWPMessage>(0x7fffffff, JEventSet::CmdSet, JEventSet::Cmd_Composite);
    packet->data.assign(input + 1, input + size);
    packet->length = zjdwp::kHeaderSize + static_cast<int32_t>(size - 1);
    zjdwp::VMLink& link = connected.Link();
    {
        std::lock_guard<std::recursive_mutex> hold(link.ownerLock);
        zjdwp::Transport::Dispatch(connected.vm, std::move(packet));
    }
    if (Drain(connected.vm->m_eventQueue) > 1) std::abort();  // one packet, one set at most
    return 0;
}
