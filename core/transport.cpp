#include "core/transport.h"

#include <new>

#include "core/byte_order.h"
#include "core/shared_mirror_lock.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

namespace {

// A local packet on the receive queue that tells the dispatcher the ID sizes are known.
constexpr uint8_t kSizesKnownCommandSet = 0;

// Hands an event packet to the virtual machine; false once there is none to hand it to.
bool HandOver(VMLink& link, std::unique_ptr<JDWPMessage> packet) {
    std::lock_guard<std::recursive_mutex> hold(link.ownerLock);
    if (!link.owner) return false;
    Transport::Dispatch(link.owner, std::move(packet));
    return true;
}

bool HandOverHeld(VMLink& link) {
    while (!link.heldEvents.empty()) {
        std::unique_ptr<JDWPMessage> held = std::move(link.heldEvents.front());
        link.heldEvents.pop_front();
        if (!HandOver(link, std::move(held))) return false;
    }
    return true;
}

// Events are decoded in the order the debuggee sent them, and only once the ID sizes are known: a JVM sends
// its VM_START before the host has asked for them.
bool DeliverEvent(VMLink& link, std::unique_ptr<JDWPMessage> packet) {
    if (packet->local && packet->commandSet == kSizesKnownCommandSet) return HandOverHeld(link);
    // The connection counts as lost only here, once every reply that came before the loss is filed.
    if (packet->local) link.Lose();
    if (!link.idSizes.known.load(std::memory_order_acquire)) {
        if (!packet->local) {
            link.heldEvents.push_back(std::move(packet));
            return true;
        }
        // The connection ended before the sizes came: what was held can never be read.
        link.heldEvents.clear();
        return HandOver(link, std::move(packet));
    }
    return HandOverHeld(link) && HandOver(link, std::move(packet));
}

// Reads the connection for as long as it lasts, whenever no waiting command reads it: a reply comes to the
// command that waits for it straight from the socket, and the receiver wakes for what nobody waits for. An
// event set it reads while the dispatcher has nothing older it decodes itself: no hand-off.
void MessageReceiver(std::shared_ptr<VMLink> link, Ref<JVMAcceptConnector> connection,
                     Ref<JMessageQueue> queue) {
    // The wait ends at once when the connection is closed.
    constexpr std::chrono::milliseconds kIdle = std::chrono::hours(24);
    // Told of each arrival once, the receiver can leave bytes to the command that reads; told only of
    // readiness, it has to wait until that command is done, or it would wake again and again meanwhile.
    const bool toldOnce = connection->ArrivalsToldOnce();
    bool more = true;
    bool readOn = false;  // reading stopped at a set to decode, not at the end of what had arrived
    while (more && queue->Running()) {
        if (!readOn) connection->WaitArrival(kIdle);
        readOn = false;
        if (toldOnce && !connection->IsClosed()) {
            if (!link->replies.TryBeginReading()) continue;
        } else {
            link->replies.BeginReading();
        }
        std::unique_ptr<JDWPMessage> set;
        more = !link->readEnded && link->ReadPackets(false, &set);
        // Decoding begins before the role goes: a packet read after this one is not decoded before it.
        std::unique_lock<std::recursive_mutex> decoding;
        if (set) decoding = std::unique_lock<std::recursive_mutex>(link->ownerLock);
        link->replies.EndReading();
        if (!set) continue;
        // Decoding may wait for a lock that a command holds while it waits for its reply: that command can
        // read the connection meanwhile.
        HandOver(*link, std::move(set));
        readOn = true;
    }
    link->replies.WakeAll();
}

// Writes the packets of the send queue (those of the dispatcher, which never waits on the socket), and what
// was left to a thread that reads the connection while it wrote its own packet.
void MessageSender(std::shared_ptr<VMLink> link, Ref<JVMAcceptConnector> connection,
                   Ref<JMessageQueue> sendQueue) {
    while (sendQueue->Running()) {
        std::unique_ptr<JDWPMessage> packet;
        if (sendQueue->Pop(&packet) != JResult::SUCCESS) {
            link->Lose();
            return;
        }
        // A failed write closes the connection, which ends the receiver: it posts the one disconnect event
        // behind what it already read.
        if (packet->local)
            connection->WriteLeft();  // the writing passed on by a thread that reads
        else
            (void)connection->Send(std::move(packet));
        if (connection->IsClosed()) return;
    }
}

// Hands event packets to the virtual machine's decoder, in the order they came.
void MessageDispatcher(std::shared_ptr<VMLink> link, Ref<JMessageQueue> queue) {
    while (queue->Running()) {
        std::unique_ptr<JDWPMessage> packet;
        if (queue->Pop(&packet) != JResult::SUCCESS) return;
        if (!queue->Running()) return;
        const bool delivered = DeliverEvent(*link, std::move(packet));
        link->queued.fetch_sub(1, std::memory_order_acq_rel);
        if (!delivered) return;
    }
}

}  // namespace

std::unique_ptr<JDWPMessage> MakeDisconnectPacket() {
    auto packet = std::make_unique<JDWPMessage>(0, JEventSet::CmdSet, JEventSet::Cmd_Composite);
    packet->data = {JSuspendPolicy::NONE, 0, 0, 0, 1, JEventKind::VM_DISCONNECTED, 0, 0, 0, 0};
    packet->length = kHeaderSize + static_cast<int32_t>(packet->data.size());
    packet->local = true;
    return packet;
}

Transport& Transport::Of(JVirtualMachine& vm) {
    return *vm.m_transport;
}

int32_t Transport::StartUp(JVirtualMachine* vm) {
    return vm->Initialize();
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
    link->connection = connection;
    link->sendQueue = sendQueue;
    link->receiveQueue = receiveQueue;
    if (connection) {
        link->eventSets->SetReader(link.get());
        // The sender thread takes over the writing a reading thread passes on: a local packet in its queue.
        connection->SetWriterElsewhere([q = sendQueue] {
            std::unique_ptr<JDWPMessage> writeLeft(new (std::nothrow) JDWPMessage);
            if (!writeLeft) return false;
            writeLeft->local = true;
            return q->Push(std::move(writeLeft)) == JResult::SUCCESS;
        });
        link->replies.SetReceiverWatch([c = connection.get()](bool watching) {
            if (watching)
                c->ResumeArrivals();
            else
                c->PauseArrivals();
        });
    }
    if (!connection) {
        link->Lose();
        return;
    }
    receiver = platform::Thread([l = link, c = connection, q = receiveQueue] { MessageReceiver(l, c, q); });
    sender = platform::Thread([l = link, c = connection, s = sendQueue] { MessageSender(l, c, s); });
    dispatcher = platform::Thread([l = link, q = receiveQueue] { MessageDispatcher(l, q); });
}

int32_t VMLink::Queue(std::unique_ptr<JDWPMessage> packet) {
    queued.fetch_add(1, std::memory_order_acq_rel);
    const int32_t result = receiveQueue->Push(std::move(packet));
    if (result != JResult::SUCCESS) queued.fetch_sub(1, std::memory_order_acq_rel);
    return result;
}

bool VMLink::Route(int32_t received, std::unique_ptr<JDWPMessage> packet,
                   std::unique_ptr<JDWPMessage>* decodeHere) {
    if (received != JResult::SUCCESS) {
        readEnded = true;
        // The dispatcher marks the connection lost when it reaches this packet, behind every event read.
        if (Queue(MakeDisconnectPacket()) != JResult::SUCCESS) Lose();
        return false;
    }
    if (packet->IsReply()) {
        replies.File(std::move(packet));
        return true;
    }
    if (!packet->IsEventSet()) {
        // The only command a debuggee sends is an event set; anything else would be taken for events.
        droppedCommands.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    // Only the last whole packet in hand: those behind it would be told of to nobody while it is decoded.
    if (decodeHere && !connection->HasPacketInHand() && idSizes.known.load(std::memory_order_acquire) &&
        queued.load(std::memory_order_acquire) == 0) {
        *decodeHere = std::move(packet);
        return true;
    }
    if (Queue(std::move(packet)) == JResult::SUCCESS) return true;
    readEnded = true;
    Lose();
    return false;
}

bool VMLink::ReadPackets(bool wait, std::unique_ptr<JDWPMessage>* decodeHere, const ReplyTable::Slot* after,
                         ReplyStream* stream) {
    // A set is kept to decode here only once the reply `after` is in: a command holding a set back while it
    // still waits would hold up the events its reply may depend on.
    const auto keep = [&] {
        return decodeHere && !*decodeHere && (!after || ReplyTable::Filled(after)) ? decodeHere : nullptr;
    };
    if (wait) {
        // The packet waited for, then those that came whole with it: nobody is told of bytes in hand again.
        do {
            auto packet = std::make_unique<JDWPMessage>();
            const int32_t received = connection->Receive(connected, packet.get(), stream);
            if (!Route(received, std::move(packet), keep())) return false;
        } while ((!decodeHere || !*decodeHere) && connection->HasPacketInHand());
        return true;
    }
    // Whatever has arrived, without waiting; a packet begun stays in hand until the rest of it arrives.
    while (!decodeHere || !*decodeHere) {
        auto packet = std::make_unique<JDWPMessage>();
        bool whole = false;
        const int32_t received = connection->ReceiveArrived(connected, packet.get(), &whole, stream);
        if (received == JResult::SUCCESS && !whole) return true;
        if (!Route(received, std::move(packet), keep())) return false;
    }
    return true;
}

EventSetQueue::Reader::Outcome VMLink::ReadFor(std::optional<std::chrono::milliseconds> limit) {
    if (!replies.TryBeginEventReading()) return kBusy;
    // readEnded is the holder's: read before the role goes.
    const auto end = [this](Outcome outcome) {
        const bool ended = readEnded;
        replies.EndEventReading();
        return ended ? kEnded : outcome;
    };
    const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
    for (;;) {
        std::chrono::milliseconds left = std::chrono::hours(24);
        if (limit)
            left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                         std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const int ready = connection->WaitReadable(replies.Nudge(), left);
        if (ready == 0) break;
        if (ready == 2) return end(kBusy);
        std::unique_ptr<JDWPMessage> set;
        if (readEnded || !ReadPackets(false, &set)) return end(kEnded);
        if (set) {
            // As the receiver does: decoding begins before the role goes.
            std::lock_guard<std::recursive_mutex> decoding(ownerLock);
            const Outcome outcome = end(kRead);
            HandOver(*this, std::move(set));
            return outcome;
        }
    }
    return end(kRead);
}

int32_t VMLink::AwaitReply(ReplyTable::Slot* slot, std::unique_ptr<JDWPMessage>* reply, ReplyStream* stream) {
    // An event set read right behind the reply is decoded on this thread once the reply is in and the role
    // let go (a host resuming the debuggee finds the set it stopped at queued already), unless this thread is
    // inside a change of the mirrors that the decoder changes too.
    std::unique_ptr<JDWPMessage> set;
    std::unique_lock<std::recursive_mutex> decoding(ownerLock, std::defer_lock);
    const bool mayDecode = !SharedMirrorLock::HeldHere();
    const int32_t result = replies.Wait(slot, connected, reply, [&](bool wait) {
        if (readEnded) return false;
        const bool more = ReadPackets(wait, mayDecode && !set ? &set : nullptr, slot, stream);
        // As the receiver does: decoding begins before the role goes.
        if (set && !decoding.owns_lock()) decoding.lock();
        return more;
    });
    if (set) HandOver(*this, std::move(set));
    return result;
}

int32_t VMLink::Send(std::unique_ptr<JDWPMessage> packet, bool mayWriteHere, bool reads) {
    if (!sendQueue) return JDWPError::VM_DEAD;
    if (!mayWriteHere || !connection) return sendQueue->Push(std::move(packet));
    if (stop->IsSet()) return JDWPError::VM_DEAD;
    // No hand-off to the sender: the packet goes out on this thread, or with the thread writing now.
    return connection->Send(std::move(packet), !reads);
}

void Transport::AnnounceSizes(const int32_t sizes[5]) {
    IdSizes& known = link->idSizes;
    known.field = sizes[0];
    known.method = sizes[1];
    known.object = sizes[2];
    known.refType = sizes[3];
    known.frame = sizes[4];
    auto marker = std::make_unique<JDWPMessage>(0, kSizesKnownCommandSet, 0);
    marker->local = true;
    // Counted before the sizes show: no set is decoded on the reading thread ahead of those held for them.
    link->queued.fetch_add(1, std::memory_order_acq_rel);
    known.known.store(true, std::memory_order_release);
    if (!receiveQueue || receiveQueue->Push(std::move(marker)) != JResult::SUCCESS)
        link->queued.fetch_sub(1, std::memory_order_acq_rel);
}

void Transport::GiveUp() {
    // Queue waits end first, with VM_DEAD: the disconnect that closing the connection brings is not news.
    link->stop->Set();
    link->Lose();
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
