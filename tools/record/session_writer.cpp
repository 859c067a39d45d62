/*
 * Appends a session to a file: a header from Begin, then one record for each call to Packet,
 * IdSizes or Raw, then the End record. The public methods that write or count take the mutex and
 * leave the bytes to Lead and Put, which rely on the caller holding it. Begin must come before the
 * first record, since it writes the header and sets the start that record times count from.
 */
#include "tools/record/session_writer.h"

#include <cerrno>
#include <cstring>

namespace zrecord {

std::unique_ptr<SessionWriter> SessionWriter::Create(const std::string& path, std::string* why) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *why = "cannot write the session file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<SessionWriter>(new SessionWriter(file));
}

void SessionWriter::Begin() {
    std::lock_guard<std::mutex> hold(m_mutex);
    uint8_t header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    StoreBig(header + 8, kFormatVersion, 2);
    // The wall clock dates the session, while the records use the steady clock, which a change of
    // system time cannot turn back.
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    StoreBig(header + 10, static_cast<uint64_t>(since.count()), 8);
    Put(header, sizeof header);
    m_start = std::chrono::steady_clock::now();
}

SessionWriter::SessionWriter(std::FILE* file) : m_file(file) {}

SessionWriter::~SessionWriter() {
    std::fclose(m_file);
}

void SessionWriter::Put(const uint8_t* bytes, size_t count) {
    // A failure is remembered and not reported here. Output is buffered, so a full disk may show
    // only in Flush.
    if (count && std::fwrite(bytes, 1, count, m_file) != count) m_failed = true;
}

void SessionWriter::Lead(Kind kind) {
    uint8_t lead[kRecordLead];
    lead[0] = static_cast<uint8_t>(kind);
    // Read under the caller's lock, so times follow the order of the records in the file.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start);
    StoreBig(lead + 1, static_cast<uint64_t>(elapsed.count()), 8);
    Put(lead, sizeof lead);
}

void SessionWriter::Packet(Side from, const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_ended) return;
    Lead(from == Side::Host ? Kind::HostPacket : Kind::DebuggeePacket);
    Put(bytes, count);
    ++(from == Side::Host ? m_fromHost : m_fromDebuggee);
}

void SessionWriter::IdSizes(const uint8_t sizes[5]) {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_ended) return;
    Lead(Kind::IdSizes);
    Put(sizes, 5);
}

void SessionWriter::Raw(Side from, const uint8_t* bytes, size_t count) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // An empty run leaves no record.
    if (m_ended || count == 0) return;
    Lead(Kind::Raw);
    uint8_t head[5];
    head[0] = static_cast<uint8_t>(from);
    StoreBig(head + 1, count, 4);
    Put(head, sizeof head);
    Put(bytes, count);
}

void SessionWriter::End(Ender who) {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_ended) return;
    // Set under the same lock as the write, so no other thread can add a record after this one.
    m_ended = true;
    Lead(Kind::End);
    const uint8_t ender = static_cast<uint8_t>(who);
    Put(&ender, 1);
}

bool SessionWriter::Flush() {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (std::fflush(m_file) != 0) m_failed = true;
    return !m_failed;
}

int64_t SessionWriter::Packets(Side from) const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return from == Side::Host ? m_fromHost : m_fromDebuggee;
}

}  // namespace zrecord
