#include "core/reply_table.h"

#include "zjdwp/constants.h"

namespace zjdwp {

void ReplyTable::Expect(int32_t id, Slot* slot) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_slots.emplace(id, slot);
}

void ReplyTable::Withdraw(int32_t id) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_slots.erase(id);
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
    while (!slot->reply && connected.load(std::memory_order_acquire)) {
        if (slot->reads && !m_reading) {
            m_reading = true;
            // What arrived before is there for this thread's own wait on the socket.
            m_arrived = false;
            if (m_receiverAwaitsTaker) m_roleFree.notify_one();
            hold.unlock();
            bool more = read(true);
            hold.lock();
            // The receiver left what arrived meanwhile to this thread: nobody else would read it now.
            while (more && m_arrived) {
                m_arrived = false;
                hold.unlock();
                more = read(false);
                hold.lock();
            }
            m_reading = false;
            slot->reads = more;
            HandOnLocked(slot);
            continue;
        }
        slot->filled.wait(hold);
    }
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

size_t ReplyTable::Size() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_slots.size();
}

}  // namespace zjdwp
