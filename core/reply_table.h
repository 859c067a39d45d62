// The replies that commands wait for, by packet id. Each waiting command has a slot of its own, on its own
// stack: a reply wakes only the thread that waits for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/packet.h"

namespace zjdwp {

class ReplyTable {
  public:
    // Where a command's reply lands; it lives as long as the command waits.
    struct Slot {
        std::condition_variable filled;
        std::unique_ptr<JDWPMessage> reply;
    };

    // Announces the reply a command is about to wait for, before its packet goes out: only an expected reply
    // is filed, so a peer cannot answer a command before it is sent, nor fill the table with replies nobody
    // waits for. An id expected already keeps its first slot.
    void Expect(int32_t id, Slot* slot);
    // Takes the expectation back (the packet never went out).
    void Withdraw(int32_t id);
    // Files a reply that is expected and wakes its one waiter; any other reply is dropped.
    void File(std::unique_ptr<JDWPMessage> reply);
    // Waits for the slot's reply: its error code with the reply, or VM_DEAD once `connected` has dropped and
    // WakeAll been called (the expectation is then withdrawn). A reply filed before the loss is still handed
    // out.
    int32_t Wait(int32_t id, Slot* slot, const std::atomic<bool>& connected,
                 std::unique_ptr<JDWPMessage>* reply);
    // Wakes every waiting command, after the connection was marked lost.
    void WakeAll();
    // How many replies are expected now.
    size_t Size();

  private:
    std::mutex m_mutex;
    std::unordered_map<int32_t, Slot*> m_slots;
};

}  // namespace zjdwp
