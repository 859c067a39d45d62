// The front end's breakpoints, watches of package variables and catches of exceptions, numbered from 1,
// with the event requests that stand for them. A line breakpoint names its unit, a local file or a unit's
// number, or a routine by name (its first line with code); one whose unit is not loaded yet waits (pending)
// and takes effect when the unit is prepared. A line without code moves to the next line with code in the
// routine that holds it; where a breakpoint can never take effect, the book says why once. A condition (an
// expression of the language that must hold for a hit to count), a hit condition and a log message (printed
// at a hit instead of stopping) can be attached: they are parsed when they are set, and one that does not
// parse is refused then. The debuggee counts hits itself where its count modifier can (the N-th hit, and no
// condition); the session counts the rest. Used by the event thread and the front end's thread at once.
#pragma once

#include <zjdwp/host/expression.h>
#include <zjdwp/host/hit_condition.h>
#include <zjdwp/host/log_message.h>
#include <zjdwp/host/unit_catalog.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zjdwp::host {

// Where a line breakpoint is asked for.
struct LinePlace {
    enum class By { UnitName, File, UnitNumber, Routine };
    By by = By::UnitName;
    std::string unit;     // UnitName: a display name, letter case not looked at
    std::string path;     // File: a local file
    int64_t number = 0;   // UnitNumber: the catalog's number of a unit
    std::string routine;  // Routine: a unit (APP.TAX_ON, a local APP.INVOICE.LINE) or UNIT.ROUTINE
    int64_t line = 0;  // as the place counts lines: the file's for File, the unit's otherwise; 0 for Routine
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
    // Which counted hits stop.
    std::optional<HitCondition> hitCondition;
    // An expression of the language that must hold for a hit to count (empty: none); text with {EXPR} parts
    // that a hit prints instead of stopping (empty: it stops).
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
    int64_t hits = 0;                // counted: reached with its condition holding
};

// A breakpoint whose request reported an event, with what decides whether it stops.
struct Reached {
    Breakpoint breakpoint;
    std::shared_ptr<const ParsedExpression> condition;  // null: none
    std::shared_ptr<const LogMessage> log;              // null: it stops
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
    // A new condition (empty: none) or hit condition for the breakpoint; false with *why a sentence's words
    // when there is no such breakpoint, the condition does not parse (its column said) or the debuggee
    // refuses the requests that the change needs.
    bool SetCondition(int number, const std::string& condition, std::string* why);
    bool SetHitCondition(int number, const std::optional<HitCondition>& hitCondition, std::string* why);

    // The breakpoint whose request reported the event; nothing is counted yet.
    std::optional<Reached> Reach(int32_t requestID) const;
    // Counts a hit of the breakpoint whose condition held (or that has none): whether its hit condition lets
    // it through, with the breakpoint as counted in *counted. A temporary one that gets through is removed.
    bool Count(int number, Breakpoint* counted);
    std::optional<Breakpoint> Find(int number) const;
    std::vector<Breakpoint> All() const;
    // The unit's lines where enabled line breakpoints stand.
    std::set<int64_t> LinesIn(const Unit& unit) const;
    // The lines from the place's line to `last` (as the place counts them) that hold code in a loaded unit
    // the place names: where a breakpoint stands as asked, not moved. At most 10,000 lines are looked at.
    std::vector<int64_t> CodeLines(const LinePlace& place, int64_t last) const;

  private:
    struct Entry {
        Breakpoint breakpoint;
        std::shared_ptr<const ParsedExpression> condition;
        std::shared_ptr<const LogMessage> log;
        std::vector<JEventRequest*> requests;
    };

    // The units the wish may take effect in, among those loaded.
    std::vector<std::pair<const Unit*, int64_t>> Candidates(const BreakpointWish& wish) const;
    bool Holds(const BreakpointWish& wish, const Unit& unit, int64_t* line) const;
    // Tries the unit: true when the entry took effect there; *final when it never can in this unit.
    bool TryLine(Entry& entry, const Unit& unit, int64_t line, bool* final);
    bool TryRoutine(Entry& entry, const Unit& unit, bool* final);
    bool TryWatch(Entry& entry, const Unit& unit, bool* final);
    bool SetCatch(Entry& entry);
    // Enables a request made for the entry, or deletes it; false (with the entry's reason) on refusal.
    bool Arm(Entry& entry, JEventRequest* request);
    void Resolve(Entry& entry, const std::vector<std::pair<const Unit*, int64_t>>& candidates);
    // Parses the wish's condition and log message into the entry; false with the entry refused.
    bool Compile(Entry& entry);
    // Sets the entry's requests anew, where what they carry changed.
    void Rearm(Entry& entry);
    // Whether the debuggee counts the entry's hits (its count modifier).
    static std::optional<int32_t> DebuggeeCount(const BreakpointWish& wish);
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
