/*
 * Keeps a thrown exception as the raw IDs and locations it was built from, and makes mirrors of
 * them only when asked. Exception turns the tag and object ID into an object reference, while
 * CatchLocation wraps the optional catch position.
 */
#include <memory>
#include <utility>

#include "core/guarded.h"
#include "zjdwp/constants.h"
#include "zjdwp/events.h"
#include "zjdwp/locations.h"
#include "zjdwp/type_enum.h"
#include "zjdwp/values.h"

using namespace zjdwp;

JExceptionEvent::JExceptionEvent(JVirtualMachine* vm, int32_t requestID, const uint8_t* threadID,
                                 std::unique_ptr<JDWPLocation> location, uint8_t exceptionTag,
                                 const uint8_t* exceptionID, std::unique_ptr<JDWPLocation> catchLocation)
    : JLocatableEvent(vm, JEventKind::EXCEPTION, requestID, threadID, std::move(location)),
      m_catchLocation(std::move(catchLocation)),
      m_exceptionTag(exceptionTag) {
    CopyObjectID(m_exceptionID, exceptionID);
}

JExceptionEvent::~JExceptionEvent() = default;

int32_t JExceptionEvent::Exception(JObjectReference** exception) const {
    *exception = nullptr;
    JValue* value = nullptr;
    if (int32_t result = CreateObjectValue(m_exceptionTag, JTypeEnum::REFERENCE, m_exceptionID, &value))
        return result;
    *exception = dynamic_cast<JObjectReference*>(value);
    if (*exception) return JResult::SUCCESS;
    // The value exists but is no object reference, so it is disposed here; otherwise nobody would
    // hold it.
    value->Dispose();
    return JDWPError::NOT_IMPLEMENTED;
}

int32_t JExceptionEvent::CatchLocation(JLocation** location) const {
    *location = nullptr;
    // An exception without a catch location is reported by this error, with the output left null.
    if (!m_catchLocation) return JDWPError::INVALID_LOCATION;
    return Guarded([&] {
        *location = new JLocation(m_vm, *m_catchLocation, false);
        return JResult::SUCCESS;
    });
}

void JExceptionEvent::Dispose() {
    delete this;
}
