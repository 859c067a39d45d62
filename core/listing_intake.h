// A class listing (VirtualMachine.AllClasses) registered as its reply arrives. Each entry is registered in
// the type registry as soon as all its bytes are in, on the command's own thread between its reads, so that
// the registry is done with the listing when the last byte comes; the bytes of the entries registered are
// dropped from the reply as it comes, so that a listing of megabytes is held a read's worth at a time. What
// the reply held beyond that (or all of it, when another thread read the reply) is registered from the reply
// that reaches the command.
//
// What stays after a failure: every entry registered before it, whether the failure is a broken entry, a
// reply shorter than its count, or the connection's end part way through the reply (the entries that had
// come whole). Each of those is a class the debuggee listed, mirrored from its own entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/reply_stream.h"
#include "zjdwp/types.h"

class JMirror;

namespace zjdwp {

class TypeRegistry;

class ListingIntake final : public ReplyStream {
  public:
    // The listing's reply to the command `id`; the program units go to *units, in entry order.
    ListingIntake(TypeRegistry& registry, const JMirror* mirror, int32_t id, int32_t refTypeIdSize,
                  JReferenceTypeList* units);

    size_t More(const JDWPMessage& begun) noexcept override;
    // The rest of the listing, from the whole reply: SUCCESS, or the failure that ended the listing (here or
    // while it came).
    int32_t Finish(const JDWPMessage& reply);

  private:
    // Registers `entries` entries from where the last one taken ended up to `end`.
    int32_t Take(const JDWPMessage& reply, int32_t end, int32_t entries);

    TypeRegistry& m_registry;
    const JMirror* m_mirror;
    const int32_t m_idSize;
    JReferenceTypeList* m_units;
    bool m_begun = false;  // the count was read and room made while the reply came
    int32_t m_count = 0;
    int32_t m_taken = 0;  // entries registered
    int32_t m_at = 0;     // where the next entry begins in the reply's data as it is held now
    int32_t m_failed = 0;
};

}  // namespace zjdwp
