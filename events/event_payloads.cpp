// The payload of each event kind, in wire order after the kind and the request ID.
#include <memory>
#include <utility>

#include "core/signatures.h"
#include "core/text.h"
#include "core/transport.h"
#include "events/event_decoder.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/type_enum.h"
#include "zjdwp/types.h"

namespace zjdwp {

namespace {

using Location = std::unique_ptr<JDWPLocation>;

// Puts the location the reader allocates under an owner at once, so a caller that returns early on
// a later failure still frees it. The reader's status is not looked at here: the caller checks
// Result() when its payload is read.
Location ReadLocation(JDWPReader& in) {
    JDWPLocation* read = nullptr;
    in.ReadLocation(&read);
    return Location(read);
}

}  // namespace

// Picks the reader by kind. The input stands just behind the request ID, and the chosen reader
// must consume exactly its own payload, because the next event of the packet begins where this one
// ends. A kind of unknown layout therefore ends the decoding: there is no length to skip it by.
int32_t EventDecoder::ReadPayload(uint8_t kind, int32_t requestID, EventPtr* event) {
    switch (kind) {
        case JEventKind::SINGLE_STEP:
            return ReadLocatedEvent<JStepEvent>(requestID, event);
        case JEventKind::BREAKPOINT:
            return ReadLocatedEvent<JBreakpointEvent>(requestID, event);
        case JEventKind::METHOD_ENTRY:
            return ReadLocatedEvent<JMethodEntryEvent>(requestID, event);
        case JEventKind::METHOD_EXIT:
            return ReadLocatedEvent<JMethodExitEvent>(requestID, event);
        case JEventKind::EXCEPTION:
            return ReadException(requestID, event);
        case JEventKind::THREAD_START:
            return ReadThreadEvent<JThreadStartEvent>(requestID, event);
        case JEventKind::THREAD_DEATH:
            return ReadThreadEvent<JThreadDeathEvent>(requestID, event);
        case JEventKind::VM_START:
            return ReadThreadEvent<JVMStartEvent>(requestID, event);
        case JEventKind::CLASS_PREPARE:
            return ReadClassPrepare(requestID, event);
        case JEventKind::CLASS_UNLOAD:
            return ReadClassUnload(requestID, event);
        case JEventKind::FIELD_ACCESS:
            return ReadFieldAccess(requestID, event);
        case JEventKind::FIELD_MODIFICATION:
            return ReadFieldModification(requestID, event);
        case JEventKind::VM_DEATH:
            event->reset(new JVMDeathEvent(m_vm, requestID));
            // Only noted here; Decode marks the link dead once the whole packet has been decoded.
            m_vmDied = true;
            return JResult::SUCCESS;
        case JEventKind::VM_DISCONNECTED:
            // The transport counted the connection lost before it handed this packet over.
            event->reset(new JVMDisconnectEvent(m_vm, requestID));
            return JResult::SUCCESS;
        default:
            return JDWPError::INVALID_EVENT_TYPE;
    }
}

// Serves the kinds whose payload is a thread ID and nothing else: thread start, thread death and
// VM start.
template <class Event>
int32_t EventDecoder::ReadThreadEvent(int32_t requestID, EventPtr* event) {
    uint8_t threadID[8] = {};
    if (int32_t result = m_in.ReadObjectID(threadID)) return result;
    event->reset(new Event(m_vm, requestID, threadID));
    return JResult::SUCCESS;
}

// Serves step, breakpoint, method entry and method exit, which all carry a thread and then a
// location. The reads run unchecked and one look at Result() covers both, so the reader has to
// keep an earlier failure.
template <class Event>
int32_t EventDecoder::ReadLocatedEvent(int32_t requestID, EventPtr* event) {
    uint8_t threadID[8] = {};
    m_in.ReadObjectID(threadID);
    Location location = ReadLocation(m_in);
    if (int32_t result = m_in.Result()) return result;
    event->reset(new Event(m_vm, requestID, threadID, std::move(location)));
    return JResult::SUCCESS;
}

// Reads thread, throw location, tagged exception object and catch location. Both locations have
// the same form on the wire, so only the order tells them apart.
int32_t EventDecoder::ReadException(int32_t requestID, EventPtr* event) {
    uint8_t threadID[8] = {};
    uint8_t exceptionTag = 0;
    uint8_t exceptionID[8] = {};
    m_in.ReadObjectID(threadID);
    Location location = ReadLocation(m_in);
    m_in.ReadTaggedObjectID(&exceptionTag, exceptionID);
    Location catchLocation = ReadLocation(m_in);
    if (int32_t result = m_in.Result()) return result;
    // The all-zero location stands for none: nothing catches the exception.
    if (catchLocation && IsNoLocation(*catchLocation, Transport::Of(*m_vm).link->idSizes))
        catchLocation.reset();
    event->reset(new JExceptionEvent(m_vm, requestID, threadID, std::move(location), exceptionTag,
                                     exceptionID, std::move(catchLocation)));
    return JResult::SUCCESS;
}

// The order of these reads is the wire layout, so they cannot be rearranged. After a failure the
// payload may be partly filled; both callers then drop it without making an event.
int32_t EventDecoder::ReadFieldPayload(FieldPayload* payload) {
    m_in.ReadObjectID(payload->threadID);
    payload->location = ReadLocation(m_in);
    m_in.ReadByte(&payload->typeTag);
    m_in.ReadRefTypID(payload->typeID);
    m_in.ReadFieldID(payload->fieldID);
    m_in.ReadTaggedObjectID(&payload->objectTag, payload->objectID);
    return m_in.Result();
}

int32_t EventDecoder::ReadFieldAccess(int32_t requestID, EventPtr* event) {
    FieldPayload read;
    if (int32_t result = ReadFieldPayload(&read)) return result;
    event->reset(new JFieldAccessEvent(m_vm, requestID, read.threadID, std::move(read.location), read.typeTag,
                                       read.typeID, read.fieldID, read.objectTag, read.objectID));
    return JResult::SUCCESS;
}

// The layout of a field access followed by one tagged value, the one to be assigned to the field.
// That value can only be read when the shared part was consumed in full.
int32_t EventDecoder::ReadFieldModification(int32_t requestID, EventPtr* event) {
    FieldPayload read;
    WireValue value;
    if (int32_t result = ReadFieldPayload(&read)) return result;
    // A value of a tag of no known width leaves the rest unreadable: INVALID_TAG.
    if (int32_t result = m_in.ReadTaggedValue(&value)) return result;
    event->reset(new JFieldModificationEvent(m_vm, requestID, read.threadID, std::move(read.location),
                                             read.typeTag, read.typeID, read.fieldID, read.objectTag,
                                             read.objectID, value));
    return JResult::SUCCESS;
}

// The type goes to RegisterPrepared before the event is made, so a registry failure fails this
// event and with it the whole packet.
int32_t EventDecoder::ReadClassPrepare(int32_t requestID, EventPtr* event) {
    uint8_t threadID[8] = {};
    uint8_t typeTag = 0;
    uint8_t typeID[8] = {};
    wchar_t* read = nullptr;
    int32_t status = 0;
    m_in.ReadObjectID(threadID);
    m_in.ReadByte(&typeTag);
    m_in.ReadRefTypID(typeID);
    m_in.ReadString(&read);
    // Owned before the next read, so that each early return below frees the string.
    OwnedText signature(read);
    m_in.ReadInt(&status);
    // Has to come before the signature is used, which may be missing after a failed read.
    if (int32_t result = m_in.Result()) return result;
    if (int32_t result = RegisterPrepared(typeTag, typeID, signature.get(), status)) return result;
    // The signature moves into the event here; RegisterPrepared only borrowed it.
    event->reset(new JClassPrepareEvent(m_vm, requestID, threadID, typeTag, typeID,
                                        JEvent::OwnedText(signature.release()), status));
    return JResult::SUCCESS;
}

// The payload is a signature alone, with neither thread nor type ID, which is why the registry is
// searched by signature. The event gets both that signature and the display name made from it.
int32_t EventDecoder::ReadClassUnload(int32_t requestID, EventPtr* event) {
    wchar_t* read = nullptr;
    if (int32_t result = m_in.ReadString(&read)) return result;
    OwnedText signature(read);
    wchar_t* name = nullptr;
    if (int32_t result = DisplayName(signature.get(), &name)) return result;
    OwnedText typeName(name);
    // Done after the last step that can return an error here, so a failed read or name leaves the
    // registry as it was.
    ForgetUnloaded(signature.get());
    event->reset(new JClassUnloadEvent(m_vm, requestID, JEvent::OwnedText(signature.release()),
                                       JEvent::OwnedText(typeName.release())));
    return JResult::SUCCESS;
}

// --- The registry ---

int32_t EventDecoder::RegisterPrepared(uint8_t typeTag, const uint8_t* typeID, const wchar_t* signature,
                                       int32_t status) {
    JType* known = nullptr;
    // A type the registry knows by this ID is left as it is, so a repeated prepare event does not
    // register it twice.
    if (m_registry.Find(typeID, &known)) return JResult::SUCCESS;
    // The host's ReferenceType of the event registers a built-in kind on its own thread.
    if (typeTag == JTypeTag::INTERFACE || JTypeEnum::IsBuiltIn(KindOfSignature(signature)))
        return JResult::SUCCESS;
    // The registry is given a signature to own, while the caller still needs its own one for the
    // event; hence the copy.
    wchar_t* copy = nullptr;
    if (int32_t result = JMirror::AllocWCharStr(&copy, signature)) return result;
    // Only the registration matters here; the mirror handed back is not used.
    JReferenceType* registered = nullptr;
    return m_registry.ReferenceType(typeTag, typeID, OwnedText(copy), status, &registered);
}

// Reports nothing back, so the unload event is delivered whether or not a mirror was registered
// under the signature.
void EventDecoder::ForgetUnloaded(const wchar_t* signature) {
    m_registry.Unload(signature);
}

}  // namespace zjdwp
