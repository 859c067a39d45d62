// Line breakpoints by source: a source reference names its unit, a local file the units it holds (the
// source map and the rule from file names). A breakpoint whose unit is not loaded yet waits and takes effect
// (a breakpoint event) when the unit is prepared. A line without code moves to the next line with code in
// the same routine; a hit condition N stops at the N-th hit only (the count modifier).
#pragma once

#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/dap/protocol.h"
#include "tools/dap/unit_catalog.h"

namespace zdap {

class BreakpointBook {
  public:
    // Lines as the editor counts them and as the debuggee does.
    struct Lines {
        int64_t editorOffset = 0;  // editor line = debuggee line - editorOffset
    };

    BreakpointBook(JVirtualMachine* vm, UnitCatalog& units, std::function<int64_t()> nextId, Lines lines)
        : m_vm(vm), m_units(units), m_nextId(std::move(nextId)), m_lines(lines) {}

    // Replaces the breakpoints of the source; answers each in the order asked.
    std::vector<Breakpoint> Set(const Source& source, const std::vector<SourceBreakpoint>& asked);
    // A unit became known: the breakpoints waiting for it take effect; answers those that changed.
    std::vector<Breakpoint> Prepared(Unit& unit);
    // The breakpoint an event's request belongs to.
    std::optional<int64_t> IdOf(const JEventRequest* request) const;

    // "N" (or "=N", "==N") with N of 1 or more; nothing for any other text.
    static std::optional<int32_t> ParseHitCount(const std::string& text);

  private:
    struct Entry {
        int64_t id = 0;
        int64_t line = 0;  // the debuggee's line asked for
        std::optional<int32_t> hitCount;
        std::string refusal;  // why it can never take effect; empty when it can
        int64_t actualLine = 0;
        std::string problem;       // why it has not taken effect yet
        std::vector<Unit*> units;  // the units it took effect in
        std::vector<JBreakpointRequest*> requests;
    };
    struct SourceEntry {
        Source source;
        std::string path;  // normal path; empty for a source reference
        std::vector<Entry> entries;
    };

    bool Holds(const SourceEntry& source, const Unit& unit) const;
    // Sets the breakpoint in the unit; false (with the entry's problem) when the unit has no code there.
    bool Apply(Entry& entry, Unit& unit, const SourceEntry& source);
    Breakpoint Describe(const Entry& entry, const SourceEntry& source) const;
    void Remove(Entry& entry);

    JVirtualMachine* m_vm;
    UnitCatalog& m_units;
    std::function<int64_t()> m_nextId;
    Lines m_lines;
    std::map<std::string, SourceEntry> m_sources;  // by normal path or "#reference"
    std::map<const JEventRequest*, int64_t> m_byRequest;
};

}  // namespace zdap
