// StackFrame: a session's frames by slot, while the session is suspended. Every slot holds a variable's
// pseudo-object: asked with a primitive tag, a slot answers TYPE_MISMATCH.
#include "core/wire_value.h"
#include "tools/zsim/wire/command_support.h"
#include "tools/zsim/wire/commands.h"
#include "zjdwp/constants.h"

namespace zsim {
namespace {

// Reads thread and frame IDs together, as they open each command of this set. The serial is looked
// up only in the named session, and the error tells whether the thread or the frame was at fault.
std::shared_ptr<const Frame> FrameIn(Debuggee& debuggee, In& in, int32_t* error) {
    const auto session = SuspendedThreadOf(debuggee, in.Object(), error);
    const uint64_t serial = in.Frame();
    if (!in.Ok() || !session) return nullptr;
    auto frame = session->FindFrame(serial);
    if (!frame) *error = JDWPError::INVALID_FRAMEID;
    return frame;
}

}  // namespace

int32_t FrameGetValues(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    const auto frame = FrameIn(debuggee, in, &error);
    const int32_t count = in.Int();
    if (count < 0) return JDWPError::ILLEGAL_ARGUMENT;
    std::vector<std::pair<int32_t, uint8_t>> slots;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        // Read in its own statement because the evaluation order of call arguments is unspecified,
        // and slot and tag come from the same packet in this order.
        const int32_t slot = in.Int();
        slots.emplace_back(slot, in.Byte());
    }
    if (!in.Ok() || !frame) return error;
    out.Int(static_cast<int32_t>(slots.size()));
    for (const auto& [slot, tag] : slots) {
        const auto cell = frame->Slot(slot);
        if (!cell) return JDWPError::INVALID_SLOT;
        // The asked tag only has to be some object tag; the reply carries WriteVariable's own.
        if (!zjdwp::IsObjectTag(tag)) return JDWPError::TYPE_MISMATCH;
        WriteVariable(debuggee, out, cell);
    }
    return JResult::SUCCESS;
}

// Stores slot by slot, so values set before a failing slot stay set.
int32_t FrameSetValues(Debuggee& debuggee, In& in, Out&) {
    int32_t error = JResult::SUCCESS;
    const auto frame = FrameIn(debuggee, in, &error);
    const int32_t count = in.Int();
    if (count < 0) return JDWPError::ILLEGAL_ARGUMENT;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        const int32_t slot = in.Int();
        // Values are tagged here, unlike in ObjectSetValues, so a primitive can be read in full
        // before it is refused.
        const zjdwp::WireValue value = in.TaggedValue();
        if (!in.Ok() || !frame) break;
        const auto cell = frame->Slot(slot);
        if (!cell) return JDWPError::INVALID_SLOT;
        if (!zjdwp::IsObjectTag(value.tag)) return JDWPError::TYPE_MISMATCH;
        if (int32_t result = StoreInto(debuggee, *cell, IdFromBytes(value.objectID, debuggee.Sizes().object)))
            return result;
    }
    // Also reached when the loop broke off for want of a frame, whose error is answered here.
    return frame ? JResult::SUCCESS : error;
}

int32_t FrameThisObject(Debuggee& debuggee, In& in, Out& out) {
    int32_t error = JResult::SUCCESS;
    // The frame is looked up only to check the IDs.
    if (!FrameIn(debuggee, in, &error)) return error;
    out.TaggedObject(JTag::OBJECT, 0);  // every method is static
    return JResult::SUCCESS;
}

}  // namespace zsim
