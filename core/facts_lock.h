// The lock under which the mirrors that the registry shares (types, methods) fetch and cache their lazy
// facts.
#pragma once

#include <mutex>

#include "core/transport.h"
#include "zjdwp/mirror.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp {

// Type and method mirrors belong to the registry and reach every host thread: two threads asking one mirror
// for the same fact must not both fetch it and replace what the other already handed out. One lock per
// connection, taken for the whole of a fetch (its exchange included); replies are filed without it.
class FactsLock {
  public:
    explicit FactsLock(const JMirror* mirror)
        : m_hold(Transport::Of(*mirror->VirtualMachine()).link->factsLock) {}

  private:
    std::lock_guard<std::recursive_mutex> m_hold;
};

}  // namespace zjdwp
