// Types prepared and unloaded in the debuggee.
#include <utility>

#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/types.h"

using namespace zjdwp;

JClassPrepareEvent::JClassPrepareEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                                       uint8_t typeTag, const uint8_t* typeID, OwnedText signature,
                                       int32_t status)
    : JEvent(vm, JEventKind::CLASS_PREPARE, requestID),
      m_typeTag(typeTag),
      m_signature(std::move(signature)),
      m_status(status) {
    CopyThreadID(m_threadID, threadID);
    CopyRefTypID(m_typeID, typeID);
}

// Registers the type as the decoder would, should it have been removed since. On this thread the registry
// may ask the debuggee, so a built-in kind gets its own mirror, which is no reference type.
int32_t JClassPrepareEvent::ReferenceType(JReferenceType** type) const {
    *type = nullptr;
    wchar_t* copy = nullptr;
    if (int32_t result = AllocWCharStr(&copy, m_signature.get())) return result;
    JType* found = nullptr;
    const uint8_t kind = GetZemloTypeEnum(m_signature.get());
    if (int32_t result = GetTypeByID(kind, m_typeTag, m_typeID, copy, m_status, &found)) return result;
    *type = dynamic_cast<JReferenceType*>(found);
    return *type ? JResult::SUCCESS : JDWPError::INVALID_CLASS;
}

int32_t JClassPrepareEvent::Thread(JThreadReference** thread) const {
    return MakeThread(m_threadID, thread);
}

void JClassPrepareEvent::Dispose() {
    delete this;
}

JClassUnloadEvent::JClassUnloadEvent(JVirtualMachine* vm, int32_t requestID, OwnedText signature,
                                     OwnedText typeName)
    : JEvent(vm, JEventKind::CLASS_UNLOAD, requestID),
      m_signature(std::move(signature)),
      m_typeName(std::move(typeName)) {}

void JClassUnloadEvent::Dispose() {
    delete this;
}
