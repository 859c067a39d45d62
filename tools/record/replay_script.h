// What the replayer plays, as a script: which of the debuggee's recorded packets may go to the host now,
// and whether a packet the host sends is one the recording holds.
//
// The host's commands are matched by what they say (command set, command and data), never by their packet
// ids, which are the host's own: a recorded reply goes out with the id the host gave the command it
// answers. Commands that the host sent one after another with no packet of the debuggee between them may
// come in any order (a host's threads race), and a command the recording holds later is held until its
// place comes. The debuggee's events go out where they stood: after every reply recorded before them, and
// before every reply recorded after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "tools/record/session_reader.h"

namespace zrecord {

class ReplayScript {
  public:
    explicit ReplayScript(const Session& session);

    enum class Taken { Matched, Held, Parted };
    // A whole packet from the host. Matched: it stands for a recorded one, now taken. Held: the recording
    // holds it later; it is taken once its place comes. Parted: the recording holds nothing like it ahead.
    Taken Offer(const std::vector<uint8_t>& packet);
    // The debuggee's packets that may go now, in order; each is handed out once.
    std::vector<std::vector<uint8_t>> Due();

    // Every recorded packet of the host matched; and every packet of the debuggee handed out too.
    bool HostDone() const { return m_unmatched.empty(); }
    bool Done() const;
    bool Holding() const { return !m_held.empty(); }

    // The recorded packet a person should see beside one the host sent that parted from the recording:
    // one of the same command among those the recording waits for now, else the first of them; null when
    // it waits for nothing more from the host.
    const Record* Expected(const std::vector<uint8_t>& sent) const;
    // The first packet of the host that the recording waits for; null for none.
    const Record* Awaited() const;
    // The first packet held, and where the recording holds it.
    const std::vector<uint8_t>* FirstHeld() const { return m_held.empty() ? nullptr : &m_held.front(); }
    const Record* PlaceOf(const std::vector<uint8_t>& packet) const;
    // Its place among the session's records, counting from 1.
    size_t RecordNumber(const Record& record) const;

    int64_t Matched() const { return m_matched; }
    int64_t Sent() const { return m_sent; }

  private:
    struct Entry {
        size_t record;  // in the session
        bool fromHost;
        int answers = -1;    // a reply of the debuggee: the entry of the host's command it answers
        int reply = -1;      // a command of the host: the entry of its recorded reply
        int32_t liveId = 0;  // a command of the host, once matched: the id the host gave it
    };

    size_t Barrier() const;
    bool Same(const std::vector<uint8_t>& sent, const Entry& entry) const;
    void Take(size_t entry, const std::vector<uint8_t>& sent);
    // Takes the held packets whose places have come; false when none did.
    bool TakeHeld();

    const Session& m_session;
    std::vector<Entry> m_entries;
    std::set<size_t> m_unmatched;   // entries of the host not matched yet
    std::set<size_t> m_ready;       // replies whose commands are matched, not sent yet
    std::vector<size_t> m_ordered;  // entries of the debuggee that go out in their turn: events, and
                                    // replies to nothing recorded
    size_t m_next = 0;              // in m_ordered
    std::vector<std::vector<uint8_t>> m_held;
    int64_t m_matched = 0;
    int64_t m_sent = 0;
};

}  // namespace zrecord
