// The debuggee's units as the editor's sources: each unit a source named by its display name, with a
// source reference whose text the debuggee gives (command set 128) where it can, or the local file that the
// source map or a breakpoint tied to it.
#pragma once

#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/dap/protocol.h"
#include "tools/dap/source_rule.h"

namespace zdap {

struct Unit {
    JReferenceType* type = nullptr;  // the registry's mirror: lives as long as the connection
    std::string signature;
    std::string displayName;
    std::string kind;  // procedure, function, package, package body, trigger, block, type
    int64_t sourceReference = 0;
    std::optional<std::string> path;        // the local file that holds it
    std::optional<std::string> sourceName;  // the debuggee's source file name, asked once
    bool sourceNameKnown = false;
};

class UnitCatalog {
  public:
    // textAvailable: whether units' text may be asked of the debuggee.
    UnitCatalog(bool textAvailable, SourceMap sourceMap);

    // The unit of a prepared or loaded type, registered on first sight (*added then true); null for a type
    // that is no Zemlo unit (a built-in kind's pseudo-class, a Java class).
    Unit* Add(JReferenceType* type, bool* added = nullptr);
    Unit* ByReference(int64_t sourceReference);
    Unit* ByType(const JReferenceType* type);
    // The units of a display name (letter case not looked at): a package and its body share theirs.
    std::vector<Unit*> ByDisplayName(const std::string& displayName);
    // In the order they became known.
    std::vector<Unit*> All();

    // The units the local file holds, by the source map and the rule from file names.
    bool FileHolds(const std::string& path, const Unit& unit) const;
    // The source a frame or event shows for the unit.
    Source SourceOf(Unit& unit);
    // The unit's text, fetched once; throws RequestError with a sentence when the debuggee has none.
    std::string Text(Unit& unit);
    bool TextAvailable() const { return m_textAvailable; }

    // "procedure", "package body", ... from a Zemlo signature; empty for any other.
    static std::string KindOf(const std::string& signature);

  private:
    std::string SourceNameOf(Unit& unit);

    bool m_textAvailable;
    SourceMap m_sourceMap;
    std::vector<std::unique_ptr<Unit>> m_units;
    std::map<const JReferenceType*, Unit*> m_byType;
    std::map<int64_t, Unit*> m_byReference;
    std::map<int64_t, std::string> m_texts;
};

}  // namespace zdap
