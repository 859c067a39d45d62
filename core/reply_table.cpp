#include "core/reply_table.h"

#include <utility>

#include "zjdwp/constants.h"

namespace zjdwp {

void ReplyTable::Expect(int32_t id, Slot* slot) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const bool expected = m_slots.emplace(id, slot).second;
    // The reply may arrive before the command waits for it: the command keeps the free role from here, so
    // that the receiver is not woken for bytes the command is about to read.
    if (expected && !m_reading) {
        m_reading = true;
        m_keptFor = slot;
        m_arrived = false;
        if (m_receiverWatch) m_receiverWatch(false);
    }
}

void ReplyTable::Withdraw(int32_t id) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_slots.find(id);
    if (found == m_slots.end()) return;
    Slot* slot = found->second;
    m_slots.erase(found);
    if (m_keptFor == slot) LetKeptRoleGoLocked(slot);
}

void ReplyTable::LetKeptRoleGoLocked(const Slot* slot) {
    m_keptFor = nullptr;
    m_reading = false;
    if (m_receiverWatch) m_receiverWatch(true);
    HandOnLocked(slot);
}

void ReplyTable::File(std::unique_ptr<JDWPMessage> reply) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_slots.find(reply->id);
    // A reply nobody waits for, or a second one for the same command: dropped with the packet.
    if (found == m_slots.end() || found->second->reply) return;
    Slot* slot = found->second;
    slot->reply = std::move(reply);
    // Under the lock: the waiter cannot leave, and its slot cannot go, before this is done.
    slot->filled.notify_one();
}

int32_t ReplyTable::Wait(int32_t id, Slot* slot, const std::atomic<bool>& connected,
                         std::unique_ptr<JDWPMessage>* reply, const Reader& read) {
    reply->reset();
    std::unique_lock<std::mutex> hold(m_mutex);
    slot->reads = static_cast<bool>(read);
    // The role kept since Expect: this thread reads with it, or lets it go when it cannot read.
    bool kept = m_keptFor == slot;
    if (kept && !slot->reads) {
        LetKeptRoleGoLocked(slot);
        kept = false;
    }
    while (!slot->reply && connected.load(std::memory_order_acquire)) {
        if (slot->reads && (kept || !m_reading)) {
            if (kept) {
                m_keptFor = nullptr;
                kept = false;
            } else {
                m_reading = true;
                // What arrived before is there for this thread's own wait on the socket.
                m_arrived = false;
                if (m_receiverWatch) m_receiverWatch(false);
            }
            if (m_receiverAwaitsTaker) m_roleFree.notify_one();
            hold.unlock();
            const bool more = read(true);
            hold.lock();
            slot->reads = ReleaseLocked(hold, read, more, slot);
            continue;
        }
        // An event waiter gives the role up for a command.
        if (slot->reads && m_eventReading) NudgeLocked();
        slot->filled.wait(hold);
    }
    // The reply came, or the connection went, before this thread read with the role it kept.
    if (kept) LetKeptRoleGoLocked(slot);
    m_slots.erase(id);
    // One command fewer that might read: the receiver may be waiting for that.
    if (m_receiverWaits || m_receiverAwaitsTaker) m_roleFree.notify_one();
    if (!slot->reply) return JDWPError::VM_DEAD;
    *reply = std::move(slot->reply);
    return (*reply)->errorCode;
}

bool ReplyTable::TryBeginReading() {
    std::unique_lock<std::mutex> hold(m_mutex);
    // A command about to take the role: wait until it has, or until none will.
    m_receiverAwaitsTaker = true;
    m_roleFree.wait(hold, [this] { return m_reading || !ReaderWaitsLocked(nullptr); });
    m_receiverAwaitsTaker = false;
    if (m_reading) {
        m_arrived = true;
        return false;
    }
    m_reading = true;
    return true;
}

void ReplyTable::BeginReading() {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_receiverWaits = true;
    // A waiting command that can read comes first: its reply then needs no hand-off.
    m_roleFree.wait(hold, [this] { return !m_reading && !ReaderWaitsLocked(nullptr); });
    m_receiverWaits = false;
    m_reading = true;
}

void ReplyTable::EndReading() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_reading = false;
    HandOnLocked(nullptr);
}

bool ReplyTable::ReleaseLocked(std::unique_lock<std::mutex>& hold, const Reader& read, bool more,
                               const Slot* leaving) {
    // The receiver left what arrived meanwhile to this thread: nobody else would read it now.
    while (more && m_arrived) {
        m_arrived = false;
        hold.unlock();
        more = read(false);
        hold.lock();
    }
    m_reading = false;
    if (m_receiverWatch) m_receiverWatch(true);
    HandOnLocked(leaving);
    return more;
}

bool ReplyTable::TryBeginEventReading() {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Called out before it began: what it would wait for may be there already.
    const bool interrupted = std::exchange(m_eventInterrupted, false);
    if (interrupted || m_reading || ReaderWaitsLocked(nullptr)) return false;
    m_reading = true;
    m_eventReading = true;
    m_arrived = false;
    if (m_receiverWatch) m_receiverWatch(false);
    if (m_receiverAwaitsTaker) m_roleFree.notify_one();
    return true;
}

bool ReplyTable::EndEventReading(const Reader& read) {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_eventReading = false;
    if (m_nudged) {
        m_nudge.Clear();
        m_nudged = false;
    }
    return ReleaseLocked(hold, read, true, nullptr);
}

bool ReplyTable::CommandWantsToRead() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return ReaderWaitsLocked(nullptr) != nullptr;
}

void ReplyTable::NudgeEventReader() {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_eventReading)
        NudgeLocked();
    else
        m_eventInterrupted = true;
}

void ReplyTable::NudgeLocked() {
    if (m_nudged) return;
    m_nudged = true;
    m_nudge.Set();
}

ReplyTable::Slot* ReplyTable::ReaderWaitsLocked(const Slot* leaving) const {
    for (const auto& [id, slot] : m_slots)
        if (slot != leaving && !slot->reply && slot->reads) return slot;
    return nullptr;
}

void ReplyTable::HandOnLocked(const Slot* leaving) {
    if (Slot* reader = ReaderWaitsLocked(leaving))
        reader->filled.notify_one();
    else if (m_receiverWaits || m_receiverAwaitsTaker)
        m_roleFree.notify_one();
}

void ReplyTable::WakeAll() {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const auto& [id, slot] : m_slots) slot->filled.notify_one();
    m_roleFree.notify_one();
}

bool ReplyTable::Filled(const Slot* slot) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return slot->reply != nullptr;
}

size_t ReplyTable::Size() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_slots.size();
}

}  // namespace zjdwp
