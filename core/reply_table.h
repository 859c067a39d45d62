// The replies that commands wait for, by packet id, and the one role of reading the connection. Each waiting
// command has a slot of its own, on its own stack: a reply wakes only the thread that waits for it. While no
// other thread reads the connection, a waiting command reads it itself, so that its reply reaches it straight
// from the socket; the receiver thread reads only what no waiting command is there to read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/packet.h"
#include "platform/socket.h"

namespace zjdwp {

class ReplyTable {
  public:
    // Where a command's reply lands; it lives as long as the command waits.
    struct Slot {
        std::condition_variable filled;
        std::unique_ptr<JDWPMessage> reply;
        // Cleared once the connection can be read no more: the waiter then only waits.
        bool reads = true;
    };
    // Reads the connection, filing replies and queueing events: at least one packet when `wait` is true, else
    // only what has arrived already. False once the connection has ended and nothing more can be read.
    using Reader = std::function<bool(bool wait)>;

    // Announces the reply a command is about to wait for, before its packet goes out: only an expected reply
    // is filed, so a peer cannot answer a command before it is sent, nor fill the table with replies nobody
    // waits for. An id expected already keeps its first slot. When nobody reads, the command keeps the
    // reading role from here until its Wait (or Withdraw).
    void Expect(int32_t id, Slot* slot);
    // Takes the expectation back (the packet never went out).
    void Withdraw(int32_t id);
    // Files a reply that is expected and wakes its one waiter; any other reply is dropped.
    void File(std::unique_ptr<JDWPMessage> reply);
    // Waits for the slot's reply: its error code with the reply, or VM_DEAD once `connected` has dropped and
    // WakeAll been called (the expectation is then withdrawn). A reply filed before the loss is still handed
    // out. While nobody else reads, the waiting thread reads with `read` (when it is given one).
    int32_t Wait(int32_t id, Slot* slot, const std::atomic<bool>& connected,
                 std::unique_ptr<JDWPMessage>* reply, const Reader& read = {});
    // For the receiver thread, which is told of each arrival once: takes the reading role when no command
    // holds it or waits to; otherwise notes that bytes came, so that the command holding it reads them
    // before it lets go of the role, and answers false.
    bool TryBeginReading();
    // For a receiver that is told only of readiness: waits until no waiting command reads or could, then
    // takes the reading role.
    void BeginReading();
    // Lets go of the reading role the receiver took.
    void EndReading();
    // For a host thread waiting for an event set: takes the reading role when it is free and no command waits
    // to read. A command that wants the role later nudges that thread out of its wait on the socket
    // (Nudge()).
    bool TryBeginEventReading();
    // Lets go of the role an event waiter took, reading first what the receiver left to it; false once the
    // connection ended.
    bool EndEventReading(const Reader& read);
    // Whether a waiting command wants the role: the event waiter holding it then lets it go.
    bool CommandWantsToRead();
    // Calls the event waiter holding the role out of its wait on the socket, or one about to take it out of
    // taking it.
    void NudgeEventReader();
    // Told `false` when a thread other than the receiver takes the reading role and `true` when it lets it
    // go, under the table's lock: the receiver need not wake for bytes that thread reads.
    void SetReceiverWatch(std::function<void(bool watching)> watch) { m_receiverWatch = std::move(watch); }
    // What an event waiter's wait on the socket watches besides the socket.
    const platform::SocketNudge& Nudge() const { return m_nudge; }
    // Wakes every waiting command, after the connection was marked lost.
    void WakeAll();
    // How many replies are expected now.
    size_t Size();
    // Whether the slot's reply is in.
    bool Filled(const Slot* slot);

  private:
    // A waiting command, other than `leaving`, whose reply is still missing and that can read.
    Slot* ReaderWaitsLocked(const Slot* leaving) const;
    // The reading role is free: such a command takes it over, else the receiver.
    void HandOnLocked(const Slot* leaving);
    // Reads what the receiver left to the holder (`more`: whether the connection can still be read), then
    // lets the role go and hands it on; whether the connection can still be read.
    bool ReleaseLocked(std::unique_lock<std::mutex>& hold, const Reader& read, bool more,
                       const Slot* leaving);
    void NudgeLocked();
    // Lets go of the role that Expect kept for the slot's command and hands it on.
    void LetKeptRoleGoLocked(const Slot* slot);

    std::mutex m_mutex;
    std::unordered_map<int32_t, Slot*> m_slots;
    bool m_reading = false;
    // The command whose Expect found the role free keeps it until it waits.
    const Slot* m_keptFor = nullptr;
    bool m_receiverWaits = false;        // for the role (BeginReading)
    bool m_receiverAwaitsTaker = false;  // for a waiting command to take the role (TryBeginReading)
    // Bytes arrived while a command held the role; it reads them before it lets go.
    bool m_arrived = false;
    std::condition_variable m_roleFree;
    // The holder is a host thread waiting for an event set, and whether it has been nudged.
    bool m_eventReading = false;
    bool m_nudged = false;
    // An event waiter was called out before it took the role: it does not take it this time.
    bool m_eventInterrupted = false;
    platform::SocketNudge m_nudge;
    std::function<void(bool watching)> m_receiverWatch;
};

}  // namespace zjdwp
