#include "core/reply_table.h"

#include <utility>

#include "platform/word_wait.h"
#include "zjdwp/constants.h"

namespace zjdwp {

namespace {
// A slot's word: the reply is in; the waiter may sleep on the word (a filer then wakes it); the role was
// handed to it; and, above them, a count that WakeAll raises (adding never carries into the bits below).
constexpr uint32_t kFilled = 1;
constexpr uint32_t kParked = 2;
constexpr uint32_t kRoleGiven = 4;
constexpr uint32_t kLookAgain = 8;
}  // namespace

bool ReplyTable::Filled(const Slot* slot) {
    // acquire: a waiter that sees kFilled reads the reply the filer wrote before it.
    return (slot->m_state.load(std::memory_order_acquire) & kFilled) != 0;
}

bool ReplyTable::TakeRole(uint32_t who) {
    uint32_t role = m_role.load(std::memory_order_relaxed);
    while ((role & kHolder) == kNobody) {
        // acquire: the connection's framing as the last holder left it (its release below) is what this
        // holder reads on from. Only a holder touches the framing, so this pair orders all of it.
        if (m_role.compare_exchange_weak(role, role | who, std::memory_order_acquire,
                                         std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool ReplyTable::ReleaseRole() {
    // acq_rel: the heir's registration (its release in Expect) is seen before its slot is touched.
    if (Slot* heir = m_heir.exchange(nullptr, std::memory_order_acq_rel)) {
        // The role goes straight to the heir and is never free meanwhile: the holder's bits become a
        // command's. Relaxed: the framing passes to the heir through its word below, not through this.
        uint32_t role = m_role.load(std::memory_order_relaxed);
        while (!m_role.compare_exchange_weak(role, (role & ~kHolder) | kCommand, std::memory_order_relaxed,
                                             std::memory_order_relaxed)) {
        }
        // release: the framing as this holder leaves it is seen by the heir, which reads kRoleGiven with
        // acquire. The heir cannot leave before it sees the bit (LeaveHeirship), so its slot is alive here.
        std::atomic<uint32_t>* const word = &heir->m_state;
        if (word->fetch_or(kRoleGiven, std::memory_order_release) & kParked) platform::WakeWordWaiter(word);
        return false;
    }
    // release: the framing as this holder leaves it is seen by the next one (TakeRole, BeginReading).
    const uint32_t was = m_role.fetch_and(~(kHolder | kReceiverWaits), std::memory_order_release);
    // The word changed with the release, so a receiver about to sleep on the old value does not sleep.
    if (was & kReceiverWaits) platform::WakeWordWaiter(&m_role);
    return true;
}

void ReplyTable::LetRoleGo(Slot* slot) {
    slot->m_holdsRole = false;
    // Watched again only once the role is free: what this thread left unread is told of anew.
    if (ReleaseRole()) Watch(true);
}

void ReplyTable::LeaveHeirship(Slot* slot) {
    if (!slot->m_heir) return;
    slot->m_heir = false;
    Slot* self = slot;
    // Still the heir: nobody hands it the role now. Relaxed: nothing passes with this.
    if (m_heir.compare_exchange_strong(self, nullptr, std::memory_order_relaxed, std::memory_order_relaxed))
        return;
    // A holder took it as its heir and is handing it the role: wait for it, then let the role go.
    for (uint32_t state = 0; !((state = slot->m_state.load(std::memory_order_acquire)) & kRoleGiven);)
        Park(slot, state);
    LetRoleGo(slot);
}

void ReplyTable::Expect(int32_t id, Slot* slot, bool readsItself) {
    slot->m_id = id;
    {
        Bucket& bucket = BucketOf(id);
        std::lock_guard<std::mutex> hold(bucket.lock);
        // At the end: a second slot for the same id comes after the first, which gets the first reply.
        Slot** at = &bucket.first;
        while (*at) at = &(*at)->m_next;
        *at = slot;
        slot->m_next = nullptr;
        slot->m_linked = true;
        m_expected.fetch_add(1, std::memory_order_relaxed);
    }
    // The reply may arrive before the command waits for it: the command takes the free role from here, so
    // that the receiver is not woken for bytes the command is about to read.
    if (TakeRole(kCommand)) {
        slot->m_holdsRole = true;
        Watch(false);
        return;
    }
    // A host thread waiting for an event set that reads meanwhile would wake for this reply only to wake this
    // thread: it is called out, and this command reads its reply itself. Relaxed: a holder read wrongly
    // costs a hand-off at most, as the role is handed to the heir by whoever lets go of it.
    const bool callOut = readsItself || (m_role.load(std::memory_order_relaxed) & kHolder) == kEventWaiter;
    Slot* none = nullptr;
    // release: the slot's id and word are set before a holder that takes it as heir touches it.
    if (!callOut ||
        !m_heir.compare_exchange_strong(none, slot, std::memory_order_release, std::memory_order_relaxed))
        return;
    slot->m_heir = true;
    // The holder may have let go before this became its heir: then the role is free to take. Nobody can
    // hand it over meanwhile, as nobody holds it.
    if (TakeRole(kCommand)) {
        none = slot;
        m_heir.compare_exchange_strong(none, nullptr, std::memory_order_relaxed, std::memory_order_relaxed);
        slot->m_heir = false;
        slot->m_holdsRole = true;
        Watch(false);
        return;
    }
    // An event waiter gives the role up when it is called out; the others let go by themselves soon.
    std::lock_guard<std::mutex> hold(m_eventLock);
    if (EventWaiterReadsLocked()) NudgeLocked();
}

bool ReplyTable::Unlink(Slot* slot) {
    Bucket& bucket = BucketOf(slot->m_id);
    std::lock_guard<std::mutex> hold(bucket.lock);
    if (!slot->m_linked) return false;
    for (Slot** at = &bucket.first; *at; at = &(*at)->m_next)
        if (*at == slot) {
            *at = slot->m_next;
            break;
        }
    slot->m_linked = false;
    m_expected.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void ReplyTable::Park(Slot* slot, uint32_t seen) {
    if (!(seen & kParked)) {
        // Announced first, then the word looked at again: a filer that came before this did not know it had
        // to wake anyone. Relaxed: kParked carries no data, and read-modify-writes of the word are ordered
        // among themselves, so a filer either sees kParked or changed the word before this.
        slot->m_state.fetch_or(kParked, std::memory_order_relaxed);
        return;
    }
    platform::WaitWhileWord(&slot->m_state, seen);
}

void ReplyTable::Withdraw(Slot* slot) {
    if (!Unlink(slot)) {
        // A filer took the slot (a peer answering what it never got): wait until it is done with it.
        for (uint32_t state = 0; !((state = slot->m_state.load(std::memory_order_acquire)) & kFilled);)
            Park(slot, state);
        slot->m_reply.reset();
    }
    LeaveHeirship(slot);
    if (slot->m_holdsRole) LetRoleGo(slot);
}

void ReplyTable::File(std::unique_ptr<JDWPMessage> reply) {
    Slot* slot = nullptr;
    {
        Bucket& bucket = BucketOf(reply->id);
        std::lock_guard<std::mutex> hold(bucket.lock);
        for (Slot** at = &bucket.first; *at; at = &(*at)->m_next)
            if ((*at)->m_id == reply->id) {
                slot = *at;
                *at = slot->m_next;
                slot->m_linked = false;
                m_expected.fetch_sub(1, std::memory_order_relaxed);
                break;
            }
    }
    // A reply nobody waits for, or a second one for the same command: dropped with the packet.
    if (!slot) return;
    // Out of its bucket, the slot is this thread's until kFilled is set: its waiter cannot leave before.
    std::atomic<uint32_t>* const word = &slot->m_state;
    slot->m_reply = std::move(reply);
    // release: the reply is written before a waiter that sees kFilled (acquire) reads it. From here on the
    // slot may be gone; the wake-up only names the word's address.
    if (word->fetch_or(kFilled, std::memory_order_release) & kParked) platform::WakeWordWaiter(word);
}

int32_t ReplyTable::Wait(Slot* slot, const std::atomic<bool>& connected, std::unique_ptr<JDWPMessage>* reply,
                         const Reader& read) {
    reply->reset();
    bool taken = false;  // a filer took the slot out of its bucket: the reply comes, whatever else happens
    for (;;) {
        if (slot->m_holdsRole) {
            // Reads until its own reply is in; the others' are filed on the way. A thread that cannot read
            // lets the role go at once.
            bool more = static_cast<bool>(read);
            while (more && !Filled(slot) && connected.load(std::memory_order_acquire)) more = read(true);
            LetRoleGo(slot);
        }
        const uint32_t state = slot->m_state.load(std::memory_order_acquire);
        if (state & kFilled) break;
        if (slot->m_heir && (state & kRoleGiven)) {
            // Handed the role (acquire above: with the framing as its last holder left it).
            slot->m_heir = false;
            slot->m_holdsRole = true;
            Watch(false);
            continue;
        }
        // acquire: the loss, stored before WakeAll changed the word, is seen here.
        if (!taken && !connected.load(std::memory_order_acquire)) {
            if (Unlink(slot)) {
                LeaveHeirship(slot);
                return JDWPError::VM_DEAD;
            }
            taken = true;
        }
        Park(slot, state);
    }
    LeaveHeirship(slot);
    *reply = std::move(slot->m_reply);
    return (*reply)->errorCode;
}

bool ReplyTable::TryBeginReading() {
    return TakeRole(kReceiver);
}

void ReplyTable::BeginReading() {
    uint32_t role = m_role.load(std::memory_order_relaxed);
    for (;;) {
        if ((role & kHolder) == kNobody) {
            // acquire: as in TakeRole.
            if (m_role.compare_exchange_weak(role, role | kReceiver, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return;
            continue;
        }
        if (!(role & kReceiverWaits)) {
            // Relaxed: the bit only asks the holder to wake this thread; ReleaseRole clears it with the role.
            if (!m_role.compare_exchange_weak(role, role | kReceiverWaits, std::memory_order_relaxed,
                                              std::memory_order_relaxed))
                continue;
            role |= kReceiverWaits;
        }
        platform::WaitWhileWord(&m_role, role);
        role = m_role.load(std::memory_order_relaxed);
    }
}

void ReplyTable::EndReading() {
    (void)ReleaseRole();
}

bool ReplyTable::TryBeginEventReading() {
    std::lock_guard<std::mutex> hold(m_eventLock);
    // Called out before it began: what it would wait for may be there already.
    if (std::exchange(m_eventInterrupted, false) || !TakeRole(kEventWaiter)) return false;
    Watch(false);
    return true;
}

void ReplyTable::EndEventReading() {
    bool freed = false;
    {
        std::lock_guard<std::mutex> hold(m_eventLock);
        if (m_nudged) {
            m_nudge.Clear();
            m_nudged = false;
        }
        freed = ReleaseRole();
    }
    if (freed) Watch(true);
}

void ReplyTable::NudgeEventReader() {
    std::lock_guard<std::mutex> hold(m_eventLock);
    if (EventWaiterReadsLocked())
        NudgeLocked();
    else
        m_eventInterrupted = true;
}

bool ReplyTable::EventWaiterReadsLocked() const {
    // Relaxed: an event waiter takes the role and lets it go only under the event lock, so whether it holds
    // it cannot change meanwhile, and the lock orders this load after its taking.
    return (m_role.load(std::memory_order_relaxed) & kHolder) == kEventWaiter;
}

void ReplyTable::NudgeLocked() {
    if (m_nudged) return;
    m_nudged = true;
    m_nudge.Set();
}

void ReplyTable::WakeAll() {
    for (Bucket& bucket : m_buckets) {
        std::lock_guard<std::mutex> hold(bucket.lock);
        // Under the bucket's lock: a slot still in its bucket cannot go before this is done with it. The word
        // changes, so a waiter about to sleep on it does not; release: the loss, stored before this call, is
        // seen by the waiter that sees the change.
        for (Slot* slot = bucket.first; slot; slot = slot->m_next)
            if (slot->m_state.fetch_add(kLookAgain, std::memory_order_release) & kParked)
                platform::WakeWordWaiter(&slot->m_state);
    }
}

}  // namespace zjdwp
