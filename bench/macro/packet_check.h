// The check that the clients do the same JDWP work: each client's packets, as the counting relay saw them,
// laid over its timed operations and compared command by command, commands and replies alike, for each
// workload; and what each showed at its last stop, line by line.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench/macro/counting_relay.h"
#include "bench/macro/measure.h"

namespace bench {

struct Tally {
    int64_t commands = 0;
    int64_t replies = 0;
    int64_t errors = 0;  // replies that carry an error code
    int64_t events = 0;  // event packets of the debuggee
    int64_t replyBytes = 0;

    void Add(const Tally& other);
    bool SameWork(const Tally& other) const;
};
using Tallies = std::map<CommandKey, Tally>;

struct Traffic {
    Tallies inside;   // within one of the timed operations
    Tallies between;  // after the first timed operation began and before the last ended, within none
};

// Sorts the records of one client's run by the timed operations (their union; concurrent ones overlap).
Traffic Classify(const std::vector<PacketRecord>& records, std::vector<Window> windows);

class PacketCheck {
  public:
    // A workload to check: the clients' name of its work (JDI's habits are known by it), its title, the
    // timed operations of each client's run, and whether the packets between the operations are compared
    // too (not where each operation has a connection of its own).
    void Begin(const std::string& workload, const std::string& work, const std::string& title,
               int64_t operations, bool compareBetween);
    void Add(const std::string& workload, const std::string& client, Traffic traffic,
             std::vector<std::string> display);
    // Compares what was added for the workload; false when the clients did different work.
    bool Compare(const std::string& workload);

    // Whether every workload compared alike.
    bool AllSame() const;
    // "yes", "yes, see the notes" (JDI's own habits), or "**no**".
    std::string Verdict(const std::string& workload) const;
    // The notes on JDI's habits, numbered in the order the workloads were begun.
    void WriteNotes(std::ostream& out) const;
    // Every workload's packets by command and the displays.
    void WriteTables(std::ostream& out) const;

  private:
    struct Check {
        std::string work;
        std::string title;
        int64_t operations = 0;
        bool compareBetween = true;
        std::map<std::string, Traffic> traffic;
        std::map<std::string, std::vector<std::string>> displays;  // sorted
        bool same = false;
        std::vector<std::string> differences;
        std::vector<std::string> habits;  // JDI's, with their counts
    };

    std::vector<std::string> m_order;
    std::map<std::string, Check> m_checks;
};

}  // namespace bench
