// The one way a shared mirror fetches a lazy fact: once, under the connection's shared-mirror lock.
#pragma once

#include <cstdint>

#include "core/shared_mirror_lock.h"
#include "zjdwp/constants.h"

namespace zjdwp {

// Runs `fetch` unless the fact is known, and marks it known only when the fetch succeeded: a failure keeps
// nothing, so the next call asks the debuggee again. `fetch` stores the fact itself, and only once it has
// read the whole reply.
template <class Fetch>
int32_t FetchOnce(const JMirror* mirror, bool& known, Fetch&& fetch) {
    return UnderSharedMirrorLock(mirror, [&] {
        if (known) return JResult::SUCCESS;
        const int32_t result = fetch();
        if (result == JResult::SUCCESS) known = true;
        return result;
    });
}

}  // namespace zjdwp
