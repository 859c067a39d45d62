#include "core/listing_intake.h"

#include <algorithm>
#include <utility>

#include "core/byte_order.h"
#include "core/guarded.h"
#include "core/packet.h"
#include "core/packet_reader.h"
#include "core/type_registry.h"

namespace zjdwp {

namespace {
// Room is made ahead for as many entries as the announced length can hold, but for no more than this much
// of it: the room the framing reserves ahead of any reply's bytes. A longer listing's maps grow as it comes.
constexpr int64_t kMostAhead = int64_t{16} << 20;
// An entry's bytes besides its ID: tag, signature length, status.
constexpr int32_t kEntryBesidesId = 9;
}  // namespace

ListingIntake::ListingIntake(TypeRegistry& registry, const JMirror* mirror, int32_t id, int32_t refTypeIdSize,
                             JReferenceTypeList* units)
    : ReplyStream(id), m_registry(registry), m_mirror(mirror), m_idSize(refTypeIdSize), m_units(units) {}

size_t ListingIntake::More(const JDWPMessage& begun) noexcept {
    if (m_failed || begun.errorCode != 0 || m_idSize <= 0) return 0;
    const uint8_t* data = begun.data.data();
    const int64_t have = static_cast<int64_t>(begun.data.size());
    if (!m_begun) {
        if (have < 4) return 0;
        const int32_t count = static_cast<int32_t>(LoadBig32(data));
        // A negative count is the whole reply's failure, found by Finish.
        if (count < 0) return 0;
        const int64_t announced = std::min<int64_t>(begun.DataSize() - 4, kMostAhead);
        const int64_t most = std::min<int64_t>(count, announced / (kEntryBesidesId + m_idSize));
        m_failed = Guarded([&] {
            m_registry.ReserveListing(static_cast<size_t>(std::max<int64_t>(most, 0)),
                                      static_cast<size_t>(std::max<int64_t>(announced, 0)), m_units);
            return JResult::SUCCESS;
        });
        if (m_failed) return 0;
        m_begun = true;
        m_count = count;
        m_at = 4;
    }
    // The entries whose bytes are all in: an entry's length is known from its signature's length.
    int64_t end = m_at;
    int32_t entries = 0;
    while (m_taken + entries < m_count) {
        const int64_t lengthAt = end + 1 + m_idSize;
        if (have < lengthAt + 4) break;
        const int64_t next = lengthAt + 4 + int64_t{LoadBig32(data + lengthAt)} + 4;
        if (next > have) break;
        end = next;
        ++entries;
    }
    if (entries > 0) m_failed = Take(begun, static_cast<int32_t>(end), entries);
    if (m_failed) return 0;
    // Everything before the next entry is done with: the reply is kept only from there on.
    return static_cast<size_t>(std::exchange(m_at, 0));
}

int32_t ListingIntake::Take(const JDWPMessage& reply, int32_t end, int32_t entries) {
    return Guarded([&] {
        JDWPReader in(m_mirror, &reply, m_at, end);
        const int32_t result = m_registry.RegisterListedPart(in, entries, m_units);
        m_at += in.Position();
        m_taken += entries;
        return result;
    });
}

int32_t ListingIntake::Finish(const JDWPMessage& reply) {
    if (m_failed) return m_failed;
    const int32_t size = static_cast<int32_t>(reply.data.size());
    // What More was done with was dropped from the reply: its data begins at the next entry.
    if (m_begun) return Take(reply, size, m_count - m_taken);
    // Nothing came through this thread while it came: the whole reply at once.
    return Guarded([&] {
        JDWPReader in(m_mirror, &reply);
        int32_t count = 0;
        if (int32_t result = in.ReadCount(&count)) return result;
        return m_registry.RegisterListed(in, count, m_units);
    });
}

}  // namespace zjdwp
