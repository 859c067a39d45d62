// The person's breakpoints, watchpoints and catchpoints, numbered from 1, with the event requests that
// stand for them. A breakpoint or watchpoint on a unit the debuggee has not loaded yet waits (pending) and
// is set when the unit is prepared. Used by the person's thread and the event thread at once.
#pragma once

#include <zjdwp/zjdwp.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/zdb/units.h"

namespace zdb {

struct Breakpoint {
    enum class Kind { Break, TBreak, Watch, Catch };
    int number = 0;
    Kind kind = Kind::Break;
    std::string unit;       // break, tbreak, watch: the unit's display name
    int32_t line = 0;       // break, tbreak
    std::string variable;   // watch
    bool access = false;    // watch: reads
    bool modify = true;     // watch: writes
    std::string exception;  // catch: empty for every exception
    bool caught = true;     // catch
    bool uncaught = true;   // catch
    bool enabled = true;
    int hits = 0;
    std::string problem;  // why a pending one could not be set yet
    // Where it was set; empty while pending.
    std::vector<JEventRequest*> requests;
    JReferenceType* setIn = nullptr;

    bool Pending() const { return kind != Kind::Catch && requests.empty(); }
    // "break APP.SHOP:8", "watch APP.SHOP.stock (modify)", "catch OUT_OF_STOCK (caught, uncaught)"
    std::string What() const;
};

class Breakpoints {
  public:
    Breakpoints(JVirtualMachine* vm, Units& units) : m_vm(vm), m_units(units) {}
    ~Breakpoints() = default;
    Breakpoints(const Breakpoints&) = delete;
    Breakpoints& operator=(const Breakpoints&) = delete;

    // Sets what `wanted` describes, or keeps it pending when its unit is not loaded: *said is what to tell
    // the person (success) or why it could not be set (failure).
    bool Add(Breakpoint wanted, std::string* said);
    // A unit was prepared: sets the pending ones on it; the sentences to tell.
    std::vector<std::string> UnitLoaded(JReferenceType* type, const std::string& name);
    bool Delete(int number, std::string* said);
    bool DeleteAll(std::string* said);
    bool Enable(int number, bool enable, std::string* said);
    // The breakpoint whose request reported the event, counted as hit; a temporary one is deleted.
    std::optional<Breakpoint> Hit(int32_t requestID);
    std::vector<Breakpoint> All() const;
    // The lines of the unit where enabled breakpoints stand.
    std::set<int32_t> LinesIn(JReferenceType* type) const;

  private:
    // Makes the requests of a break or watch on one unit; false with *why when the unit cannot take it.
    bool SetOn(Breakpoint& entry, const Unit& unit, std::string* why);
    bool SetCatch(Breakpoint& entry, std::string* why);
    bool Enabled(JEventRequest* request, std::string* why);
    void Release(Breakpoint& entry);
    Breakpoint* Find(int number);

    JVirtualMachine* const m_vm;
    Units& m_units;
    mutable std::mutex m_mutex;
    std::vector<Breakpoint> m_entries;
    int m_nextNumber = 1;
};

}  // namespace zdb
