// The program units zdb knows the debuggee has loaded, by display name: what `units` lists, what `break`
// and Tab completion find. Filled from AllClasses at start and from class prepare events later; used by
// the event thread and the person's thread at once.
#pragma once

#include <zjdwp/zjdwp.h>

#include <mutex>
#include <string>
#include <vector>

namespace zdb {

struct Unit {
    std::string name;                // display name: APP.SHOP
    std::string kind;                // procedure, function, package, package body, trigger, block, type
    JReferenceType* type = nullptr;  // the registry's mirror
};

// "package body" for L$Ruvano/PackageBody/...; empty for a signature that names no unit.
std::string UnitKindOf(const wchar_t* signature);
// Whether the signature is one of the debuggee's own (L$Ruvano/...): the library names those.
bool IsZemloSignature(const wchar_t* signature);
// How zdb shows any other type: int, long[], java.lang.String.
std::string JavaTypeName(const wchar_t* signature);

class Units {
  public:
    // Adds a unit once; false for a type that is no unit (a built-in kind's pseudo-class, a Java class).
    bool Add(JReferenceType* type);
    // The units of that display name (letter case ignored), package bodies first: they hold the code.
    std::vector<Unit> Named(const std::string& name) const;
    // Every unit whose name matches the pattern, sorted by name.
    std::vector<Unit> Matching(const std::string& pattern) const;
    std::vector<std::string> Names() const;

  private:
    mutable std::mutex m_mutex;
    std::vector<Unit> m_units;
};

}  // namespace zdb
