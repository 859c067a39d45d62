// One field of one object, read or written in one exchange: ObjectReference.GetValues and SetValues as the
// Zemlo values and the object mirrors use them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/command.h"
#include "core/packet_reader.h"
#include "core/wire_value.h"
#include "zjdwp/constants.h"
#include "zjdwp/values.h"

namespace zjdwp {

// Asks for the field and hands the reader, placed at the value's tag, to `read(in)`, which answers the
// result. One value was asked for: the reply's count says nothing more.
template <class Read>
int32_t GetObjectField(const JMirror* mirror, const uint8_t* objectID, const uint8_t* fieldID, Read&& read) {
    JDWPCommand command(mirror, JObjectReference::CmdSet, JObjectReference::Cmd_GetValues);
    JDWPWriter* out = command.Writer();
    out->WriteObjectID(objectID);
    out->WriteInt(1);
    out->WriteFieldID(fieldID);
    std::unique_ptr<JDWPMessage> reply;
    if (int32_t result = command.ExecuteWithReply(&reply)) return result;
    JDWPReader in(mirror, reply.get());
    if (int32_t result = in.SkipInt()) return result;
    return read(in);
}

// Sets the field to the value, which goes untagged in the width of its tag: the field's type says what it is.
int32_t SetObjectField(const JMirror* mirror, const uint8_t* objectID, const uint8_t* fieldID,
                       const WireValue& value);

}  // namespace zjdwp
