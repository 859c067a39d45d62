// Data breakpoints on package variables: a field access request for reads, a field modification request for
// writes, where the debuggee says it can watch them. A watch's data ID names the unit's signature and the
// variable: "L$Ruvano/Package/APP/SHOP;#tax_rate".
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

class DataWatches {
  public:
    DataWatches(JVirtualMachine* vm, UnitCatalog& units, std::function<int64_t()> nextId)
        : m_vm(vm), m_units(units), m_nextId(std::move(nextId)) {}

    // What may be watched of the unit's variable.
    DataBreakpointInfoBody Info(Unit& unit, JField& field) const;
    // Answer for what cannot be watched at all.
    static DataBreakpointInfoBody Nothing(const std::string& why);
    // Replaces every data breakpoint; answers each in the order asked.
    std::vector<Breakpoint> Set(const std::vector<DataBreakpoint>& asked);

    struct Hit {
        int64_t id = 0;
        std::string variable;  // APP.SHOP.tax_rate
    };
    std::optional<Hit> HitOf(const JEventRequest* request) const;

  private:
    struct Watch {
        int64_t id = 0;
        std::string variable;
        std::vector<JEventRequest*> requests;
    };

    Breakpoint Add(const DataBreakpoint& asked);

    JVirtualMachine* m_vm;
    UnitCatalog& m_units;
    std::function<int64_t()> m_nextId;
    std::vector<Watch> m_watches;
    std::map<const JEventRequest*, size_t> m_byRequest;
};

}  // namespace zdap
