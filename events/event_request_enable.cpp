// EventRequest.Set and EventRequest.Clear: how a request reaches the debuggee and leaves it again.
#include <memory>
#include <variant>

#include "core/command.h"
#include "core/guarded.h"
#include "core/packet_reader.h"
#include "core/shared_mirror_lock.h"
#include "events/event_request_modifier.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"

using namespace zjdwp;

namespace {

// Serves class match and class exclusion alike, as both carry one string. A modifier holding
// another payload type gives INTERNAL.
int32_t WritePattern(JDWPWriter* out, const ModifierInfo& modifier) {
    const auto* pattern = std::get_if<PatternModifier>(&modifier.payload);
    return pattern ? out->WriteString(pattern->pattern.c_str()) : JDWPError::INTERNAL;
}

}  // namespace

// Sends the whole request as one Set command and keeps the ID from the reply. Enabling an enabled
// request sends nothing. The flag is set last, so a failure on the way leaves the request disabled
// and Enable can be called again.
int32_t JEventRequest::Enable() {
    return UnderSharedMirrorLock(this, [&] {
        if (m_enabled) return JResult::SUCCESS;
        JDWPCommand command(this, CmdSet, Cmd_Set);
        JDWPWriter* out = command.Writer();
        out->SetEventKind(m_eventKind);
        out->SetSuspendPolicy(static_cast<uint8_t>(m_suspendPolicy));
        // Has to equal the number of modifiers written below. With two modifiers and a count
        // filter it is 3: the loop writes two and the block after it the third.
        out->SetModifierCount(ModifierCount());
        for (const std::unique_ptr<ModifierInfo>& modifier : m_modifiers)
            if (int32_t result = WriteModifier(&command, modifier.get())) return result;
        // The count applies to the events that passed every other filter, so it goes last.
        if (m_count != -1) {
            out->WriteByte(ModKind::Count);
            out->WriteInt(m_count);
        }
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        int32_t requestID = -1;
        JDWPReader in(this, reply.get());
        if (int32_t result = in.ReadInt(&requestID)) return result;
        if (int32_t result = AddToEvtReqMap(requestID, this)) {
            // Unregistered, its events could never be traced back: take it off the debuggee again.
            SendClear(requestID);
            return result;
        }
        m_requestID = requestID;
        m_enabled = true;
        return JResult::SUCCESS;
    });
}

// A request that is not enabled is left alone and counts as success. Clear goes first: if it
// fails, the request stays enabled and in the map, so its events can still be traced back and the
// call can be repeated.
int32_t JEventRequest::Disable() {
    return UnderSharedMirrorLock(this, [&] {
        if (!m_enabled) return JResult::SUCCESS;
        if (int32_t result = SendClear(m_requestID)) return result;
        m_enabled = false;
        RemoveFromEvtReqMap(m_requestID);
        return JResult::SUCCESS;
    });
}

// Takes the ID as a parameter because Enable also clears one it has not stored in m_requestID. The
// debuggee identifies a request by event kind and ID together, so both are written.
int32_t JEventRequest::SendClear(int32_t requestID) const {
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_Clear);
        command.Writer()->WriteByte(m_eventKind);
        command.Writer()->WriteInt(requestID);
        return command.Execute();
    });
}

// Writes the kind byte and then the payload in the layout of that kind. When it returns INTERNAL
// the kind byte may be written already, which does no harm, as Enable then returns without sending
// the command.
int32_t JEventRequest::WriteModifier(JDWPCommand* command, const ModifierInfo* modifier) const {
    JDWPWriter* out = command->Writer();
    const uint8_t kind = modifier->modKind;
    // The count filter does not come this way: it is no ModifierInfo, and Enable writes it itself.
    if (kind < ModKind::ThreadOnly || kind > ModKind::Step) return JDWPError::INTERNAL;
    out->WriteByte(kind);
    const ModifierInfo::Payload& payload = modifier->payload;
    switch (kind) {
        case ModKind::ThreadOnly:
            if (const auto* thread = std::get_if<IdModifier>(&payload)) return out->WriteObjectID(thread->id);
            break;
        case ModKind::ClassOnly:
            if (const auto* type = std::get_if<IdModifier>(&payload)) return out->WriteRefTypID(type->id);
            break;
        case ModKind::ClassMatch:
        case ModKind::ClassExclude:
            return WritePattern(out, *modifier);
        case ModKind::LocationOnly:
            if (const auto* at = std::get_if<LocationModifier>(&payload))
                return out->WriteLocation(&at->location);
            break;
        case ModKind::ExceptionOnly:
            if (const auto* exception = std::get_if<ExceptionModifier>(&payload)) {
                // Caught and uncaught are separate bytes, so 1 and 0 ask for caught exceptions
                // only.
                out->WriteRefTypID(exception->typeID);
                out->WriteByte(exception->caught ? 1 : 0);
                out->WriteByte(exception->uncaught ? 1 : 0);
                return out->Result();
            }
            break;
        case ModKind::FieldOnly:
            if (const auto* field = std::get_if<FieldModifier>(&payload)) {
                out->WriteRefTypID(field->typeID);
                return out->WriteFieldID(field->fieldID);
            }
            break;
        case ModKind::Step:
            if (const auto* step = std::get_if<StepModifier>(&payload)) {
                // Thread, size and depth go out in the order the protocol sets.
                out->WriteObjectID(step->threadID);
                out->WriteInt(step->size);
                return out->WriteInt(step->depth);
            }
            break;
    }
    // A payload that does not belong to its kind.
    return JDWPError::INTERNAL;
}
