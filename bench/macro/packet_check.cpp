/*
 * Checks that the clients of a workload exchanged the same JDWP packets as the floor client, and
 * writes the outcome as Markdown. Classify sorts recorded packets by time into those inside the
 * timed operations and those between them. For each workload the order is Begin, Add for each
 * client, then Compare once, which stores differences and JDI's noted habits in the workload's
 * Check. Verdict, AllSame, WriteNotes and WriteTables only read that state, and the order of the
 * Begin calls sets the order and numbering of the output.
 */
#include "bench/macro/packet_check.h"

#include <algorithm>
#include <set>
#include <utility>

#include "bench/macro/command_names.h"
#include "bench/macro/workloads.h"

namespace bench {

namespace {

// What JDI sends otherwise than the others for the same work, through its public interface: each is
// counted and shown in the report. `countsAs` names the command it takes the place of; 0 when it is one
// round trip more.
struct Habit {
    // Matched against the work name given to Begin, not the workload's own name, so workloads that
    // share a work share its habits.
    const char* work;
    CommandKey command;
    CommandKey countsAs;
    const char* why;
};

// At most one entry per work and command takes effect, since HabitOf returns the first match. An
// entry removes that command from JDI's side of the comparison whatever its count; the count then
// shows in the note and the tables.
const Habit kJdiHabits[] = {
    {"bulk", Command(1, 20), Command(1, 3),
     "JDI lists the classes with AllClassesWithGeneric, whose reply carries each class's generic signature "
     "too"},
    {"bulk", Command(1, 1), 0,
     "JDI asks the debuggee's version inside its first listing, to learn whether it may ask for generic "
     "signatures (zjdwp asks at start-up, outside the timing): one round trip more in its timed call"},
    {"stoprefresh", Command(9, 1), 0,
     "JDI asks each new object's class (ObjectReference.ReferenceType) before it reads the object's fields, "
     "and its public interface has no way to read them without: one round trip more per Zemlo value"},
};

const Habit* HabitOf(const std::string& work, CommandKey command) {
    for (const Habit& habit : kJdiHabits)
        if (work == habit.work && habit.command == command) return &habit;
    return nullptr;
}

// JDI's tallies with its habits set aside, each noted with its count.
Tallies WithoutHabits(const std::string& work, const Tallies& jdi, const char* where,
                      std::vector<std::string>* notes) {
    Tallies adjusted;
    for (const auto& [command, tally] : jdi) {
        const Habit* habit = HabitOf(work, command);
        if (!habit) {
            adjusted[command].Add(tally);
            continue;
        }
        // Added rather than assigned, because JDI may also have sent the replacement command
        // itself. With 50 commands of (1, 20) and 2 of (1, 3), the adjusted tally of (1, 3) is 52.
        // When countsAs is 0 the tally is left out altogether.
        if (habit->countsAs) adjusted[habit->countsAs].Add(tally);
        const int64_t count = tally.commands;
        std::string note = std::to_string(count) + "× " + CommandName(command) + " " + where;
        if (habit->countsAs) note += " in place of " + CommandName(habit->countsAs);
        note += std::string(": ") + habit->why + ".";
        // The reply check also keeps the division from dividing by zero. The average is rounded
        // down: 1001 bytes in 2 replies are given as 500.
        if (habit->countsAs && tally.replies > 0)
            note += " Its replies: " + std::to_string(tally.replyBytes / tally.replies) + " bytes each.";
        notes->push_back(note);
    }
    return adjusted;
}

std::vector<std::string> Differences(const Tallies& reference, const Tallies& other, const std::string& who,
                                     const char* where) {
    // The union of both sides' commands, so that one sent by a single side is found too. The
    // missing side counts as an empty tally, and the set puts the findings in key order.
    std::set<CommandKey> commands;
    for (const auto& entry : reference) commands.insert(entry.first);
    for (const auto& entry : other) commands.insert(entry.first);
    std::vector<std::string> found;
    const Tally none;
    for (CommandKey command : commands) {
        const auto a = reference.find(command);
        const auto b = other.find(command);
        const Tally& floor = a == reference.end() ? none : a->second;
        const Tally& theirs = b == other.end() ? none : b->second;
        if (floor.SameWork(theirs)) continue;
        found.push_back(who + " " + where + ", " + CommandName(command) + ": " +
                        std::to_string(theirs.commands) + " commands, " + std::to_string(theirs.replies) +
                        " replies (" + std::to_string(theirs.errors) + " errors), " +
                        std::to_string(theirs.events) + " events; the floor " +
                        std::to_string(floor.commands) + ", " + std::to_string(floor.replies) + " (" +
                        std::to_string(floor.errors) + "), " + std::to_string(floor.events));
    }
    return found;
}

// A table cell mentions replies only when they don't match the commands, and errors only when
// there are some: 10 commands with 9 replies, 1 of them an error, give "10, 9 replies, 1 errors".
std::string Cell(const Tally& tally) {
    // Events arrive without a command, so a row of events alone shows their number instead of a 0.
    if (tally.events > 0 && tally.commands == 0) return std::to_string(tally.events);
    std::string cell = std::to_string(tally.commands);
    if (tally.replies != tally.commands) cell += ", " + std::to_string(tally.replies) + " replies";
    if (tally.errors > 0) cell += ", " + std::to_string(tally.errors) + " errors";
    return cell;
}

// Columns follow Clients(), whose order must match the fixed header in WriteTables. byClient needs
// an entry for each of those clients, as at() throws on a missing one.
void WriteRows(std::ostream& out, const std::map<std::string, const Tallies*>& byClient, const char* where) {
    std::set<CommandKey> commands;
    for (const auto& entry : byClient)
        for (const auto& tally : *entry.second) commands.insert(tally.first);
    for (CommandKey command : commands) {
        out << "| " << where << CommandName(command);
        for (const std::string& client : Clients()) {
            const Tallies& tallies = *byClient.at(client);
            const auto found = tallies.find(command);
            out << " | " << (found == tallies.end() ? "0" : Cell(found->second));
        }
        out << " |\n";
    }
}

}  // namespace

void Tally::Add(const Tally& other) {
    commands += other.commands;
    replies += other.replies;
    errors += other.errors;
    events += other.events;
    replyBytes += other.replyBytes;
}

// replyBytes is left out on purpose: a command that stands in for another, such as JDI's listing
// with generic signatures, may do the same work with replies of another size.
bool Tally::SameWork(const Tally& other) const {
    return commands == other.commands && replies == other.replies && errors == other.errors &&
           events == other.events;
}

// Takes the windows by value because it sorts them. Without windows there is neither an inside nor
// a between, and the traffic stays empty.
Traffic Classify(const std::vector<PacketRecord>& records, std::vector<Window> windows) {
    Traffic traffic;
    if (windows.empty()) return traffic;
    std::sort(windows.begin(), windows.end(),
              [](const Window& a, const Window& b) { return a.start < b.start; });
    std::vector<Window> merged;
    // Joins windows that overlap or touch, so that the result is sorted and disjoint: 10-20, 15-30
    // and 40-50 become 10-30 and 40-50. The max matters when a window lies wholly within the one
    // before it.
    for (const Window& window : windows) {
        if (!merged.empty() && window.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, window.end);
        else
            merged.push_back(window);
    }
    const int64_t first = merged.front().start, last = merged.back().end;
    for (const PacketRecord& record : records) {
        // Finds the first window that starts after the packet; being disjoint, only the one before
        // it can contain the packet. The test against begin() must come first, as there is nothing
        // before the first window.
        const auto after =
            std::upper_bound(merged.begin(), merged.end(), record.at,
                             [](int64_t at, const Window& window) { return at < window.start; });
        const bool inside = after != merged.begin() && record.at <= std::prev(after)->end;
        // Drops what passed before the first operation or after the last. With windows 10-30 and
        // 40-50, a packet at 30 is inside, one at 35 is between, and those at 5 and 60 are
        // dropped.
        if (!inside && (record.at <= first || record.at >= last)) continue;
        // Each packet is placed by its own time, so a command may count as inside while its late
        // reply counts as between.
        Tally& tally = (inside ? traffic.inside : traffic.between)[record.command];
        switch (record.kind) {
            case PacketRecord::Kind::Command:
                ++tally.commands;
                break;
            case PacketRecord::Kind::Reply:
                ++tally.replies;
                // An error reply is counted among the replies as well; the comparison adds 1 or 0.
                tally.errors += record.errorCode != 0;
                tally.replyBytes += record.length;
                break;
            case PacketRecord::Kind::Event:
                ++tally.events;
                break;
        }
    }
    return traffic;
}

// To be called once per workload: a second call would enter it in m_order again, and the notes and
// tables would show it twice.
void PacketCheck::Begin(const std::string& workload, const std::string& work, const std::string& title,
                        int64_t operations, bool compareBetween) {
    Check& check = m_checks[workload];
    check.work = work;
    check.title = title;
    check.operations = operations;
    check.compareBetween = compareBetween;
    m_order.push_back(workload);
}

void PacketCheck::Add(const std::string& workload, const std::string& client, Traffic traffic,
                      std::vector<std::string> display) {
    Check& check = m_checks[workload];
    check.traffic[client] = std::move(traffic);
    // Sorted so that clients listing the same variables in a different order still compare equal.
    std::sort(display.begin(), display.end());
    check.displays[client] = std::move(display);
}

bool PacketCheck::Compare(const std::string& workload) {
    // The lookups with [] create empty entries for a client that was never added. It is then
    // compared as having sent nothing, and WriteTables finds its traffic entry with at().
    Check& check = m_checks[workload];
    const Traffic& floor = check.traffic["floor"];
    const Traffic& zjdwp = check.traffic["zjdwp"];
    const Traffic& jdi = check.traffic["JDI"];
    std::vector<std::string>& differences = check.differences;
    differences = Differences(floor.inside, zjdwp.inside, "zjdwp", "inside the timed operations");
    // Appends to check.habits, whereas the differences are assigned afresh; comparing a workload
    // twice would repeat its notes.
    const Tallies jdiInside =
        WithoutHabits(check.work, jdi.inside, "inside the timed operations", &check.habits);
    for (std::string& found : Differences(floor.inside, jdiInside, "JDI", "inside the timed operations"))
        differences.push_back(std::move(found));
    // Packets between the operations count only for workloads that asked for it in Begin.
    // Otherwise JDI's habits there go unnoted too.
    if (check.compareBetween) {
        for (std::string& found : Differences(floor.between, zjdwp.between, "zjdwp", "between them"))
            differences.push_back(std::move(found));
        const Tallies jdiBetween = WithoutHabits(check.work, jdi.between, "between them", &check.habits);
        for (std::string& found : Differences(floor.between, jdiBetween, "JDI", "between them"))
            differences.push_back(std::move(found));
    }
    // Clients that all recorded nothing would agree with one another, so an empty floor is itself
    // a difference.
    if (floor.inside.empty()) differences.push_back("no packets passed inside the floor's timed operations");
    for (const std::string& client : Clients())
        if (check.displays[client] != check.displays["floor"])
            differences.push_back(client + " showed other lines at its last stop than the floor");
    check.same = differences.empty();
    return check.same;
}

// One differing workload is enough for false; with no workloads at all the answer is true.
bool PacketCheck::AllSame() const {
    for (const auto& entry : m_checks)
        if (!entry.second.same) return false;
    return true;
}

std::string PacketCheck::Verdict(const std::string& workload) const {
    const auto found = m_checks.find(workload);
    if (found == m_checks.end() || !found->second.same) return "**no**";
    if (found->second.habits.empty()) return "yes";
    const auto at = std::find(m_order.begin(), m_order.end(), workload);
    // Counts the earlier workloads that have habits, which must match the numbering in WriteNotes.
    // If the first and third of three have habits, they get notes 1 and 2. Earlier workloads count
    // even when their own verdict is no.
    int note = 0;
    for (auto it = m_order.begin(); it != at; ++it) note += !m_checks.at(*it).habits.empty();
    return "yes, note " + std::to_string(note + 1);
}

void PacketCheck::WriteNotes(std::ostream& out) const {
    int note = 0;
    for (const std::string& workload : m_order) {
        const Check& check = m_checks.at(workload);
        // Skipped before the number is raised, so the notes are numbered without gaps.
        if (check.habits.empty()) continue;
        out << ++note << ". " << check.title << ", JDI's packets for " << check.operations
            << " timed operations, beside those of the others:\n";
        for (const std::string& habit : check.habits) out << "   - " << habit << "\n";
    }
}

void PacketCheck::WriteTables(std::ostream& out) const {
    for (const std::string& workload : m_order) {
        const Check& check = m_checks.at(workload);
        out << "#### " << check.title << ": " << check.operations << " timed operations\n\n";
        out << "| packets, by command | zjdwp | JDI | floor |\n|---|---|---|---|\n";
        // Holds pointers into the Check, which stays unchanged while the rows are written.
        std::map<std::string, const Tallies*> inside, between;
        for (const std::string& client : Clients()) {
            inside[client] = &check.traffic.at(client).inside;
            between[client] = &check.traffic.at(client).between;
        }
        WriteRows(out, inside, "");
        WriteRows(out, between, check.compareBetween ? "between them: " : "between them (not compared): ");
        out << "\n";
        if (check.same) out << "Same work" << (check.habits.empty() ? "" : ", JDI's habits aside") << ".\n";
        for (const std::string& difference : check.differences)
            out << "- **differs**: " << difference << "\n";
        // The floor's lines stand for all clients; the heading says "not" when another client's
        // lines differ. If the floor showed nothing, this part is omitted.
        const std::vector<std::string>& shown = check.displays.at("floor");
        if (!shown.empty()) {
            out << "\nShown at the last stop (lines sorted), by each client alike"
                << (check.displays.at("zjdwp") == shown && check.displays.at("JDI") == shown ? ""
                                                                                             : " **not**")
                << ":\n\n";
            for (const std::string& line : shown) out << "    " << line << "\n";
        }
        out << "\n";
    }
}

}  // namespace bench
