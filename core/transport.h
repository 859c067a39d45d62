// The transport of one connection: its three threads, the queues between them and the reply map.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "core/accept_connector.h"
#include "core/event_set_queue.h"
#include "core/id_sizes.h"
#include "core/message_queue.h"
#include "core/object_map.h"
#include "core/packet.h"
#include "core/ref_counted.h"
#include "core/reply_stream.h"
#include "core/reply_table.h"
#include "platform/sync.h"
#include "platform/thread.h"

class JVirtualMachine;

namespace zjdwp {

// What the virtual machine shares with its threads. Threads may outlive Dispose (a peer that never reads),
// so they hold this instead of the virtual machine; the last holder frees it. It reads the connection for
// host threads waiting for an event set.
struct VMLink final : EventSetQueue::Reader {
    // True from Initialize until the connection is given up; only ever goes from true to false.
    std::atomic<bool> connected{false};
    // Set once the debuggee announced its death (VM_DEATH): no command is sent from then on, while those
    // already sent still take the replies that come before the connection ends.
    std::atomic<bool> died{false};
    // Whether a new command may go out.
    bool Accepting() const {
        return connected.load(std::memory_order_acquire) && !died.load(std::memory_order_acquire);
    }
    // Set once when the connection is given up; ends every queue wait.
    std::shared_ptr<platform::ManualResetEvent> stop = std::make_shared<platform::ManualResetEvent>();
    // The event sets on their way to the host (JEventQueue), which host threads wait on.
    std::shared_ptr<EventSetQueue> eventSets = std::make_shared<EventSetQueue>(stop);
    // The replies commands wait for; the receiver files them as they come.
    ReplyTable replies;
    IdSizes idSizes;
    // The connection and the queues, held here too: a command writing its own packet, or reading the
    // connection while it waits, holds the link, so Dispose never frees what it works through.
    Ref<JVMAcceptConnector> connection;
    Ref<JMessageQueue> sendQueue;
    Ref<JMessageQueue> receiveQueue;
    // Set by the reader that met the connection's end; only the holder of the reading role touches it.
    bool readEnded = false;
    // Packets on the receive queue that the dispatcher has not finished with. While there are none, the
    // receiver decodes an event set itself: nothing older can then be decoded after it.
    std::atomic<int64_t> queued{0};

    // The dispatcher hands event packets to the virtual machine only under this lock and only while the
    // owner is set; Dispose clears the owner under it, so no event reaches a destroyed virtual machine.
    std::recursive_mutex ownerLock;
    JVirtualMachine* owner = nullptr;

    // What was dropped of what the debuggee sent: commands other than event sets, and event sets that
    // could not be decoded.
    std::atomic<int64_t> droppedCommands{0};
    std::atomic<int64_t> droppedEventSets{0};

    // Taken while a mirror that the registry shares fetches a lazy fact (core/shared_mirror_lock.h), and by
    // Dispose.
    std::recursive_mutex sharedMirrorLock;
    // Set by Dispose under the facts lock, before the mirrors are destroyed.
    bool disposed = false;

    // Event packets that arrived before the ID sizes were announced, in arrival order: their IDs cannot be
    // read yet. The dispatcher alone touches them.
    std::deque<std::unique_ptr<JDWPMessage>> heldEvents;

    // Writes the packet on the calling thread, or leaves it to the thread writing at the moment (no wait); a
    // thread that must never block on the socket (the dispatcher) queues it for the sender thread. A thread
    // that `reads` the connection writes no other thread's packets.
    int32_t Send(std::unique_ptr<JDWPMessage> packet, bool mayWriteHere, bool reads = false);

    // Waits for the reply to the command `id`, reading the connection meanwhile while nobody else does; a
    // stream given is told of the reply's bytes as they come, as far as this thread reads them.
    int32_t AwaitReply(ReplyTable::Slot* slot, std::unique_ptr<JDWPMessage>* reply,
                       ReplyStream* stream = nullptr);
    // Reads the connection: when `wait`, one packet, waiting for it, and those that came whole with it;
    // otherwise whatever has arrived, without waiting. Files replies with the commands that wait for them and
    // queues the rest, in order, for the dispatcher. False once the connection ended (the disconnect event is
    // then queued behind what was read). Only the holder of the reading role calls it.
    // When `decodeHere` is given, reading stops at an event set that may be decoded on the reading thread, at
    // once, and hands it over there.
    // With `after`, only once that command's reply is in. `stream` is told of its reply's bytes as they come.
    bool ReadPackets(bool wait, std::unique_ptr<JDWPMessage>* decodeHere = nullptr,
                     const ReplyTable::Slot* after = nullptr, ReplyStream* stream = nullptr);
    // Files or queues one packet as it came (`received` its result), or keeps an event set in *decodeHere;
    // false once the connection ended.
    bool Route(int32_t received, std::unique_ptr<JDWPMessage> packet,
               std::unique_ptr<JDWPMessage>* decodeHere);
    // Puts a packet on the receive queue for the dispatcher.
    int32_t Queue(std::unique_ptr<JDWPMessage> packet);

    // EventSetQueue::Reader: a host thread waiting for an event set reads the connection while no command
    // does or wants to, and decodes the set it reads itself.
    Outcome ReadFor(std::optional<std::chrono::milliseconds> limit) override;
    void Interrupt() override { replies.NudgeEventReader(); }

    // Marks the connection lost and wakes every waiting command, a command blocked reading the socket
    // included: the socket is closed, since nothing more is read from it.
    void Lose() {
        connected.store(false, std::memory_order_release);
        if (connection) connection->Close();
        replies.WakeAll();
    }
};

struct Transport {
    static constexpr std::chrono::milliseconds kThreadWait{1000};

    static Transport& Of(JVirtualMachine& vm);
    // Starts a virtual machine made on a new connection (Accept, Attach): the event queue, the request
    // manager and the three threads.
    static int32_t StartUp(JVirtualMachine* vm);
    // Hands an event packet to the virtual machine's decoder.
    static void Dispatch(JVirtualMachine* vm, std::unique_ptr<JDWPMessage> packet);

    explicit Transport(JVMAcceptConnector* connection);

    // Creates the queues and starts the receiver, sender and dispatcher, in that order.
    void Start(JVirtualMachine* vm);
    int32_t Send(std::unique_ptr<JDWPMessage> packet, bool mayWriteHere = true) {
        return link->Send(std::move(packet), mayWriteHere);
    }
    // Publishes the ID sizes that the debuggee announced and lets the dispatcher decode the event packets
    // it held back for them.
    void AnnounceSizes(const int32_t sizes[5]);
    // Gives the connection up: the connection is lost and every queue wait ends.
    void GiveUp();
    // Closes the connection, stops the threads and detaches them from the virtual machine; waits at most
    // kThreadWait for each thread other than the calling one.
    void Shutdown();

    std::shared_ptr<VMLink> link = std::make_shared<VMLink>();
    Ref<JVMAcceptConnector> connection;
    Ref<JMessageQueue> receiveQueue;
    Ref<JMessageQueue> sendQueue;
    platform::Thread receiver;
    platform::Thread sender;
    platform::Thread dispatcher;
};

// The disconnect event packet: the library's own Event.Composite with one VM_DISCONNECTED event, so that the
// host learns of a lost connection through the ordinary event path.
std::unique_ptr<JDWPMessage> MakeDisconnectPacket();

}  // namespace zjdwp
