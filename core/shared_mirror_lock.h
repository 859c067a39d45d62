// The lock under which host threads change what the mirrors a connection shares hold: the lazy facts of the
// registry's types and methods, and the request manager's requests.
#pragma once

#include <memory>
#include <mutex>

#include "core/guarded.h"
#include "core/transport.h"
#include "zjdwp/mirror.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

// Type and method mirrors belong to the registry and requests to the request manager; they reach every host
// thread: two threads asking one mirror for the same fact must not both fetch it and replace what the other
// already handed out, nor change the manager's lists at once. One lock per connection, taken for the whole
// of a change (its exchange included); replies are filed without it. Dispose takes it too before it
// destroys the mirrors, so no change is under way then; a thread that gets it after Dispose finds the
// connection disposed and must touch no mirror.
class SharedMirrorLock {
  public:
    explicit SharedMirrorLock(const JMirror* mirror)
        : m_link(Transport::Of(*mirror->VirtualMachine()).link), m_hold(m_link->sharedMirrorLock) {
        ++t_depth;
    }
    ~SharedMirrorLock() { --t_depth; }
    SharedMirrorLock(const SharedMirrorLock&) = delete;
    SharedMirrorLock& operator=(const SharedMirrorLock&) = delete;

    // Whether the calling thread holds the lock (of any connection).
    static bool HeldHere() { return t_depth > 0; }

    // True once Dispose went by: the mirrors are gone.
    bool Disposed() const { return m_link->disposed; }

  private:
    // Held, so that the lock outlives the virtual machine.
    std::shared_ptr<VMLink> m_link;
    std::lock_guard<std::recursive_mutex> m_hold;
    static inline thread_local int t_depth = 0;
};

// Runs `change` under the lock, unless the connection is disposed (VM_DEAD); no exception leaves it.
template <class Change>
int32_t UnderSharedMirrorLock(const JMirror* mirror, Change&& change) {
    SharedMirrorLock held(mirror);
    if (held.Disposed()) return JDWPError::VM_DEAD;
    return Guarded(change);
}

}  // namespace zjdwp
