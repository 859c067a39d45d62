// The send and receive queues of a connection: packet queues shared by reference count.
#pragma once

#include <atomic>
#include <memory>

#include "core/blocking_queue.h"
#include "core/packet.h"
#include "core/ref_counted.h"

namespace zjdwp {

// Owns the packets it holds; those still queued when the last holder goes are destroyed with it.
class JMessageQueue : public JBlockingQueue<std::unique_ptr<JDWPMessage>>, public RefCounted {
  public:
    using JBlockingQueue::JBlockingQueue;

    bool Running() const { return m_running.load(std::memory_order_acquire); }
    void StopRunning() { m_running.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> m_running{true};
};

}  // namespace zjdwp
