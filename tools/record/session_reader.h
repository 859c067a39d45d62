// Reads a session file whole and checks it: a file that is not one, of a later format, damaged or cut short
// is refused with the reason in words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/record/session_format.h"

namespace zrecord {

struct Record {
    Kind kind = Kind::End;
    uint64_t time = 0;             // microseconds since the recording began
    size_t offset = 0;             // where it stands in the file
    Side side = Side::Host;        // of a packet or of raw bytes
    std::vector<uint8_t> bytes;    // a packet whole, header included; raw bytes; the five ID sizes
    Ender ender = Ender::Stopped;  // of the end

    bool IsPacket() const { return kind == Kind::HostPacket || kind == Kind::DebuggeePacket; }
    bool IsReply() const { return IsPacket() && (bytes[8] & kReplyFlag) != 0; }
    int32_t PacketId() const { return static_cast<int32_t>(LoadBig(bytes.data() + 4, 4)); }
};

struct Session {
    uint16_t version = 0;
    uint64_t began = 0;  // microseconds since 1970-01-01 UTC
    std::vector<Record> records;
    std::optional<std::array<int32_t, 5>> idSizes;
    Ender ender = Ender::Stopped;
};

// False with *why when the bytes are no whole session; *why is a clause ("the file is cut short at byte
// 412, inside its record 9").
bool ParseSession(const uint8_t* bytes, size_t count, Session* session, std::string* why);
bool ReadSessionFile(const std::string& path, Session* session, std::string* why);

// "a packet from the host", "the ID sizes", for sentences about records.
std::string RecordKindText(const Record& record);

}  // namespace zrecord
