// Event.Composite packets: one per event point, holding every event its requests asked for.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/id_sizes.h"
#include "core/packet.h"
#include "tools/zsim/wire/event_request.h"

namespace zsim {

using EventList = std::vector<std::pair<EventHit, const EventPoint*>>;

// A command packet of set 64, command 100; its packet id is the sender's.
JDWPMessage EventPacket(const zjdwp::IdSizes& sizes, uint8_t policy, const EventList& events);

}  // namespace zsim
