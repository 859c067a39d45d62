// The replies that commands wait for, by packet id, and the one role of reading the connection.
//
// Each waiting command has a slot of its own, on its own stack, and sleeps on a word of that slot: filing a
// reply wakes its one waiter and nobody else, and no lock is shared by every command and the reader. A slot
// is found through one of many buckets, each with a lock of its own held for a few instructions; the lock is
// never held while a thread is woken or reads.
//
// One thread at a time reads the connection: a command that finds nobody reading when it expects its reply
// (it reads until its own reply is in, filing the others' on the way), the receiver thread when bytes arrive
// and nobody reads, or a host thread waiting for an event set. A command that finds another thread reading
// sleeps until that thread files its reply; it does not take the role later, so the role does not pass from
// one waiting command to another and the thread reading stops for nobody but itself. Two exceptions: a
// command whose reply is taken apart as it arrives (a class listing), and any command that finds a host
// thread waiting for events reading (which would otherwise wake for the reply only to wake the command). It
// is the heir of the role, which the thread holding it hands it directly when it lets go (an event waiter is
// called out first), so that the command reads its reply itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/packet.h"
#include "platform/socket.h"

namespace zjdwp {

class ReplyTable {
  public:
    // Where a command's reply lands; it lives as long as the command waits.
    class Slot {
      public:
        Slot() = default;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        // Whether the waiter reads the connection now (for the waiter itself).
        bool HoldsRole() const { return m_holdsRole; }

      private:
        friend class ReplyTable;
        // kFilled once the reply is in, kParked once the waiter may sleep on the word, kRoleGiven once the
        // role was handed to it; the bits above count the calls to look again (a connection lost). Changed
        // only by atomic read-modify-writes, so that a change is never lost to another.
        std::atomic<uint32_t> m_state{0};
        // Written by the filer before it sets kFilled, read by the waiter after it saw kFilled.
        std::unique_ptr<JDWPMessage> m_reply;
        int32_t m_id = 0;
        // Under the bucket's lock: the next slot of the bucket, and whether the slot is in it (no filer has
        // taken it out).
        Slot* m_next = nullptr;
        bool m_linked = false;
        // The waiter's own: it reads the connection (it found nobody reading, or was handed the role), and it
        // is the heir of the role.
        bool m_holdsRole = false;
        bool m_heir = false;
    };
    // Reads the connection, filing replies and queueing events: at least one packet when `wait` is true, else
    // only what has arrived already. False once the connection has ended and nothing more can be read.
    using Reader = std::function<bool(bool wait)>;

    ReplyTable() = default;
    ReplyTable(const ReplyTable&) = delete;
    ReplyTable& operator=(const ReplyTable&) = delete;

    // Announces the reply a command is about to wait for, before its packet goes out: only an expected reply
    // is filed, so a peer cannot answer a command before it is sent, nor fill the table with replies nobody
    // waits for. When nobody reads, the command takes the reading role here and keeps it until its reply is
    // in (or Withdraw). A command that `readsItself` (its reply is taken apart as it arrives) and finds
    // another thread reading, or any command that finds an event waiter reading, becomes the heir of the role
    // when no other command is: an event waiter holding it is called out, and whoever holds it hands it over
    // when it lets go.
    void Expect(int32_t id, Slot* slot, bool readsItself = false);
    // Takes the expectation back (the packet never went out).
    void Withdraw(Slot* slot);
    // Files a reply that is expected and wakes its one waiter; any other reply is dropped, a second one for
    // the same command too.
    void File(std::unique_ptr<JDWPMessage> reply);
    // Waits for the slot's reply: its error code with the reply, or VM_DEAD once `connected` has dropped and
    // WakeAll been called (the expectation is then withdrawn). A reply filed before the loss is still handed
    // out. A command that took the reading role reads with `read` (when it is given one) until its reply is
    // in.
    int32_t Wait(Slot* slot, const std::atomic<bool>& connected, std::unique_ptr<JDWPMessage>* reply,
                 const Reader& read = {});
    // For the receiver thread, which is told of each arrival once: takes the reading role when nobody reads;
    // false when another thread does (it reads what arrived, and the receiver is told again of what it
    // leaves unread when it lets go).
    bool TryBeginReading();
    // For a receiver that is told only of readiness: waits until nobody reads, then takes the reading role.
    void BeginReading();
    // Lets go of the reading role the receiver took.
    void EndReading();
    // For a host thread waiting for an event set: takes the reading role when nobody reads and it was not
    // called out before (NudgeEventReader).
    bool TryBeginEventReading();
    // Lets go of the role an event waiter took.
    void EndEventReading();
    // Calls the event waiter holding the role out of its wait on the socket, or one about to take it out of
    // taking it.
    void NudgeEventReader();
    // Told `false` when a thread other than the receiver takes the reading role and `true` when it lets it
    // go: the receiver need not wake for bytes that thread reads.
    void SetReceiverWatch(std::function<void(bool watching)> watch) { m_receiverWatch = std::move(watch); }
    // What an event waiter's wait on the socket watches besides the socket.
    const platform::SocketNudge& Nudge() const { return m_nudge; }
    // Wakes every waiting command, after the connection was marked lost.
    void WakeAll();
    // How many replies are expected now.
    size_t Size() const { return m_expected.load(std::memory_order_relaxed); }
    // Whether the slot's reply is in.
    static bool Filled(const Slot* slot);

  private:
    // Who reads the connection (kHolder bits), and kReceiverWaits: a receiver told only of readiness sleeps
    // until the role is free.
    static constexpr uint32_t kNobody = 0, kCommand = 1, kReceiver = 2, kEventWaiter = 3, kHolder = 3;
    static constexpr uint32_t kReceiverWaits = 4;
    static constexpr size_t kBuckets = 64;

    struct alignas(64) Bucket {
        std::mutex lock;
        Slot* first = nullptr;
    };

    Bucket& BucketOf(int32_t id) { return m_buckets[static_cast<uint32_t>(id) % kBuckets]; }
    // Takes the role for `who` when nobody holds it.
    bool TakeRole(uint32_t who);
    // Lets go of the role: hands it to the heir, or frees it (waking a receiver that waits for it). True when
    // it is free then.
    bool ReleaseRole();
    // A command's let-go of a role it holds; the receiver is watched again if the role is free.
    void LetRoleGo(Slot* slot);
    // The waiter stops being the heir; a role handed to it meanwhile is let go again.
    void LeaveHeirship(Slot* slot);
    void Watch(bool watching) {
        if (m_receiverWatch) m_receiverWatch(watching);
    }
    // Under the event lock: whether an event waiter reads; calls it out of its wait on the socket.
    bool EventWaiterReadsLocked() const;
    void NudgeLocked();
    // Takes the slot out of its bucket; false when a filer took it out first (its reply is then coming).
    bool Unlink(Slot* slot);
    // Sleeps until the slot is filled (or told to look again).
    static void Park(Slot* slot, uint32_t seen);

    Bucket m_buckets[kBuckets];
    std::atomic<size_t> m_expected{0};
    std::atomic<uint32_t> m_role{kNobody};
    // The command the role goes to when its holder lets go; null for none.
    std::atomic<Slot*> m_heir{nullptr};
    // An event waiter takes and lets go of the role, and is called out, under this lock: no command or
    // receiver takes it.
    std::mutex m_eventLock;
    bool m_nudged = false;
    // An event waiter was called out before it took the role: it does not take it this time.
    bool m_eventInterrupted = false;
    platform::SocketNudge m_nudge;
    std::function<void(bool watching)> m_receiverWatch;
};

}  // namespace zjdwp
