// The editor's variable references: each names a container of variables (a frame's locals or arguments, a
// unit's package variables, a value's attributes, an object's fields, an array's elements) for as long as
// the thread it came from stands.
#pragma once

#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/dap/library_objects.h"
#include "tools/dap/unit_catalog.h"

namespace zdap {

struct Container {
    enum class Kind { Locals, Arguments, PackageVariables, Attributes, Fields, Elements };
    Kind kind = Kind::Locals;
    int64_t threadId = 0;          // the stopped thread it belongs to; 0: read while nothing stood
    JStackFrame* frame = nullptr;  // Locals, Arguments: the thread's hold owns the frame
    std::vector<Unit*> units;      // PackageVariables: a unit, and a package body's package too
    Owned<JValue> value;           // Attributes (a Zemlo value), Fields (an object), Elements (an array)
    std::string evaluateName;      // what evaluate finds the value by; empty when nothing does
};

class VariableStore {
  public:
    int64_t Add(Container container);
    // One reference per set of units for their package variables, kept for the session.
    int64_t PackageVariables(const std::vector<Unit*>& units);
    Container* Find(int64_t reference);
    // The thread resumed: its containers, and those of values read outside any frame, are gone.
    void ForgetThread(int64_t threadId);
    // Every container that holds something of the debuggee.
    void Clear();

  private:
    std::map<int64_t, Container> m_containers;
    std::map<std::vector<Unit*>, int64_t> m_packageVariables;
    int64_t m_next = 1;
};

}  // namespace zdap
