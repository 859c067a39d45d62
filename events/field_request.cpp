/*
 * Sets up requests to watch one field, for reading or for writing. The shared base constructor
 * copies the declaring type's ID and the field's ID out of the field mirror and adds them as one
 * modifier; the two derived classes differ only in the event kind they pass.
 */
#include <memory>

#include "events/event_request_modifier.h"
#include "zjdwp/constants.h"
#include "zjdwp/event_requests.h"
#include "zjdwp/type_components.h"
#include "zjdwp/types.h"

using namespace zjdwp;

JFieldRequest::JFieldRequest(JVirtualMachine* vm, uint8_t eventKind, const JField* field)
    : JEventRequest(vm, eventKind, JSuspendPolicy::ALL), m_declaringTypeTag(JTypeTag::CLASS) {
    CopyRefTypID(m_declaringTypeID, field->DeclaringTypeID());
    CopyFieldID(m_fieldID, field->FieldID());
    // A field lives in its declaring type's mirror, which the registry holds: no command is needed.
    JType* declaringType = nullptr;
    // If the type is not registered, the tag keeps the CLASS value from the initialiser list.
    if (FindTypeByID(m_declaringTypeID, &declaringType)) m_declaringTypeTag = declaringType->TypeTag();
    FieldModifier watched;
    CopyRefTypID(watched.typeID, m_declaringTypeID);
    CopyFieldID(watched.fieldID, m_fieldID);
    AddModifier(std::make_unique<ModifierInfo>(ModKind::FieldOnly, watched));
}

JFieldAccessRequest::JFieldAccessRequest(JVirtualMachine* vm, const JField* field)
    : JFieldRequest(vm, JEventKind::FIELD_ACCESS, field) {}

JFieldModificationRequest::JFieldModificationRequest(JVirtualMachine* vm, const JField* field)
    : JFieldRequest(vm, JEventKind::FIELD_MODIFICATION, field) {}
