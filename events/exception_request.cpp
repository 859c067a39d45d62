/*
 * Sets up a request for exceptions, optionally limited to one type. The constructor copies the
 * type's ID into the request and puts it, with the caught and uncaught flags, into a single
 * modifier. ExceptionType later finds the type again from the stored tag and ID.
 */
#include <memory>

#include "events/event_request_modifier.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/types.h"

using namespace zjdwp;

JExceptionRequest::JExceptionRequest(JVirtualMachine* vm, const JReferenceType* type, bool notifyCaught,
                                     bool notifyUncaught)
    : JEventRequest(vm, JEventKind::EXCEPTION, JSuspendPolicy::ALL),
      m_notifyCaught(notifyCaught),
      m_notifyUncaught(notifyUncaught),
      m_hasType(type != nullptr),
      m_typeTag(type ? type->TypeTag() : JTypeTag::CLASS) {
    if (type) CopyRefTypID(m_typeID, type->RefTypeID());
    ExceptionModifier exception;
    CopyRefTypID(exception.typeID, m_typeID);
    exception.caught = notifyCaught;
    exception.uncaught = notifyUncaught;
    AddModifier(std::make_unique<ModifierInfo>(ModKind::ExceptionOnly, exception));
}

int32_t JExceptionRequest::ExceptionType(JReferenceType** type) const {
    if (!type) return JDWPError::ILLEGAL_ARGUMENT;
    *type = nullptr;
    // m_hasType decides this, because m_typeTag reads CLASS even when no type was given.
    if (!m_hasType) return JDWPError::INVALID_CLASS;
    return GetRefTypeByID(m_typeTag, m_typeID, type);
}
