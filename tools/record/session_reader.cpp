/*
 * Turns the bytes of a recorded session into a Session, or into one clause saying why they are
 * refused. ReadSessionFile loads the file into memory and hands it to ParseSession, which empties
 * the caller's Session and runs a Parser over the bytes. Run checks the header, then loops: it
 * reads a record's kind and time, lets Body read the rest by kind, and stores the record. The
 * helpers share one read position, m_at, which moves forward only after Has has found enough bytes
 * left. A failing step writes the reason and returns false, and its callers pass that false
 * straight up.
 */
#include "tools/record/session_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zrecord {

namespace {

// Walks the file's bytes record by record; the first fault found is the reason given.
class Parser {
  public:
    // Keeps the pointers without copying, so the bytes, the session and the reason string must
    // outlive Run.
    Parser(const uint8_t* bytes, size_t count, Session* session, std::string* why)
        : m_bytes(bytes), m_count(count), m_session(session), m_why(why) {}

    bool Run() {
        // The opening mark is compared before the header's full size is checked, so the two faults
        // stay apart: a 12-byte file with the right mark is called cut short at byte 12, while a
        // text file is called no session at all.
        if (m_count < sizeof kMagic || std::memcmp(m_bytes, kMagic, sizeof kMagic) != 0)
            return Fault("it is no session file of zjdwp-record: it does not begin with ZJDWPSES");
        if (m_count < kHeaderSize)
            return Fault("the file is cut short inside its header, at byte " + std::to_string(m_count));
        // The version comes before the fields after it, since another version may lay them out
        // differently.
        m_session->version = static_cast<uint16_t>(LoadBig(m_bytes + 8, 2));
        if (m_session->version != kFormatVersion)
            return Fault("it is a session file of format version " + std::to_string(m_session->version) +
                         ", and this program reads version " + std::to_string(kFormatVersion));
        m_session->began = LoadBig(m_bytes + 10, 8);
        m_at = kHeaderSize;
        uint64_t last = 0;
        while (m_at < m_count) {
            // Kept apart from m_at, which moves on while the body is read; messages must name the
            // byte where the record starts.
            m_recordStart = m_at;
            // An End record has to be the last one. This is noticed on the next turn of the loop,
            // when bytes are left after it.
            if (!m_session->records.empty() && m_session->records.back().kind == Kind::End)
                return Damaged("there is more after the record of how the session ended");
            Record record;
            record.offset = m_at;
            if (!Has(kRecordLead)) return CutShort();
            record.kind = static_cast<Kind>(m_bytes[m_at]);
            record.time = LoadBig(m_bytes + m_at + 1, 8);
            m_at += kRecordLead;
            // Equal times are accepted, as two records can fall within one microsecond; only a
            // smaller time is refused.
            if (record.time < last) return Damaged("its time goes back");
            last = record.time;
            // Body has already written the reason when it returns false. The record is stored only
            // after its body was read, which keeps the numbering in Which right.
            if (!Body(&record)) return false;
            m_session->records.push_back(std::move(record));
        }
        if (m_session->records.empty())
            return Fault(
                "the file is cut short: it ends after its header, without the record of how the session "
                "ended");
        if (m_session->records.back().kind != Kind::End)
            return Fault("the file is cut short: it ends after its record " +
                         std::to_string(m_session->records.size()) +
                         ", without the record of how the session ended");
        m_session->ender = m_session->records.back().ender;
        return true;
    }

  private:
    // Compares with what is left instead of adding to m_at, so a huge count cannot overflow. The
    // subtraction cannot wrap, because m_at never passes m_count.
    bool Has(size_t count) const { return count <= m_count - m_at; }
    bool Fault(const std::string& why) {
        *m_why = why;
        return false;
    }
    // The record being read, counting from 1.
    std::string Which() const {
        // Only finished records are stored, so with 8 of them in the session the one being read is
        // record 9.
        return "its record " + std::to_string(m_session->records.size() + 1) + " (at byte " +
               std::to_string(m_recordStart) + ")";
    }
    bool CutShort() {
        return Fault("the file is cut short at byte " + std::to_string(m_count) + ", inside " + Which());
    }
    bool Damaged(const std::string& what) {
        return Fault("the file is damaged: in " + Which() + ", " + what);
    }

    bool Take(size_t count, std::vector<uint8_t>* into) {
        // Checked before the copy, so a damaged length is refused without allocating memory for
        // it.
        if (!Has(count)) return CutShort();
        into->assign(m_bytes + m_at, m_bytes + m_at + count);
        m_at += count;
        return true;
    }

    bool Body(Record* record) {
        switch (record->kind) {
            case Kind::HostPacket:
            case Kind::DebuggeePacket: {
                record->side = record->kind == Kind::HostPacket ? Side::Host : Side::Debuggee;
                if (!Has(4)) return CutShort();
                // The length is read without moving m_at, because it is the packet's own first
                // field and counts the whole packet. A length of 11 copies a header with no data
                // after it; 10 is refused.
                const uint64_t length = LoadBig(m_bytes + m_at, 4);
                if (length < kPacketHeaderSize)
                    return Damaged("a packet's length is " + std::to_string(length) +
                                   ", below the header's 11");
                return Take(static_cast<size_t>(length), &record->bytes);
            }
            case Kind::IdSizes: {
                if (!Take(5, &record->bytes)) return false;
                std::array<int32_t, 5> sizes{};
                for (size_t i = 0; i < sizes.size(); ++i) {
                    sizes[i] = record->bytes[i];
                    if (sizes[i] < 1 || sizes[i] > 8)
                        return Damaged("an ID size is " + std::to_string(sizes[i]));
                }
                // If a file holds several such records, the sizes of the last one stand.
                m_session->idSizes = sizes;
                return true;
            }
            case Kind::Raw: {
                if (!Has(5)) return CutShort();
                // Tested as a plain number before the cast, so Record::side holds one of the two
                // named sides.
                const uint8_t side = m_bytes[m_at];
                if (side != static_cast<uint8_t>(Side::Host) && side != static_cast<uint8_t>(Side::Debuggee))
                    return Damaged("its bytes are of no side");
                record->side = static_cast<Side>(side);
                // Unlike a packet's length, this count leaves out the five bytes before the data,
                // so m_at steps over them first. A count of 0 is accepted and gives empty bytes.
                const uint64_t count = LoadBig(m_bytes + m_at + 1, 4);
                m_at += 5;
                return Take(static_cast<size_t>(count), &record->bytes);
            }
            case Kind::End: {
                if (!Has(1)) return CutShort();
                const uint8_t ender = m_bytes[m_at++];
                if (ender != static_cast<uint8_t>(Ender::Host) &&
                    ender != static_cast<uint8_t>(Ender::Debuggee) &&
                    ender != static_cast<uint8_t>(Ender::Stopped))
                    return Damaged("it names nobody who ended the session");
                record->ender = static_cast<Ender>(ender);
                return true;
            }
        }
        // The switch has no default, so an unknown kind byte ends up here. Four characters and the
        // terminator fit in the array.
        char kind[8];
        std::snprintf(kind, sizeof kind, "0x%02x", static_cast<unsigned>(record->kind));
        return Damaged(std::string("it is of no known kind (") + kind + ")");
    }

    const uint8_t* m_bytes;
    size_t m_count;
    Session* m_session;
    std::string* m_why;
    size_t m_at = 0;
    size_t m_recordStart = 0;
};

}  // namespace

// On failure the session keeps what was read before the fault, so its contents count only when
// this returns true.
bool ParseSession(const uint8_t* bytes, size_t count, Session* session, std::string* why) {
    *session = Session();
    return Parser(bytes, count, session, why).Run();
}

bool ReadSessionFile(const std::string& path, Session* session, std::string* why) {
    // Binary mode keeps line-end translation from changing bytes and shifting the offsets.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = std::string("it cannot be read: ") + std::strerror(errno);
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *why = "it cannot be read";
        return false;
    }
    return ParseSession(bytes.data(), bytes.size(), session, why);
}

std::string RecordKindText(const Record& record) {
    switch (record.kind) {
        case Kind::HostPacket:
            return "a packet from the host";
        case Kind::DebuggeePacket:
            return "a packet from the debuggee";
        case Kind::IdSizes:
            return "the ID sizes";
        case Kind::Raw:
            return record.side == Side::Host ? "bytes from the host that made no packet"
                                             : "bytes from the debuggee that made no packet";
        case Kind::End:
            return "the end";
    }
    return "a record";
}

}  // namespace zrecord
