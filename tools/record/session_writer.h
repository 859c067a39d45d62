// Writes a session file as the relay sees the conversation: one record per packet, in the order the relay
// took them, each with its time. Both directions write through one writer, so its lock keeps the file in
// the order things crossed and the times never going back.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/record/session_format.h"

namespace zrecord {

class SessionWriter {
  public:
    // Null with *why (a sentence's words) when the file cannot be made.
    static std::unique_ptr<SessionWriter> Create(const std::string& path, std::string* why);
    // Writes the header: the recording begins now, and the records' times count from here.
    void Begin();
    ~SessionWriter();
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    void Packet(Side from, const uint8_t* bytes, size_t count);
    void IdSizes(const uint8_t sizes[5]);
    void Raw(Side from, const uint8_t* bytes, size_t count);
    // The last record; later calls write nothing.
    void End(Ender who);
    // Hands what was written to the system; false once a write failed (the disk is full, say).
    bool Flush();

    int64_t Packets(Side from) const;

  private:
    explicit SessionWriter(std::FILE* file);
    void Lead(Kind kind);
    void Put(const uint8_t* bytes, size_t count);

    mutable std::mutex m_mutex;
    std::FILE* m_file;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    bool m_ended = false;
    bool m_failed = false;
    int64_t m_fromHost = 0;
    int64_t m_fromDebuggee = 0;
};

}  // namespace zrecord
