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
                         std::unique_ptr<JDWPMessage>* reply) {
    reply->reset();
    std::unique_lock<std::mutex> hold(m_mutex);
    slot->filled.wait(hold, [&] { return slot->reply || !connected.load(std::memory_order_acquire); });
    m_slots.erase(id);
    if (!slot->reply) return JDWPError::VM_DEAD;
    *reply = std::move(slot->reply);
    return (*reply)->errorCode;
}

void ReplyTable::WakeAll() {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (const auto& [id, slot] : m_slots) slot->filled.notify_one();
}

size_t ReplyTable::Size() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_slots.size();
}

}  // namespace zjdwp
