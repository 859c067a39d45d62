/*
 * Encodes one program event as a JDWP composite command. EventPacket writes the suspend policy and
 * the number of events, then for each hit its kind and request ID, followed by the body that
 * WritePayload picks by kind. Hits may share one point, whose data is then written again for each.
 * The order of the writes is the wire layout, so none may be moved.
 */
#include "tools/zsim/wire/event_packet.h"

#include "tools/zsim/wire/object_table.h"
#include "tools/zsim/wire/packet_io.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"

namespace zsim {
namespace {

constexpr int32_t kLoadedStatus = JClassStatus::VERIFIED | JClassStatus::PREPARED | JClassStatus::INITIALIZED;

// CLASS_PREPARE and the field kinds need point.type, and the field kinds point.field too, because
// they are dereferenced here without a null test.
void WritePayload(Out& out, uint8_t kind, const EventPoint& point) {
    // Session 3 gives 0x80000003; session 0 must be caught first, because ThreadId(0) is the
    // thread group's ID.
    const uint64_t thread = point.session ? ObjectTable::ThreadId(point.session) : 0;
    switch (kind) {
        case JEventKind::SINGLE_STEP:
        case JEventKind::BREAKPOINT:
        case JEventKind::METHOD_ENTRY:
        case JEventKind::METHOD_EXIT:
            out.Object(thread);
            out.Location(point.location);
            break;
        case JEventKind::EXCEPTION:
            out.Object(thread);
            out.Location(point.location);
            out.TaggedObject(JTag::OBJECT, point.exceptionObject);
            out.Location(point.catchLocation);
            break;
        case JEventKind::THREAD_START:
        case JEventKind::THREAD_DEATH:
        case JEventKind::VM_START:
            out.Object(thread);
            break;
        case JEventKind::CLASS_PREPARE:
            out.Object(thread);
            out.Byte(JTypeTag::CLASS);
            out.Type(point.type->id);
            out.String(point.type->signature);
            out.Int(kLoadedStatus);
            break;
        case JEventKind::FIELD_ACCESS:
        case JEventKind::FIELD_MODIFICATION:
            out.Object(thread);
            out.Location(point.location);
            out.Byte(JTypeTag::CLASS);
            out.Type(point.type->id);
            out.Field(point.field->Id());
            out.TaggedObject(JTag::OBJECT, 0);  // a static field: no object
            if (kind == JEventKind::FIELD_MODIFICATION) out.TaggedObject(JTag::OBJECT, point.valueObject);
            break;
        default:  // VM_DEATH carries nothing
            break;
    }
}

}  // namespace

JDWPMessage EventPacket(const zjdwp::IdSizes& sizes, uint8_t policy, const EventList& events) {
    JDWPMessage packet(0, JEventSet::CmdSet, JEventSet::Cmd_Composite);
    Out out(sizes, packet);
    out.Byte(policy);
    // The loop below must write exactly this many events, or the receiver loses its place in the
    // packet.
    out.Int(static_cast<int32_t>(events.size()));
    for (const auto& [hit, point] : events) {
        out.Byte(hit.kind);
        out.Int(hit.requestId);
        WritePayload(out, hit.kind, *point);
    }
    return packet;
}

}  // namespace zsim
