/*
 * Sets one field of one object with a SetValues command whose count is 1, and answers the
 * command's result without creating a mirror.
 */
#include "runtime/object_field.h"

namespace zjdwp {

int32_t SetObjectField(const JMirror* mirror, const uint8_t* objectID, const uint8_t* fieldID,
                       const WireValue& value) {
    JDWPCommand command(mirror, JObjectReference::CmdSet, JObjectReference::Cmd_SetValues);
    JDWPWriter* out = command.Writer();
    out->WriteObjectID(objectID);
    out->WriteInt(1);
    out->WriteFieldID(fieldID);
    out->WriteValue(value);
    return command.Execute();
}

}  // namespace zjdwp
