// The front end's breakpoints, watches of package variables and catches of exceptions, numbered from 1,
// with the event requests that stand for them. A line breakpoint names its unit, a local file or a unit's
// number; one whose unit is not loaded yet waits (pending) and takes effect when the unit is prepared. A
// line without code moves to the next line with code in the routine that holds it; where a breakpoint can
// never take effect, the book says why once. A condition, a hit count and a log message can be attached.
// Used by the event thread and the front end's thread at once.
#pragma once

#include <zjdwp/host/unit_catalog.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zjdwp::host {

// Where a line breakpoint is asked for.
struct LinePlace {
    enum class By { UnitName, File, UnitNumber };
    By by = By::UnitName;
    std::string unit;    // UnitName: a display name, letter case not looked at
    std::string path;    // File: a local file
    int64_t number = 0;  // UnitNumber: the catalog's number of a unit
    int64_t line = 0;    // as the place counts lines: the file's for File, the unit's otherwise
};

struct BreakpointWish {
    enum class Kind { Line, Watch, Catch };
    Kind kind = Kind::Line;
    bool temporary = false;  // deleted when first hit
    // Line
    LinePlace place;
    // Watch: a package variable of the unit of that display name or signature.
    std::string unit;
    std::string signature;
    std::string variable;
    bool access = false;  // reads
    bool modify = true;   // writes
    // Catch: exceptions raised in the units; a name (its last parts suffice) or every exception.
    std::string exception;
    bool caught = true;
    bool uncaught = true;
    // Stops at the N-th hit only: the debuggee counts.
    std::optional<int32_t> hitCount;
    // An expression that must hold for the hit to stop; text with {EXPR} parts that a hit prints instead.
    std::string condition;
    std::string logMessage;
    bool enabled = true;
};

struct Breakpoint {
    enum class Status { Pending, Set, Refused };
    int number = 0;
    BreakpointWish wish;
    Status status = Status::Pending;
    std::string reason;              // Pending: why it waits; Refused: why it can never take effect
    std::string hint;                // more to say with a refusal: the nearest lines with code
    std::vector<const Unit*> units;  // where it took effect
    int64_t line = 0;                // Line, once set: the unit's line it took effect at
    int hits = 0;
};

class BreakpointBook {
  public:
    // Requests suspend as the policy says (JSuspendPolicy): the event's thread or the whole debuggee.
    BreakpointBook(JVirtualMachine* vm, UnitCatalog& units, int32_t suspendPolicy);
    ~BreakpointBook();
    BreakpointBook(const BreakpointBook&) = delete;
    BreakpointBook& operator=(const BreakpointBook&) = delete;

    enum class Refusals { Keep, Drop };
    // Sets what the wish describes where its unit is loaded, or keeps it pending. A wish refused at once is
    // kept and numbered with its reason, or with Drop answered with number 0 and not kept.
    Breakpoint Add(const BreakpointWish& wish, Refusals refusals = Refusals::Keep);
    // A unit was prepared: the pending breakpoints that take effect in it or now never can.
    std::vector<Breakpoint> UnitLoaded(const Unit& unit);
    bool Remove(int number);
    void RemoveAll();
    // False when there is no such breakpoint; *result the debuggee's answer.
    bool Enable(int number, bool enable, int32_t* result);
    // The breakpoint whose request reported the event, counted as hit; a temporary one is removed.
    std::optional<Breakpoint> Hit(int32_t requestID);
    std::optional<Breakpoint> Find(int number) const;
    std::vector<Breakpoint> All() const;
    // The unit's lines where enabled line breakpoints stand.
    std::set<int64_t> LinesIn(const Unit& unit) const;

  private:
    struct Entry {
        Breakpoint breakpoint;
        std::vector<JEventRequest*> requests;
        bool kept = true;
    };

    // The units the wish may take effect in, among those loaded.
    std::vector<std::pair<const Unit*, int64_t>> Candidates(const BreakpointWish& wish) const;
    bool Holds(const BreakpointWish& wish, const Unit& unit, int64_t* line) const;
    // Tries the unit: true when the entry took effect there; *final when it never can in this unit.
    bool TryLine(Entry& entry, const Unit& unit, int64_t line, bool* final);
    bool TryWatch(Entry& entry, const Unit& unit, bool* final);
    bool SetCatch(Entry& entry);
    // Enables a request made for the entry, or deletes it; false (with the entry's reason) on refusal.
    bool Arm(Entry& entry, JEventRequest* request);
    void Resolve(Entry& entry, const std::vector<std::pair<const Unit*, int64_t>>& candidates);
    std::string PendingReason(const BreakpointWish& wish) const;
    void Release(Entry& entry);
    Entry* FindEntry(int number);

    JVirtualMachine* const m_vm;
    UnitCatalog& m_units;
    const int32_t m_policy;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int m_next = 1;
};

}  // namespace zjdwp::host
