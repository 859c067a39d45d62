#include "core/transport.h"

#include "core/byte_order.h"
#include "zjdwp/constants.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

namespace {

constexpr uint8_t kEventCommandSet = 64;
constexpr uint8_t kCompositeCommand = 100;

// Reads packets off the socket onto the receive queue until the connection ends.
void MessageReceiver(std::shared_ptr<VMLink> link, Ref<JVMAcceptConnector> connection,
                     Ref<JMessageQueue> queue) {
    while (queue->Running()) {
        auto packet = std::make_unique<JDWPMessage>();
        const int32_t result = connection->Receive(link->connected, packet.get());
        if (result != JResult::SUCCESS) {
            link->Lose();
            queue->Push(MakeDisconnectPacket());
            return;
        }
        if (queue->Push(std::move(packet)) != JResult::SUCCESS) break;
    }
    link->replyEvent.Signal();
}

// Writes packets from the send queue to the socket; the packets are its own once popped.
void MessageSender(std::shared_ptr<VMLink> link, Ref<JVMAcceptConnector> connection,
                   Ref<JMessageQueue> sendQueue, Ref<JMessageQueue> receiveQueue) {
    while (sendQueue->Running()) {
        std::unique_ptr<JDWPMessage> packet;
        if (sendQueue->Pop(&packet) != JResult::SUCCESS) {
            link->Lose();
            return;
        }
        if (connection->Send(*packet) != JResult::SUCCESS) {
            link->Lose();
            connection->Close();
            receiveQueue->Push(MakeDisconnectPacket());
            return;
        }
    }
}

// Files replies in the reply map and hands event packets to the virtual machine's decoder.
void MessageDispatcher(std::shared_ptr<VMLink> link, Ref<JMessageQueue> queue) {
    while (queue->Running()) {
        std::unique_ptr<JDWPMessage> packet;
        if (queue->Pop(&packet) != JResult::SUCCESS) return;
        if (!queue->Running()) return;
        if (packet->IsReply()) {
            const int32_t id = packet->id;
            link->replies.Add(id, std::move(packet));
            link->replyEvent.Signal();
            continue;
        }
        std::lock_guard<std::recursive_mutex> hold(link->ownerLock);
        if (!link->owner) return;
        if (link->eventObserver) link->eventObserver(link->owner, *packet);
        if (!link->owner) return;  // the observer disposed of the virtual machine
        Transport::Dispatch(link->owner, std::move(packet));
    }
}

}  // namespace

std::unique_ptr<JDWPMessage> MakeDisconnectPacket() {
    auto packet = std::make_unique<JDWPMessage>(0, kEventCommandSet, kCompositeCommand);
    packet->data = {JSuspendPolicy::NONE, 0, 0, 0, 1, JEventKind::VM_DISCONNECTED, 0, 0, 0, 0};
    packet->length = kHeaderSize + static_cast<int32_t>(packet->data.size());
    return packet;
}

Transport& Transport::Of(JVirtualMachine& vm) {
    return *vm.m_transport;
}

void Transport::Dispatch(JVirtualMachine* vm, std::unique_ptr<JDWPMessage> packet) {
    JVirtualMachine::HandleEvent(vm, std::move(packet));
}

Transport::Transport(JVMAcceptConnector* connector) : connection(connector) {}

void Transport::Start(JVirtualMachine* vm) {
    link->owner = vm;
    link->connected.store(true, std::memory_order_release);
    receiveQueue = Ref<JMessageQueue>(new JMessageQueue(L"Receive Queue", link->stop));
    sendQueue = Ref<JMessageQueue>(new JMessageQueue(L"Send Queue", link->stop));
    if (!connection) {
        link->Lose();
        return;
    }
    receiver = platform::Thread([l = link, c = connection, q = receiveQueue] { MessageReceiver(l, c, q); });
    sender = platform::Thread(
        [l = link, c = connection, s = sendQueue, r = receiveQueue] { MessageSender(l, c, s, r); });
    dispatcher = platform::Thread([l = link, q = receiveQueue] { MessageDispatcher(l, q); });
}

int32_t Transport::Send(std::unique_ptr<JDWPMessage> packet) {
    if (!sendQueue) return JDWPError::VM_DEAD;
    return sendQueue->Push(std::move(packet));
}

int32_t VMLink::WaitForReply(int32_t id, std::unique_ptr<JDWPMessage>* reply) {
    reply->reset();
    if (!connected.load(std::memory_order_acquire)) return JDWPError::INTERNAL;
    for (;;) {
        // Read the count before looking, so a reply filed after the look always ends the wait.
        const uint64_t seen = replyEvent.Current();
        if (replies.Take(id, reply)) return (*reply)->errorCode;
        if (!connected.load(std::memory_order_acquire)) return JDWPError::VM_DEAD;
        replyEvent.WaitChange(seen);
    }
}

void Transport::GiveUp() {
    link->Lose();
    link->stop->Set();
}

void Transport::Shutdown() {
    link->Lose();
    if (connection) connection->Close();
    link->stop->Set();
    if (receiveQueue) receiveQueue->StopRunning();
    if (sendQueue) sendQueue->StopRunning();
    {
        std::lock_guard<std::recursive_mutex> hold(link->ownerLock);
        link->owner = nullptr;
    }
    sender.JoinFor(kThreadWait);
    dispatcher.JoinFor(kThreadWait);
    receiver.JoinFor(kThreadWait);
}

}  // namespace zjdwp
