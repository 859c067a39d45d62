/*
 * Packs a packet's 11-byte header into wire order and takes it apart again, with the reply bit in
 * the flags deciding what the last two bytes mean.
 */
#include "core/packet.h"

#include "core/byte_order.h"
#include "zjdwp/events.h"

using namespace zjdwp;

JDWPMessage::JDWPMessage(int32_t id_, uint8_t commandSet_, uint8_t command_, size_t initialCapacity)
    : id(id_), commandSet(commandSet_), command(command_) {
    data.reserve(initialCapacity);
}

bool JDWPMessage::IsEventSet() const {
    return !IsReply() && commandSet == JEventSet::CmdSet && command == JEventSet::Cmd_Composite;
}

void JDWPMessage::WriteHeader(uint8_t out[kHeaderSize]) const {
    StoreBig32(out, static_cast<uint32_t>(length));
    StoreBig32(out + 4, static_cast<uint32_t>(id));
    out[8] = flags;
    // Bytes 9 and 10 hold either one 16-bit error code or two separate bytes.
    if (IsReply()) {
        StoreBig16(out + 9, static_cast<uint16_t>(errorCode));
    } else {
        out[9] = commandSet;
        out[10] = command;
    }
}

bool JDWPMessage::ReadHeader(const uint8_t in[kHeaderSize]) {
    length = static_cast<int32_t>(LoadBig32(in));
    id = static_cast<int32_t>(LoadBig32(in + 4));
    // Must be set before IsReply, which tests it.
    flags = in[8];
    if (IsReply()) {
        errorCode = static_cast<int16_t>(LoadBig16(in + 9));
    } else {
        commandSet = in[9];
        command = in[10];
    }
    data.clear();
    // Length 11 is a packet without data.
    return length >= kHeaderSize;
}
