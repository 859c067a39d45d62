// Where the units of a model file (or a unit's own text) stand: each header's line and the line of the `}`
// that closes it, read by the rules of Zemlo's lines (one statement, declaration or header a line; a header
// ends with `{`, a block ends with `}` at the start of a line; `#` begins a comment). Units are the
// headers at the top; inside a unit stand its local units, inside a package body its routines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zjdwp::host {

class ModelOutline {
  public:
    struct Entry {
        std::string name;  // the display name, in capitals: APP.SHOP, APP.INVOICE.LINE; a routine's own name
        std::string kind;  // procedure, function, package, package body, trigger, block, type
        bool unit = true;  // false for a routine of a package body
        int64_t header = 0;  // line numbers from 1
        int64_t end = 0;     // the closing `}`; the last line when it is missing
        int owner = -1;      // the index of the entry it stands in
    };

    static ModelOutline Parse(const std::string& text);
    // Nothing when the file cannot be read.
    static std::optional<ModelOutline> Read(const std::string& path);

    const std::vector<Entry>& Entries() const { return m_entries; }
    // The innermost unit whose text holds the line; null when no unit does.
    const Entry* UnitAt(int64_t line) const;
    // The unit of that display name and kind (letter case not looked at); null when there is none.
    const Entry* FindUnit(const std::string& displayName, const std::string& kind) const;
    // The entries directly inside the entry.
    std::vector<const Entry*> Inside(const Entry& owner) const;

  private:
    std::vector<Entry> m_entries;
};

}  // namespace zjdwp::host
