// The editor's variable references: each names a container of variables (a frame's locals or arguments, a
// unit's package variables, the other units that hold package variables, a value's attributes, fields or
// elements) for as long as the thread it came from stands.
#pragma once

#include <zjdwp/host/unit_catalog.h>
#include <zjdwp/host/value_view.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zdap {

struct Container {
    enum class Kind { Locals, Arguments, PackageVariables, OtherPackages, Value };
    Kind kind = Kind::Locals;
    int64_t threadId = 0;          // the stopped thread it belongs to; 0: read while nothing stood
    JStackFrame* frame = nullptr;  // Locals, Arguments: the host session holds the frame
    std::vector<const zjdwp::host::Unit*> units;  // PackageVariables: a unit, and a body's package too
    std::shared_ptr<zjdwp::host::Value> value;    // Value: its children are the container's
    std::string evaluateName;                     // what evaluate finds the value by; empty when nothing does
};

class VariableStore {
  public:
    int64_t Add(Container container);
    // One reference per set of units for their package variables, kept for the session.
    int64_t PackageVariables(const std::vector<const zjdwp::host::Unit*>& units);
    Container* Find(int64_t reference);
    // The thread resumed: its containers, and those of values read outside any frame, are gone.
    void ForgetThread(int64_t threadId);
    // Every container that holds something of the debuggee.
    void Clear();

  private:
    std::map<int64_t, Container> m_containers;
    std::map<std::vector<const zjdwp::host::Unit*>, int64_t> m_packageVariables;
    int64_t m_next = 1;
};

}  // namespace zdap
