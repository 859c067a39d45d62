/*
 * Turns a session's packets into numbered entries and walks through them as the host's live
 * packets arrive. The constructor ties commands to their recorded replies and queues the
 * debuggee's other packets in m_ordered. The first of those not yet sent is the barrier: host
 * entries are matched, and replies sent, only before it. Offer makes replies ready but sends
 * nothing, so a caller follows it with Due, which also moves the barrier on and so frees held
 * packets.
 */
#include "tools/record/replay_script.h"

#include <cstring>
#include <limits>
#include <map>

namespace zrecord {

namespace {
// As a barrier this largest index means that nothing is held back: any entry number is below it.
constexpr size_t kNone = std::numeric_limits<size_t>::max();
}  // namespace

// Keeps a reference, so the session must outlive the script. Entry numbers count packets alone:
// for the records command, ID sizes, event, the event is record index 2 but entry 1.
ReplayScript::ReplayScript(const Session& session) : m_session(session) {
    // The host's commands still waiting for their replies, by packet id, as they were recorded.
    std::map<int32_t, size_t> asked;
    for (size_t i = 0; i < session.records.size(); ++i) {
        const Record& record = session.records[i];
        if (!record.IsPacket()) continue;
        Entry entry;
        entry.record = i;
        entry.fromHost = record.side == Side::Host;
        const size_t at = m_entries.size();
        if (entry.fromHost) {
            m_unmatched.insert(at);
            // An id used again before its reply replaces the earlier command, so the reply is tied
            // to the latest one.
            if (!record.IsReply()) asked[record.PacketId()] = at;
        } else if (record.IsReply()) {
            const auto command = asked.find(record.PacketId());
            if (command != asked.end()) {
                entry.answers = static_cast<int>(command->second);
                m_entries[command->second].reply = static_cast<int>(at);
                asked.erase(command);
            }
        }
        if (!entry.fromHost && entry.answers < 0) m_ordered.push_back(at);
        m_entries.push_back(entry);
    }
}

size_t ReplayScript::Barrier() const {
    return m_next < m_ordered.size() ? m_ordered[m_next] : kNone;
}

// Both packets need their whole header, since the last length would wrap round below 8 bytes.
// Comparing sizes first keeps memcmp inside the recorded bytes.
bool ReplayScript::Same(const std::vector<uint8_t>& sent, const Entry& entry) const {
    const std::vector<uint8_t>& recorded = m_session.records[entry.record].bytes;
    // Everything but the packet id (bytes 4 to 7): length, flags, command set and command, data.
    return sent.size() == recorded.size() && std::memcmp(sent.data(), recorded.data(), 4) == 0 &&
           std::memcmp(sent.data() + 8, recorded.data() + 8, sent.size() - 8) == 0;
}

// Stores the live id that Due later writes into the reply; a command with no recorded reply is
// just struck off.
void ReplayScript::Take(size_t entry, const std::vector<uint8_t>& sent) {
    m_unmatched.erase(entry);
    m_entries[entry].liveId = static_cast<int32_t>(LoadBig(sent.data() + 4, 4));
    if (m_entries[entry].reply >= 0) m_ready.insert(static_cast<size_t>(m_entries[entry].reply));
    ++m_matched;
}

ReplayScript::Taken ReplayScript::Offer(const std::vector<uint8_t>& packet) {
    const size_t barrier = Barrier();
    bool ahead = false;
    // The set runs in recorded order, so the earliest of several identical commands is taken. A
    // match past the barrier ends the search, as later entries lie past it too.
    for (size_t entry : m_unmatched) {
        if (!Same(packet, m_entries[entry])) continue;
        if (entry < barrier) {
            Take(entry, packet);
            return Taken::Matched;
        }
        ahead = true;
        break;
    }
    if (!ahead) return Taken::Parted;
    m_held.push_back(packet);
    return Taken::Held;
}

bool ReplayScript::TakeHeld() {
    bool took = false;
    for (auto held = m_held.begin(); held != m_held.end();) {
        const size_t barrier = Barrier();
        size_t found = kNone;
        for (size_t entry : m_unmatched) {
            if (entry >= barrier) break;
            if (Same(*held, m_entries[entry])) {
                found = entry;
                break;
            }
        }
        if (found == kNone) {
            ++held;
            continue;
        }
        Take(found, *held);
        held = m_held.erase(held);
        took = true;
    }
    return took;
}

// Repeats until nothing more is freed. Take command 0, reply 1, event 2 and command 3, with the
// barrier at 2: matching 0 makes 1 ready, and 1 < 2, so it goes. The first unmatched entry is now
// 3, past 2, so the event goes too, and a held copy of command 3 can then be taken.
std::vector<std::vector<uint8_t>> ReplayScript::Due() {
    std::vector<std::vector<uint8_t>> due;
    for (;;) {
        const size_t barrier = Barrier();
        while (!m_ready.empty() && *m_ready.begin() < barrier) {
            const size_t reply = *m_ready.begin();
            m_ready.erase(m_ready.begin());
            std::vector<uint8_t> bytes = m_session.records[m_entries[reply].record].bytes;
            StoreBig(bytes.data() + 4, static_cast<uint32_t>(m_entries[m_entries[reply].answers].liveId), 4);
            due.push_back(std::move(bytes));
            ++m_sent;
        }
        // An event goes once every command of the host recorded before it is matched, and so answered.
        if (barrier != kNone && (m_unmatched.empty() || *m_unmatched.begin() > barrier)) {
            due.push_back(m_session.records[m_entries[barrier].record].bytes);
            ++m_sent;
            ++m_next;
            TakeHeld();
            continue;
        }
        // A packet taken here may have made a reply ready, so the loop goes round once more before
        // returning.
        if (TakeHeld()) continue;
        return due;
    }
}

bool ReplayScript::Done() const {
    return m_unmatched.empty() && m_ready.empty() && m_next == m_ordered.size();
}

const Record* ReplayScript::Awaited() const {
    return m_unmatched.empty() ? nullptr : &m_session.records[m_entries[*m_unmatched.begin()].record];
}

const Record* ReplayScript::Expected(const std::vector<uint8_t>& sent) const {
    const size_t barrier = Barrier();
    for (size_t entry : m_unmatched) {
        if (entry >= barrier) break;
        const std::vector<uint8_t>& recorded = m_session.records[m_entries[entry].record].bytes;
        if (recorded[8] == sent[8] && recorded[9] == sent[9] && recorded[10] == sent[10])
            return &m_session.records[m_entries[entry].record];
    }
    return Awaited();
}

const Record* ReplayScript::PlaceOf(const std::vector<uint8_t>& packet) const {
    for (size_t entry : m_unmatched)
        if (Same(packet, m_entries[entry])) return &m_session.records[m_entries[entry].record];
    return nullptr;
}

// The record must be an element of the session's own vector, not a copy, because its index comes
// from its address.
size_t ReplayScript::RecordNumber(const Record& record) const {
    return static_cast<size_t>(&record - m_session.records.data()) + 1;
}

}  // namespace zrecord
